// The multiple wavesample server: serves the sounds of a sequence list one after another, each
// after its pause of silence, once or over and over, with the same trigger and mode inputs as
// the single server.
#include <algorithm>

#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/soundsource.h"
#include "qavlen/builtins/wavedata.h"
#include "qavlen/digout/dorecords.h"
#include "qavlen/frame/frame.h"

namespace qavlen {
namespace {

// Walks a sequence list as a small state machine: Advance steps from an entry's pause to its sound
// and on to the next entry, while Serve fills each data request from whichever is current and
// calls Advance when that runs out. MultiState carries the position between requests, so one
// request may span several entries and one entry several requests. Init copies the list, takes the
// format from its first entry and makes the first step before the state is attached to the object.
// Trigger values come from named values, writes or the read in Pull, and their changes play, stop
// or restart.
constexpr PortSpec kPorts[4] = {{16385, 8192, "Sequence List Resource Socket"},
                                {4, 2, "Trigger Control Socket"},
                                {4, 2, "Mode Control Socket"},
                                {129, 256, "Wavesample Data Plug"}};
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

// The pair entryIndex and phase is the position in the list: index 2 with phase 1 is the pause
// before the third entry, index 2 with phase 0 is its sound. After a list that does not loop has
// ended, entryIndex equals count, phase is 0 and waveHandle is 0.
struct MultiState {
  uint32_t listObject, listPort;
  LnkInput trigger, mode;
  uint32_t plugObject, plugPort;
  uint32_t listCopyHandle;  // a copy of the list, locked for the server's life
  const uint8_t* list;
  uint32_t count;
  uint32_t entryIndex;  // kNoEntry before the first entry
  uint32_t phase;       // 1 while the pause before an entry plays, 0 while its sound plays
  uint32_t pauseBytes;  // silence still to play
  LnkSoundSource source;
  uint32_t loops[6];  // stored only: the list plays no loops
  // Advance looks at looping only when the index has passed the last entry, so a change takes
  // effect at the end of the list. While playing is 0, Serve hands out silence and the position
  // stands still.
  uint32_t looping, playing;
};

bool HasSound(const MultiState* s) { return s->source.waveHandle != 0 || s->source.fileOpen; }

void Entry(const MultiState* s, uint32_t index, uint32_t* pauseMs, NamePair* sound) {
  DoGetSequenceEntry(s->list, index, pauseMs, sound);
}

// Counts whole samples per millisecond, so the rate is cut before it is multiplied: 500 ms at
// 44100 Hz, stereo, 16 bit, gives 500 * 44 * 2 * 2 = 88000 bytes. The product is formed in 64 bits
// and capped, so a very long pause cannot wrap round to a short one.
uint32_t PauseBytes(uint32_t pauseMs, const WaveFormat& f) {
  uint64_t bytes = uint64_t(pauseMs) * (f.samplesPerSec / 1000);
  if (f.channels == 2) bytes *= 2;
  if (f.bitsPerSample == 16) bytes *= 2;
  return uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
}

// Looks the sound up by name each time its turn comes, in memory or in a file as Init settled for
// the whole list. A sound that has gone since then makes this fail, and the error travels through
// Advance to its caller.
QAVLEN_Result OpenEntry(MultiState* s, const NamePair& name) {
  s->pauseBytes = 0;
  if (s->source.inMemory) {
    uint32_t handle = 0;
    if (QAVLEN_Result rc = QAVLEN_GetMEMHandle(&name, &handle)) return rc;
    return LnkSourceTakeWave(&s->source, handle);
  }
  return LnkSourceOpenFile(&s->source, &name);
}

// Moves on to the next phase of the list: the pause before an entry (when it has one), then
// its sound; 501 once a list that does not loop has ended.
QAVLEN_Result Advance(MultiState* s) {
  // The sound just played is let go first, so when the list ends or the next sound fails to open,
  // no old wave handle is left to be played again.
  LnkSourceCloseFile(&s->source);
  s->source.waveHandle = 0;
  for (;;) {
    if (s->entryIndex == kNoEntry) {
      s->entryIndex = 0;
      s->phase = 1;
    } else if (s->phase == 0) {
      ++s->entryIndex;
      s->phase = 1;
    } else {
      // The pause of this entry is over or was empty, so the same index now stands for its sound.
      s->phase = 0;
    }
    if (s->entryIndex < s->count) {
      uint32_t pauseMs = 0;
      NamePair name{};
      Entry(s, s->entryIndex, &pauseMs, &name);
      if (s->phase == 0) return OpenEntry(s, name);
      if (pauseMs > 0) {
        s->pauseBytes = PauseBytes(pauseMs, s->source.sound.format);
        return QAVLEN_OK;
      }
      // An entry without a pause takes another turn of the loop, which moves phase from 1 to 0 and
      // opens its sound within the same call.
      continue;
    }
    // Held to a list with entries: an empty list that loops was walked for ever.
    if (!s->looping || s->count == 0) {
      // With phase at 0 and no wave handle left, the ended list no longer counts as a running
      // pause, which Pull would otherwise go on serving.
      s->phase = 0;
      return QAVLEN_ERR_NET_OUT_OF_DATA;
    }
    s->entryIndex = kNoEntry;
  }
}

// Setting entryIndex to kNoEntry makes Advance start with the pause before the first entry. It
// also sets playing, so a restart wakes a stopped server, and the result is that of opening the
// first phase.
QAVLEN_Result Restart(MultiState* s) {
  LnkSourceRewind(&s->source);
  s->entryIndex = kNoEntry;
  s->phase = 0;
  s->playing = 1;
  return Advance(s);
}

// Copies the list of the port-0 resource into a buffer of the server's own.
QAVLEN_Result CopyList(MultiState* s, const LnkObjectRecord& object) {
  uint32_t handle = 0, size = 0;
  bool loaded = false;
  // The flag loaded records whether this call brought the resource into memory; only then is it
  // freed at the end, since otherwise it was there before.
  if (QAVLEN_Result rc = LnkResourceHandle(object, QAVLEN_MEM_VARIABLE, &handle, &loaded)) return rc;
  void* at = nullptr;
  QAVLEN_Result rc = QAVLEN_GetMEMBufSize(nullptr, handle, &size);
  if (!rc) rc = QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED, &at);
  if (!rc) {
    // Held to the list's own size: a count that runs past the buffer was read past its end.
    if (!DoGetSequenceCount(static_cast<const uint8_t*>(at), size, &s->count)) rc = QAVLEN_ERR_NET_SEQUENCE;
    // The copy takes 4 bytes ahead of the entries, while the buffer has 264, so 260 zero bytes
    // follow the last entry.
    const uint32_t bytes = 264 + kSequenceEntryBytes * s->count;
    void* copy = nullptr;
    if (!rc) rc = QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_VARIABLE, bytes, nullptr, &s->listCopyHandle);
    if (!rc) rc = QAVLEN_LockMEMBuffer(nullptr, s->listCopyHandle, QAVLEN_LOCK_SHARED, &copy);
    if (!rc) {
      std::memset(copy, 0, bytes);
      std::memcpy(copy, at, 4 + size_t(kSequenceEntryBytes) * s->count);
      // The copy stays locked from here until Release, which keeps this pointer valid between
      // calls.
      s->list = static_cast<const uint8_t*>(copy);
    } else if (s->listCopyHandle) {
      // The copy was allocated but could not be locked. Clearing the handle after the free keeps
      // Release from unlocking and freeing it a second time.
      QAVLEN_FreeMEMBuffer(nullptr, s->listCopyHandle);
      s->listCopyHandle = 0;
    }
    QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED);
  }
  if (loaded) QAVLEN_FreeMEMBuffer(nullptr, handle);
  return rc;
}

