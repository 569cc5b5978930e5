// The single wavesample server: serves one sound, from its wave buffer when it is loaded, else
// streamed from its file or library record. A trigger and a mode input start, restart and stop
// it; it plays the whole sound or one of the loops the sound defines, once or over and over.
#include <algorithm>

#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/soundsource.h"
#include "qavlen/builtins/wavedata.h"

namespace qavlen {
namespace {

// Answers the link commands of a server that plays one sound, and hands out its bytes when a
// neighbour pulls. Init resolves the ports and picks the source: a wave buffer already in memory
// stays locked, otherwise a file is opened with a read buffer. Trigger changes, whether pulled,
// named or written, pass through Trigger, which sets the playing flag and may rewind the source.
// Each pull then works out the playing range afresh and copies from the source until the request
// is full or the sound runs out. Init must come before the commands that need the state, and
// shut-down releases the source before the state.
constexpr PortSpec kPorts[4] = {{65, 32, "Wavesample Resource Socket"},
                                {4, 2, "Trigger Control Socket"},
                                {4, 2, "Mode Control Socket"},
                                {129, 256, "Wavesample Data Plug"}};

struct SingleState {
  uint32_t looping, loopMode, playing;
  uint32_t soundObject, soundPort;
  LnkInput trigger, mode;
  uint32_t plugObject, plugPort;
  LnkSoundSource source;
  const uint8_t* samples;  // in memory: the first sample byte, locked shared for the server's life
};

// Serves a half-finished Init as well as shut-down: each step acts only on what its flag or handle
// says was set up. The wave buffer is only unlocked, as the server did not create it.
void Release(SingleState* s) {
  if (s->source.inMemory && s->source.waveHandle)
    QAVLEN_UnlockMEMBuffer(nullptr, s->source.waveHandle, QAVLEN_LOCK_SHARED);
  LnkSourceCloseFile(&s->source);
  LnkSourceFreeReadBuffer(&s->source);
}

QAVLEN_Result Init(LnkNetworkBlock* block, uint32_t object) {
  uint32_t handle = 0;
  void* at = nullptr;
  if (QAVLEN_Result rc = LnkNewAlignedState(sizeof(SingleState), &handle, &at)) return rc;
  auto* s = static_cast<SingleState*>(at);
  // Until LnkKeepState runs, the state belongs to Init alone, so every failure from here on must
  // go through this to give back the source and the allocation.
  auto fail = [&](QAVLEN_Result rc) {
    Release(s);
    LnkDropState(handle);
    return rc;
  };
  LnkObjectRecord sound{};
  if (!LnkFarEnd(block, object, 0, &s->soundObject, &s->soundPort)) return fail(QAVLEN_ERR_NET_REQUIRED_PORT);
  if (!LnkObjectAt(block, s->soundObject, &sound) || sound.kind != LNKOBJ_RESOURCE)
    return fail(QAVLEN_ERR_NET_INCOMPATIBLE);
  if (QAVLEN_Result rc = LnkResolveValue(block, object, 1, LNK_ONE, &s->trigger)) return fail(rc);
  s->playing = s->trigger.farObject == LNK_UNCONNECTED;
  if (QAVLEN_Result rc = LnkResolveValue(block, object, 2, LNK_ONE, &s->mode)) return fail(rc);
  if (QAVLEN_Result rc =
          LnkResolveData(block, object, 3, QAVLEN_ERR_LNK_NO_NET, false, LNKPORT_DATA_OUT, &s->plugObject, &s->plugPort))
    return fail(rc);
  const NamePair name = LnkPairOf(sound);
  uint32_t wave = 0;
  if (QAVLEN_GetMEMHandle(&name, &wave) == QAVLEN_OK) {
    LnkWaveLock lock;
    if (QAVLEN_Result rc = lock.Lock(wave)) return fail(rc);
    // Set only once the lock is held, because Release unlocks whenever inMemory and waveHandle are
    // both set.
    s->source.inMemory = 1;
    s->source.waveHandle = wave;
    s->source.sound = lock.header;
    s->samples = lock.samples;
    lock.handle = 0;  // the lock stays for the server's life
  } else {
    if (QAVLEN_Result rc = LnkSourceOpenFile(&s->source, &name)) return fail(rc);
    if (QAVLEN_Result rc = LnkSourceAllocReadBuffer(&s->source)) return fail(rc);
  }
  // Stored last, so a failed Init leaves the slot without a state and the object can be
  // initialised again.
  LnkKeepState(block, object, handle, s);
  return QAVLEN_OK;
}

// The part of the sound that plays: the whole sound, or the chosen loop while looping. Held to
// the sample data: a loop that ends past the data read outside the sound, and one that does not
// end after its start looped for ever on nothing; such a loop plays the whole sound.
void Bounds(const SingleState* s, uint32_t* start, uint32_t* end) {
  const DoSoundHeader& h = s->source.sound;
  *start = 0;
  *end = h.dataBytes;
  if (!s->looping || (s->loopMode != 2 && s->loopMode != 3)) return;
  // A loop takes three words: a flag that must be 1, then start and end in sample blocks. Mode 2
  // uses the first loop and mode 3 the second, which begins at word 3.
  const uint32_t* loop = &h.loops[s->loopMode == 2 ? 0 : 3];
  if (loop[0] != 1) return;
  // The products are 64-bit so that large block numbers cannot wrap before they are compared. With
  // a blockAlign of 4 and 1000 data bytes, a loop from 100 to 300 gives bytes 400 to 1200, cut to
  // 400 to 1000.
  const uint64_t a = uint64_t(loop[1]) * h.format.blockAlign;
  const uint64_t b = std::min<uint64_t>(uint64_t(loop[2]) * h.format.blockAlign, h.dataBytes);
  if (a >= b) return;
  *start = uint32_t(a);
  *end = uint32_t(b);
}

// Play and Stop leave the position alone, so in mode 0 a sound stopped midway goes on from where
// it was. Only Restart moves it.
void Trigger(SingleState* s, uint32_t before, uint32_t after) {
  switch (LnkTriggerEdge(s->mode.value, before, after)) {
    case TriggerAct::Play:
      s->playing = 1;
      break;
    case TriggerAct::Stop:
      s->playing = 0;
      break;
    case TriggerAct::Restart:
      // A restart drops what was read ahead of the old position too.
      LnkSourceRewind(&s->source);
      s->playing = 1;
      break;
    case TriggerAct::None:
      break;
  }
}

QAVLEN_Result Pull(SingleState* s, LnkNetworkBlock* block, LnkDataRequest* r) {
  // Inputs are read before any samples are copied, so a trigger edge takes effect from the first
  // byte of this request.
  if (s->mode.isFunction)
    if (QAVLEN_Result rc = LnkReadInput(block, &s->mode, r->timeMs)) return rc;
  if (s->trigger.isFunction) {
    const uint32_t before = s->trigger.value;
    if (QAVLEN_Result rc = LnkReadInput(block, &s->trigger, r->timeMs)) return rc;
    Trigger(s, before, s->trigger.value);
  }
  uint8_t* out = LnkRequestData(r);
  const uint32_t want = r->requestedBytes;
  r->returnedBytes = 0;
  if (!s->playing) {
    // A stopped server still answers with silence and keeps its position. When LnkSilence gives
    // false, the answer is 0 bytes without an error.
    if (LnkSilence(s->source.sound.format, out, want)) r->returnedBytes = want;
    return QAVLEN_OK;
  }
  uint32_t start = 0, end = 0;
  Bounds(s, &start, &end);
  LnkSoundSource& src = s->source;
  uint32_t& returned = r->returnedBytes;
  // In memory, position counts the bytes handed out. For a stream it counts those fetched into the
  // read buffer, which runs ahead, so reaching the end does not yet mean that all has been played.
  auto atEnd = [&] { return src.inMemory ? src.position >= end : LnkSourceAtEnd(src, end); };
  uint8_t* readBuffer = nullptr;
  if (!src.inMemory) {
    void* at = nullptr;
    // Held across the whole copy loop; from here on errors must break out rather than return, or
    // the unlock below is missed.
    if (QAVLEN_Result rc = QAVLEN_LockMEMBuffer(nullptr, src.readBufferHandle, QAVLEN_LOCK_BOTH, &at)) return rc;
    readBuffer = static_cast<uint8_t*>(at);
  }
  QAVLEN_Result rc = QAVLEN_OK;
  while (returned < want) {
    if (atEnd()) {
      // A sound that ends partway through a request gives a short answer without an error, and
      // only the next pull reports out of data. With 1000 bytes left and 1024 wanted, this pull
      // returns 1000 and the next 0 with the error. The start test keeps an empty sound from
      // looping without end.
      if (!s->looping || start >= end) {
        if (returned == 0) rc = QAVLEN_ERR_NET_OUT_OF_DATA;
        break;
      }
      // The source does not jump to the loop start beforehand, so what lies before the loop is
      // played once on the way in. With a loop of 400 to 1000, position 900 and 300 bytes wanted,
      // 100 are copied, then 200 more from 400.
      LnkSourceRewind(&src, start);
    }
    uint32_t n = 0;
    if (src.inMemory) {
      n = std::min(want - returned, end - src.position);
      std::memcpy(out + returned, s->samples + src.position, n);
      src.position += n;
    } else {
      rc = LnkSourceRead(&src, readBuffer, end, out + returned, want - returned, &n);
    }
    // Counted before the error check, so bytes copied ahead of a failed refill are still reported.
    returned += n;
    if (rc) break;
  }
  if (readBuffer) QAVLEN_UnlockMEMBuffer(nullptr, src.readBufferHandle, QAVLEN_LOCK_BOTH);
  return rc;
}

void SetNamed(SingleState* s, const LnkNamedValue* v) {
  if (!v || !v->name[0]) return;
  // Mode is set before the trigger, so a value that names both is judged in its new mode.
  if (s->mode.name[0] && std::strncmp(s->mode.name, v->name, 64) == 0) s->mode.value = v->value;
  if (s->trigger.name[0] && std::strncmp(s->trigger.name, v->name, 64) == 0) {
    const uint32_t before = s->trigger.value;
    s->trigger.value = v->value;
    Trigger(s, before, v->value);
  }
}

QAVLEN_Result Write(SingleState* s, const LnkControlValue* v) {
  if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (v->port == 1) {
    // The old value must be saved before it is overwritten, as Trigger finds the edge by comparing
    // the two.
    const uint32_t before = s->trigger.value;
    s->trigger.value = v->value;
    Trigger(s, before, v->value);
  } else if (v->port == 2) {
    s->mode.value = v->value;
  } else {
    return QAVLEN_ERR_NET_BAD_PORT;
  }
  return QAVLEN_OK;
}

}  // namespace

QAVLEN_Result LnkSingleServe(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Single Digital Audio Wavesample Server", kPorts, 4, &rc)) return rc;
  auto* s = LnkStateOf<SingleState>(block, object);
  if (command == LNKCMD_INIT) {
    if (!block) return QAVLEN_ERR_INVALID_ARGUMENT;
    if (s) return QAVLEN_ERR_NET_ALREADY_INITIALISED;
    return Init(block, object);
  }
  // Answered before the state is looked at, so a tick succeeds even on an object that is not
  // initialised.
  if (command == LNKCMD_TICK) return QAVLEN_OK;
  // Unknown commands are turned away before the state check, so they get the same answer with or
  // without a state. A code inside the loop and format range that has no case of its own would be
  // answered as LNKCMD_GETFORMAT.
  const bool known = command == LNKCMD_SHUTDOWN || command == LNKCMD_SETNAMED || command == LNKCMD_TALK ||
                     command == LNKCMD_WRITE || (command >= LNKCMD_SETLOOPMODE && command <= LNKCMD_GETFORMAT);
  if (!known) return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
  switch (command) {
    case LNKCMD_SHUTDOWN:
      // Must come first: the handles and the open file are recorded in the state that the next
      // call frees.
      Release(s);
      return LnkShutDownState(block, object, QAVLEN_ERR_NET_NOT_INITIALISED);
    case LNKCMD_SETNAMED:
      SetNamed(s, static_cast<const LnkNamedValue*>(params));
      return QAVLEN_OK;
    case LNKCMD_TALK:
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return Pull(s, block, static_cast<LnkDataRequest*>(params));
    case LNKCMD_WRITE:
      return Write(s, static_cast<const LnkControlValue*>(params));
    case LNKCMD_SETLOOPMODE:
      return LnkSet(params, &s->loopMode);
    case LNKCMD_GETLOOPMODE:
      return LnkGet(params, s->loopMode);
    case LNKCMD_SETLOOPING:
      return LnkSet(params, &s->looping);
    case LNKCMD_GETLOOPING:
      return LnkGet(params, s->looping);
    case LNKCMD_SETLOOPS:
      // Changes this server's copy of the header, not the wave buffer. Bounds reads it on each
      // pull, so new loops count from the next one.
      return LnkSet(params, &s->source.sound.loops);
    case LNKCMD_GETLOOPS:
      return LnkGet(params, s->source.sound.loops);
    case LNKCMD_SETFORMAT:
      return LnkSet(params, &s->source.sound.format);
    default:  // LNKCMD_GETFORMAT
      return LnkGet(params, s->source.sound.format);
  }
}

}  // namespace qavlen
