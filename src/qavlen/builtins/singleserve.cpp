// The single wavesample server: serves one sound, from its wave buffer when it is loaded, else
// streamed from its file or library record. A trigger and a mode input start, restart and stop
// it; it plays the whole sound or one of the loops the sound defines, once or over and over.
#include <algorithm>

#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/serverports.h"
#include "qavlen/builtins/soundsource.h"
#include "qavlen/builtins/wavedata.h"

namespace qavlen {
namespace {

constexpr PortSpec kPorts[4] = {{65, 32, "Wavesample Resource Socket"},
                                {4, 2, "Trigger Control Socket"},
                                {4, 2, "Mode Control Socket"},
                                {129, 256, "Wavesample Data Plug"}};

struct SingleState {
  uint32_t looping, loopMode, playing;
  LnkServerPorts ports;
  LnkSoundSource source;
  const uint8_t* samples;  // in memory: the first sample byte, locked shared for the server's life
};

void Release(SingleState* s) {
  if (s->source.inMemory && s->source.waveHandle)
    QAVLEN_UnlockMEMBuffer(nullptr, s->source.waveHandle, QAVLEN_LOCK_SHARED);
  LnkSourceCloseFile(&s->source);
  LnkSourceFreeReadBuffer(&s->source);
}

// Fills a new state; what it took is given back when it fails.
QAVLEN_Result Resolve(SingleState* s, LnkNetworkBlock* block, uint32_t object) {
  LnkObjectRecord sound{};
  if (QAVLEN_Result rc = LnkResolveServerPorts(block, object, &s->ports, &sound, &s->playing)) return rc;
  const NamePair name = LnkPairOf(sound);
  uint32_t wave = 0;
  if (QAVLEN_GetMEMHandle(&name, &wave) == QAVLEN_OK) {
    LnkWaveLock lock;
    if (QAVLEN_Result rc = lock.Lock(wave)) return rc;
    s->source.inMemory = 1;
    s->source.waveHandle = wave;
    s->source.sound = lock.header;
    s->samples = lock.samples;
    lock.handle = 0;  // the lock stays for the server's life
    return QAVLEN_OK;
  }
  QAVLEN_Result rc = LnkSourceOpenFile(&s->source, &name);
  if (!rc) rc = LnkSourceAllocReadBuffer(&s->source);
  if (rc) Release(s);
  return rc;
}

// The part of the sound that plays: the whole sound, or the chosen loop while looping. Held to
// the sample data: a loop that ends past the data read outside the sound, and one that does not
// end after its start looped for ever on nothing; such a loop plays the whole sound.
void Bounds(const SingleState* s, uint32_t* start, uint32_t* end) {
  const DoSoundHeader& h = s->source.sound;
  *start = 0;
  *end = h.dataBytes;
  if (!s->looping || (s->loopMode != 2 && s->loopMode != 3)) return;
  const uint32_t* loop = &h.loops[s->loopMode == 2 ? 0 : 3];
  if (loop[0] != 1) return;
  const uint64_t a = uint64_t(loop[1]) * h.format.blockAlign;
  const uint64_t b = std::min<uint64_t>(uint64_t(loop[2]) * h.format.blockAlign, h.dataBytes);
  if (a >= b) return;
  *start = uint32_t(a);
  *end = uint32_t(b);
}

void Trigger(SingleState* s, uint32_t before, uint32_t after) {
  switch (LnkTriggerEdge(s->ports.mode.value, before, after)) {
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
  bool triggerRead = false;
  uint32_t before = 0;
  if (QAVLEN_Result rc = LnkReadServerInputs(block, &s->ports, r->timeMs, &triggerRead, &before)) return rc;
  if (triggerRead) Trigger(s, before, s->ports.trigger.value);
  uint8_t* out = LnkRequestData(r);
  const uint32_t want = r->requestedBytes;
  r->returnedBytes = 0;
  if (!s->playing) {
    if (LnkSilence(s->source.sound.format, out, want)) r->returnedBytes = want;
    return QAVLEN_OK;
  }
  uint32_t start = 0, end = 0;
  Bounds(s, &start, &end);
  LnkSoundSource& src = s->source;
  uint32_t& returned = r->returnedBytes;
  auto atEnd = [&] { return src.inMemory ? src.position >= end : LnkSourceAtEnd(src, end); };
  uint8_t* readBuffer = nullptr;
  if (!src.inMemory) {
    void* at = nullptr;
    if (QAVLEN_Result rc = QAVLEN_LockMEMBuffer(nullptr, src.readBufferHandle, QAVLEN_LOCK_BOTH, &at)) return rc;
    readBuffer = static_cast<uint8_t*>(at);
  }
  QAVLEN_Result rc = QAVLEN_OK;
  while (returned < want) {
    if (atEnd()) {
      if (!s->looping || start >= end) {
        if (returned == 0) rc = QAVLEN_ERR_NET_OUT_OF_DATA;
        break;
      }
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
    returned += n;
    if (rc) break;
  }
  if (readBuffer) QAVLEN_UnlockMEMBuffer(nullptr, src.readBufferHandle, QAVLEN_LOCK_BOTH);
  return rc;
}

}  // namespace

QAVLEN_Result LnkSingleServe(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Single Digital Audio Wavesample Server", kPorts, 4, &rc)) return rc;
  auto* s = LnkStateOf<SingleState>(block, object);
  if (command == LNKCMD_INIT)
    return LnkInitState(block, object, sizeof(SingleState),
                        [&](void* state) { return Resolve(static_cast<SingleState*>(state), block, object); });
  if (command == LNKCMD_TICK) return QAVLEN_OK;
  const bool known = command == LNKCMD_SHUTDOWN || command == LNKCMD_SETNAMED || command == LNKCMD_TALK ||
                     command == LNKCMD_WRITE || (command >= LNKCMD_SETLOOPMODE && command <= LNKCMD_GETFORMAT);
  if (!known) return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
  switch (command) {
    case LNKCMD_SHUTDOWN:
      Release(s);
      return LnkFreeFunctionState(block, object);
    case LNKCMD_TALK:
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return Pull(s, block, static_cast<LnkDataRequest*>(params));
    case LNKCMD_SETNAMED:
    case LNKCMD_WRITE:
      return LnkServerInput(&s->ports, command, params, [&](uint32_t before, uint32_t after) {
        Trigger(s, before, after);
        return QAVLEN_OK;
      });
    case LNKCMD_SETLOOPMODE:
      return LnkSet(params, &s->loopMode);
    case LNKCMD_GETLOOPMODE:
      return LnkGet(params, s->loopMode);
    case LNKCMD_SETLOOPING:
      return LnkSet(params, &s->looping);
    case LNKCMD_GETLOOPING:
      return LnkGet(params, s->looping);
    case LNKCMD_SETLOOPS:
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