// Every entry must be there and of the first entry's format (preference 0).
QAVLEN_Result CheckEntries(MultiState* s) {
  const WaveFormat& first = s->source.sound.format;
  for (uint32_t i = 0; i < s->count; ++i) {
    uint32_t pauseMs = 0;
    NamePair name{};
    Entry(s, i, &pauseMs, &name);
    if (s->source.inMemory) {
      uint32_t handle = 0;
      if (QAVLEN_GetMEMHandle(&name, &handle)) return QAVLEN_ERR_NET_SEQUENCE;
    } else {
      IffContext ctx;
      // Errors from QAVLEN_ERR_LIB_NOT_LIBRARY up to, but not including, QAVLEN_ERR_IFF_FORM_OPEN
      // are passed on as they are; others become the sequence error.
      if (QAVLEN_Result rc = DoOpenSound(&name, &ctx))
        return rc >= QAVLEN_ERR_LIB_NOT_LIBRARY && rc < QAVLEN_ERR_IFF_FORM_OPEN ? rc : QAVLEN_ERR_NET_SEQUENCE;
      IFF_CloseFile(&ctx);
    }
    WaveFormat f{};
    if (QAVLEN_Result rc = QAVLEN_GetDOFormat(&name, &f)) return rc;
    if (f.channels != first.channels || f.samplesPerSec != first.samplesPerSec ||
        f.bitsPerSample != first.bitsPerSample)
      return QAVLEN_ERR_NET_SEQUENCE;
  }
  return QAVLEN_OK;
}

// Must run before the state buffer is dropped, because the handles it frees are kept in that
// buffer. Init's failure path and the shutdown command both keep this order.
void Release(MultiState* s) {
  LnkSourceCloseFile(&s->source);
  LnkSourceFreeReadBuffer(&s->source);
  if (s->listCopyHandle) {
    QAVLEN_UnlockMEMBuffer(nullptr, s->listCopyHandle, QAVLEN_LOCK_SHARED);
    QAVLEN_FreeMEMBuffer(nullptr, s->listCopyHandle);
  }
  s->listCopyHandle = 0;
}

QAVLEN_Result Init(LnkNetworkBlock* block, uint32_t object) {
  uint32_t handle = 0;
  void* at = nullptr;
  if (QAVLEN_Result rc = LnkNewAlignedState(sizeof(MultiState), &handle, &at)) return rc;
  auto* s = static_cast<MultiState*>(at);
  // Every failure after the allocation leaves through here. The state is not yet attached to the
  // object, so a failed initialisation leaves nothing behind in its slot.
  auto fail = [&](QAVLEN_Result rc) {
    Release(s);
    LnkDropState(handle);
    return rc;
  };
  s->entryIndex = kNoEntry;
  LnkObjectRecord list{};
  if (!LnkFarEnd(block, object, 0, &s->listObject, &s->listPort)) return fail(QAVLEN_ERR_NET_REQUIRED_PORT);
  if (!LnkObjectAt(block, s->listObject, &list) || list.kind != LNKOBJ_RESOURCE)
    return fail(QAVLEN_ERR_NET_INCOMPATIBLE);
  if (QAVLEN_Result rc = LnkResolveValue(block, object, 1, LNK_ONE, &s->trigger)) return fail(rc);
  // Without a net on the trigger port the server plays from the start; with one it stays silent
  // until a trigger value starts it.
  s->playing = s->trigger.farObject == LNK_UNCONNECTED;
  if (QAVLEN_Result rc = LnkResolveValue(block, object, 2, LNK_ONE, &s->mode)) return fail(rc);
  if (QAVLEN_Result rc =
          LnkResolveData(block, object, 3, QAVLEN_ERR_LNK_NO_NET, false, LNKPORT_DATA_OUT, &s->plugObject, &s->plugPort))
    return fail(rc);
  if (QAVLEN_Result rc = CopyList(s, list)) return fail(rc);
  if (s->count > 0) {
    uint32_t pauseMs = 0, wave = 0;
    NamePair first{};
    Entry(s, 0, &pauseMs, &first);
    // The first entry decides for the whole list: if its sound is in memory, all later entries are
    // looked up in memory too, otherwise all are opened as files.
    s->source.inMemory = QAVLEN_GetMEMHandle(&first, &wave) == QAVLEN_OK;
    // The format has to be known before the Advance below, which sizes the first pause from it.
    if (QAVLEN_Result rc = QAVLEN_GetDOFormat(&first, &s->source.sound.format)) return fail(rc);
    if (Pref(0) != 0)
      if (QAVLEN_Result rc = CheckEntries(s)) return fail(rc);
    if (!s->source.inMemory)
      if (QAVLEN_Result rc = LnkSourceAllocReadBuffer(&s->source)) return fail(rc);
  }
  // Opens the first pause, or the first sound when there is no pause. An empty list ends at once
  // here, so the initialisation fails with QAVLEN_ERR_NET_OUT_OF_DATA.
  if (QAVLEN_Result rc = Advance(s)) return fail(rc);
  LnkKeepState(block, object, handle, s);
  return QAVLEN_OK;
}

// Applies a trigger value. A restart by a read during a pull restarts the current sound; by a
// named value or a write it restarts the list (its answer is the advance's).
QAVLEN_Result Trigger(MultiState* s, uint32_t before, uint32_t after, bool fromPull) {
  switch (LnkTriggerEdge(s->mode.value, before, after)) {
    case TriggerAct::Play:
      s->playing = 1;
      return QAVLEN_OK;
    case TriggerAct::Stop:
      s->playing = 0;
      return QAVLEN_OK;
    case TriggerAct::Restart:
      if (!fromPull) return Restart(s);
      s->playing = 1;
      // During a pause there is no sound to rewind, so the pause simply runs on.
      if (s->phase == 0) LnkSourceRewind(&s->source);
      return QAVLEN_OK;
    case TriggerAct::None:
      return QAVLEN_OK;
  }
  return QAVLEN_OK;
}

// Plays the rest of the request from the current sound or pause; moves on through the list.
QAVLEN_Result Serve(MultiState* s, uint8_t* out, uint32_t want, uint32_t& returned, uint8_t* readBuffer) {
  // With 1000 bytes wanted and 400 bytes of pause left, the first turn writes 400 bytes of silence
  // and advances, and the next takes up to 600 bytes from the sound.
  while (returned < want) {
    if (!s->playing) {
      if (LnkSilence(s->source.sound.format, out + returned, want - returned)) returned = want;
      return QAVLEN_OK;
    }
    bool ended = false;
    if (s->phase == 1) {
      const uint32_t n = std::min(want - returned, s->pauseBytes);
      if (!LnkSilence(s->source.sound.format, out + returned, n)) return QAVLEN_OK;
      returned += n;
      s->pauseBytes -= n;
      ended = s->pauseBytes == 0;
    } else if (!HasSound(s)) {
      return returned ? QAVLEN_OK : QAVLEN_ERR_NET_OUT_OF_DATA;
    } else if (s->source.inMemory) {
      LnkWaveLock wave;
      if (QAVLEN_Result rc = wave.Lock(s->source.waveHandle)) return rc;
      // The smaller of the two sizes is the end, so a sound that declares more data than its
      // buffer holds is not read past the buffer.
      const uint32_t end = std::min(s->source.sound.dataBytes, wave.bytes);
      // The inner minimum keeps the subtraction from wrapping: with end 100 and position 120 it
      // gives 100 - 100 = 0, so nothing is copied and the sound counts as ended.
      const uint32_t n = std::min(want - returned, end - std::min(end, s->source.position));
      std::memcpy(out + returned, wave.samples + s->source.position, n);
      s->source.position += n;
      returned += n;
      ended = s->source.position >= end;
    } else {
      uint32_t n = 0;
      const uint32_t end = s->source.sound.dataBytes;
      QAVLEN_Result rc = LnkSourceRead(&s->source, readBuffer, end, out + returned, want - returned, &n);
      // Bytes delivered before an error still count, so this comes ahead of the check of rc.
      returned += n;
      if (rc) return rc;
      ended = LnkSourceAtEnd(s->source, end);
    }
    if (!ended) continue;
    QAVLEN_Result rc = Advance(s);
    // A list that ends part way through a request answers with success and a short count;
    // QAVLEN_ERR_NET_OUT_OF_DATA is given only when the request holds no bytes at all.
    if (rc == QAVLEN_ERR_NET_OUT_OF_DATA) return returned ? QAVLEN_OK : rc;
    if (rc) return rc;
  }
  return QAVLEN_OK;
}

QAVLEN_Result Pull(MultiState* s, LnkNetworkBlock* block, LnkDataRequest* r) {
  // An ended list returns before its inputs are read, so a trigger driven by a function cannot
  // revive it; a named value or a write can, through Restart.
  if (!HasSound(s) && s->phase != 1) return QAVLEN_ERR_NET_OUT_OF_DATA;
  // The mode is read before the trigger because it decides what a change of the trigger means.
  if (s->mode.isFunction)
    if (QAVLEN_Result rc = LnkReadInput(block, &s->mode, r->timeMs)) return rc;
  if (s->trigger.isFunction) {
    const uint32_t before = s->trigger.value;
    if (QAVLEN_Result rc = LnkReadInput(block, &s->trigger, r->timeMs)) return rc;
    // The result can be dropped: with fromPull set, every path through Trigger returns QAVLEN_OK.
    Trigger(s, before, s->trigger.value, true);
  }
  // The data goes after what the request already holds (held to the request's size).
  r->returnedBytes = std::min(r->returnedBytes, r->requestedBytes);
  uint8_t* readBuffer = nullptr;
  // The buffer is locked only for the length of this request, and unlocked below whether or not
  // Serve succeeds.
  if (s->source.readBufferHandle) {
    void* at = nullptr;
    if (QAVLEN_Result rc = QAVLEN_LockMEMBuffer(nullptr, s->source.readBufferHandle, QAVLEN_LOCK_BOTH, &at))
      return rc;
    readBuffer = static_cast<uint8_t*>(at);
  }
  const QAVLEN_Result rc = Serve(s, LnkRequestData(r), r->requestedBytes, r->returnedBytes, readBuffer);
  if (readBuffer) QAVLEN_UnlockMEMBuffer(nullptr, s->source.readBufferHandle, QAVLEN_LOCK_BOTH);
  return rc;
}

// The old value is saved before it is overwritten, since the action depends on the change between
// the two and not on the new value alone.
QAVLEN_Result SetTrigger(MultiState* s, uint32_t value) {
  const uint32_t before = s->trigger.value;
  s->trigger.value = value;
  return Trigger(s, before, value, false);
}

}  // namespace

QAVLEN_Result LnkMultiServe(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Multiple Digital Audio Wavesample Server", kPorts, 4, &rc)) return rc;
  auto* s = LnkStateOf<MultiState>(block, object);
  // This first switch answers what needs no state and turns unknown commands away, so an unknown
  // command gets its own error even on an object that was never initialised.
  switch (command) {
    case LNKCMD_INIT:
      if (!block) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (s) return QAVLEN_ERR_NET_ALREADY_INITIALISED;
      return Init(block, object);
    case LNKCMD_TICK:
    case LNKCMD_SETLOOPMODE:
      return QAVLEN_OK;
    case LNKCMD_SHUTDOWN:
    case LNKCMD_SETNAMED:
    case LNKCMD_TALK:
    case LNKCMD_WRITE:
    case LNKCMD_SETLOOPING:
    case LNKCMD_GETLOOPING:
    case LNKCMD_SETLOOPS:
    case LNKCMD_GETLOOPS:
    case LNKCMD_SETFORMAT:
    case LNKCMD_GETFORMAT:
      break;
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
  if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
  switch (command) {
    case LNKCMD_SHUTDOWN:
      // The list copy, file and read buffer go first; after the next call the state is freed and s
      // must not be used.
      Release(s);
      return LnkShutDownState(block, object, QAVLEN_ERR_NET_NOT_INITIALISED);
    case LNKCMD_SETNAMED: {
      const auto* v = static_cast<const LnkNamedValue*>(params);
      if (!v || !v->name[0]) return QAVLEN_OK;
      // The mode is set ahead of the trigger, so when both inputs carry the same name the trigger
      // change is judged by the new mode.
      if (s->mode.name[0] && std::strncmp(s->mode.name, v->name, 64) == 0) s->mode.value = v->value;
      if (s->trigger.name[0] && std::strncmp(s->trigger.name, v->name, 64) == 0) return SetTrigger(s, v->value);
      return QAVLEN_OK;
    }
    case LNKCMD_TALK:
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return Pull(s, block, static_cast<LnkDataRequest*>(params));
    case LNKCMD_WRITE: {
      const auto* v = static_cast<const LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (v->port == 1) return SetTrigger(s, v->value);
      if (v->port != 2) return QAVLEN_ERR_NET_BAD_PORT;
      s->mode.value = v->value;
      return QAVLEN_OK;
    }
    case LNKCMD_SETLOOPING:
      return LnkSet(params, &s->looping);
    case LNKCMD_GETLOOPING:
      return LnkGet(params, s->looping);
    case LNKCMD_SETLOOPS:
      return LnkSet(params, &s->loops);
    case LNKCMD_GETLOOPS:
      return LnkGet(params, s->loops);
    case LNKCMD_SETFORMAT:
      return LnkSet(params, &s->source.sound.format);
    default:  // LNKCMD_GETFORMAT
      return LnkGet(params, s->source.sound.format);
  }
}

}  // namespace qavlen
