// The mixer voices: open, close, start, stop, settings, the ring of each voice (fill, pad,
// room) and the callback, over the sound output's buffers (type 1) or the library's own
// buffers that the mixing core reads (types 0 and 2).
#include <algorithm>
#include <cstring>

#include "qavlen/mixer/frame_link.h"
#include "qavlen/mixer/mixquery.h"
#include "qavlen/mixer/mixstate.h"

using qav::Held;
using qav::Mutex;

namespace {

constexpr uint32_t kInactive = 700, kNotPlaying = 706, kNotOpen = 707, kBadVoice = 708, kBadVolume = 709,
                   kBadFreq = 710, kBadPan = 711, kBadFormat = 712, kNo3DBuffer = 714, kNoSoftBuffer = 723,
                   kWrongMixer = 725, kVoiceNotAllocated = 604;

const MixCodeMap kCreateCodes[] = {{audio::kErrAllocated, 704},
                                   {audio::kErrBadFormat, 712},
                                   {audio::kErrInvalidParam, 101},
                                   {audio::kErrOutOfMemory, 100},
                                   {0, 10000}};
const MixCodeMap kPlayCodes[] = {{audio::kErrInvalidParam, 101},
                                 {audio::kErrInvalidCall, 716},
                                 {audio::kErrBufferLost, 715},
                                 {0, 10000}};
const MixCodeMap kArgCodes[] = {{audio::kErrInvalidParam, 101}, {0, 10000}};
const MixCodeMap kUnlockCodes[] = {{audio::kErrInvalidParam, 101}, {audio::kErrInvalidCall, 716}, {0, 10000}};
const MixCodeMap kSetCodes[] = {{audio::kErrGeneric, 10001},
                                {audio::kErrInvalidParam, 101},
                                {audio::kErrControlUnavail, 717},
                                {0, 10000}};

bool Software(const MixerState& m) { return m.type != 1; }

// Checks the service and the voice number.
uint32_t CheckVoice(uint16_t voice) {
  if (!Mixer().active.load()) return kInactive;
  if (voice >= MixVoicesInUse()) return kBadVoice;
  return 0;
}

bool IsOpen(const MixVoiceRecord& v) { return (v.state.load() & kMixOpen) != 0; }

void RecomputeGains(MixVoiceRecord& v) {
  MixComputeGains(v.volume.load(), v.pan.load(), &v.gainLeft, &v.gainRight);
}

// Type 1: brings the voice's level of unplayed bytes up to date from the play cursor.
uint32_t UpdateLevelFromCursor(MixVoiceRecord& v, uint32_t* play) {
  uint32_t write = 0;
  audio::Result r = audio::BufferGetPosition(v.dsBuffer, play, &write);
  if (r != audio::kOk) return MixMapResult(r, kArgCodes);
  const uint32_t consumed = (*play + v.bufferBytes - v.lastPlay) % v.bufferBytes;
  v.level -= std::min(v.level, consumed);
  v.lastPlay = *play;
  return 0;
}

// Writes `bytes` of data (or of silence when data is null) into the ring at the write position,
// as far as the room goes.
uint32_t WriteRing(MixerState& m, MixVoiceRecord& v, const uint8_t* data, uint32_t bytes, uint32_t* written) {
  if (Software(m)) {
    // Mended: the core reads the whole ring whether it was filled or not, so a voice whose
    // owner fell behind (a stream whose service pass was held off for longer than its ring)
    // was read past its write position, and the writer went on from where it stood: from then
    // on the reader took, every half ring, the bytes of the lap before and of the lap after
    // in turn, and the stream stayed garbled to its end. With nothing left unplayed, writing
    // goes on from the read position, so that what is written next is what plays next.
    if (v.level == 0) v.writePos = v.readPos;
    const uint32_t n = std::min(bytes, v.bufferBytes - v.level);
    const uint32_t first = std::min(n, v.bufferBytes - v.writePos);
    const uint8_t silence = v.format.bitsPerSample == 8 ? 0x80 : 0;
    if (data) {
      std::memcpy(v.bufferAddress + v.writePos, data, first);
      std::memcpy(v.bufferAddress, data + first, n - first);
    } else {
      std::memset(v.bufferAddress + v.writePos, silence, first);
      std::memset(v.bufferAddress, silence, n - first);
    }
    v.writePos = (v.writePos + n) % v.bufferBytes;
    v.level += n;
    *written = n;
    return 0;
  }
  if (!v.dsBuffer) return kNotOpen;
  uint32_t play = 0;
  if (uint32_t rc = UpdateLevelFromCursor(v, &play)) return rc;
  const uint32_t n = std::min(bytes, v.bufferBytes - v.level);
  if (n == 0) return 0;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t b1 = 0, b2 = 0;
  audio::Result r = audio::BufferLock(v.dsBuffer, v.writePos, n, &p1, &b1, &p2, &b2);
  if (r != audio::kOk) return MixMapResult(r, kPlayCodes);
  const uint8_t silence = v.format.bitsPerSample == 8 ? 0x80 : 0;
  if (data) {
    std::memcpy(p1, data, b1);
    if (p2) std::memcpy(p2, data + b1, b2);
  } else {
    std::memset(p1, silence, b1);
    if (p2) std::memset(p2, silence, b2);
  }
  r = audio::BufferUnlock(v.dsBuffer, p1, b1, p2, b2);
  v.writePos = (v.writePos + n) % v.bufferBytes;
  v.level += n;
  *written = n;
  if (r != audio::kOk) return MixMapResult(r, kUnlockCodes);
  return 0;
}

void ReleaseBuffer(MixerState& m, MixVoiceRecord& v) {
  if (v.dsBuffer) {
    audio::BufferRelease(v.dsBuffer);
    v.dsBuffer = nullptr;
  }
  if (v.bufferHandle) {
    qav::FreeLockedBuffer(v.bufferHandle);
    v.bufferHandle = 0;
    v.bufferAddress = nullptr;
  }
}

// Sets one control of an open voice under the mixer's lock: through the device's own buffer in
// hardware mode (a refusal maps to the library's code and keeps the old value), and kept in the
// voice record either way; `derive` updates what the software mixer computes from it.
template <typename Value, typename DeviceSet, typename Derive>
QAVLEN_Result SetVoiceControl(uint16_t voice, std::atomic<Value> MixVoiceRecord::*field, Value value, DeviceSet deviceSet,
                              Derive derive) {
  MixerState& m = Mixer();
  Held held(Mutex::Mix);
  MixVoiceRecord& v = m.voices[voice];
  if (!Software(m)) {
    if (!v.dsBuffer) return kNotOpen;
    audio::Result r = deviceSet(v.dsBuffer, value);
    if (r != audio::kOk) return MixMapResult(r, kSetCodes);
    (v.*field).store(value);
    return 0;
  }
  (v.*field).store(value);
  derive(m, v);
  return 0;
}

}  // namespace

MixerState& Mixer() {
  static MixerState* state = new MixerState;  // outlives every static destructor: the unload closes it
  return *state;
}

uint32_t MixVoicesInUse() { return std::min<uint32_t>(qav::Pref(305), QAVLEN_MIX_VOICES); }

uint32_t MixMapResult(audio::Result r, const MixCodeMap* map) {
  for (; map->failure != 0; ++map)
    if (map->failure == r) return map->code;
  return map->code;
}

QAVLEN_MixCallback MixVoiceCallback(uint16_t voice, uint32_t* user) {
  if (voice >= QAVLEN_MIX_VOICES) return nullptr;
  Held held(Mutex::Mix);
  if (user) *user = Mixer().voices[voice].user;
  return Mixer().voices[voice].callback;
}

uint32_t MixVoicePadded(uint16_t voice) {
  if (voice >= QAVLEN_MIX_VOICES) return 0;
  Held held(Mutex::Mix);
  return Mixer().voices[voice].padded;
}

extern "C" {

QAVLEN_Result QAVLEN_OpenMIXVoice(uint16_t voice, uint32_t bufferFlags, const WaveFormat* format,
                                  uint32_t bufferBytes) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (!format) return 101;
  MixerState& m = Mixer();
  Held held(Mutex::Mix);
  MixVoiceRecord& v = m.voices[voice];
  // Held to formats the voices can play: a rate of 0 gave the software mixers no step, and a
  // buffer shorter than one frame had nothing to read.
  const uint32_t frameBytes = (format->bitsPerSample == 16 ? 2u : 1u) * (format->channels == 2 ? 2u : 1u);
  if (format->formatTag != 1 || format->samplesPerSec == 0 || format->channels < 1 || format->channels > 2)
    return kBadFormat;
  if (bufferBytes < frameBytes) return 101;
  if (Software(m)) {
    if (IsOpen(v)) QAVLEN_CloseMIXVoice(voice);
    uint32_t handle = 0;
    uint8_t* address = nullptr;
    if (qav::AllocLockedBuffer(3, bufferBytes, &handle, &address) != 0) return kNoSoftBuffer;
    v.bufferHandle = handle;
    v.bufferAddress = address;
  } else {
    if (v.dsBuffer) {
      audio::BufferStop(v.dsBuffer);
      audio::BufferRelease(v.dsBuffer);
      v.dsBuffer = nullptr;
      v.state.store(0);
    }
    if (bufferFlags & QAVLEN_MIXBUF_CTRL3D) return kNo3DBuffer;  // the sound output has no 3D control
    audio::Format f;
    f.tag = format->formatTag;
    f.channels = format->channels;
    f.rate = format->samplesPerSec;
    f.bytesPerSecond = format->avgBytesPerSec;
    f.blockAlign = format->blockAlign;
    f.bits = format->bitsPerSample;
    audio::Buffer* buffer = nullptr;
    audio::Result r = audio::BufferCreate(m.device, bufferFlags, f, bufferBytes, &buffer);
    if (r != audio::kOk) return MixMapResult(r, kCreateCodes);
    audio::BufferSetPosition(buffer, 0);
    v.dsBuffer = buffer;
  }
  v.format = *format;
  v.callback = nullptr;
  v.user = 0;
  v.bufferBytes = bufferBytes;
  v.filled = v.padded = v.readPos = v.writePos = v.fraction = v.level = v.lastPlay = 0;
  v.state.store(kMixOpen);
  v.volume.store(0);
  v.pan.store(0);
  v.frequency.store(0);
  if (uint32_t rc = QAVLEN_SetMIXVoiceVolume(voice, 0)) return rc;
  if (uint32_t rc = QAVLEN_SetMIXVoiceFreq(voice, 0)) return rc;
  return QAVLEN_SetMIXVoicePan(voice, 0);
}

QAVLEN_Result QAVLEN_CloseMIXVoice(uint16_t voice) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  MixerState& m = Mixer();
  Held held(Mutex::Mix);
  MixVoiceRecord& v = m.voices[voice];
  if (!IsOpen(v)) return kNotOpen;
  if (!Software(m) && !v.dsBuffer) return kNotOpen;
  v.state.store(0);
  v.callback = nullptr;
  ReleaseBuffer(m, v);
  return 0;
}

QAVLEN_Result QAVLEN_StartMIXVoice(uint16_t voice, uint32_t flags) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  MixerState& m = Mixer();
  MixVoiceRecord& v = m.voices[voice];
  if (!IsOpen(v)) return kNotOpen;
  Held held(Mutex::Mix);
  if (!IsOpen(v)) return kNotOpen;
  if (!Software(m)) {
    audio::Result r = audio::BufferPlay(v.dsBuffer, (flags & 1) ? audio::kPlayLooping : 0);
    if (r != audio::kOk) return MixMapResult(r, kPlayCodes);
  }
  uint32_t s = v.state.load() & ~(kMixLooping | kMixPlaying);
  if (flags & 1) s |= kMixLooping;
  v.state.store(s | kMixPlaying);
  return 0;
}

QAVLEN_Result QAVLEN_StopMIXVoice(uint16_t voice) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  MixerState& m = Mixer();
  MixVoiceRecord& v = m.voices[voice];
  if (!IsOpen(v)) return kNotOpen;
  Held held(Mutex::Mix);
  if (!IsOpen(v)) return kNotOpen;
  if (!Software(m)) {
    if (!(v.state.load() & kMixPlaying)) return kNotPlaying;
    audio::Result r = audio::BufferStop(v.dsBuffer);
    v.state.fetch_and(~(kMixPlaying | kMixLooping));
    if (r != audio::kOk) return MixMapResult(r, kArgCodes);
    return 0;
  }
  if (!(v.state.load() & kMixPlaying)) return kNotPlaying;
  v.state.fetch_and(~(kMixPlaying | kMixLooping));
  return 0;
}

QAVLEN_Result QAVLEN_ResetMIXVoice(uint16_t voice) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  MixerState& m = Mixer();
  MixVoiceRecord& v = m.voices[voice];
  if (!IsOpen(v)) return kNotOpen;
  Held held(Mutex::Mix);
  if (!IsOpen(v)) return kNotOpen;
  if (!Software(m)) {
    audio::Result r = audio::BufferSetPosition(v.dsBuffer, 0);
    if (r != audio::kOk) return MixMapResult(r, kArgCodes);
  }
  v.readPos = v.writePos = v.filled = v.padded = v.level = v.lastPlay = v.fraction = 0;
  return 0;
}

QAVLEN_Result QAVLEN_MIXQuiet(void) {
  Held held(Mutex::Mix);
  for (uint32_t i = 0; i < MixVoicesInUse(); ++i) QAVLEN_CloseMIXVoice(static_cast<uint16_t>(i));
  return 0;
}

QAVLEN_Result QAVLEN_GetMIXVoiceStatus(uint16_t voice, uint16_t* status) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (!status) return 101;
  MixerState& m = Mixer();
  MixVoiceRecord& v = m.voices[voice];
  if (!Software(m)) {
    // Read under the mutex: the buffer may be released by a close on another thread.
    Held held(Mutex::Mix);
    if (!v.dsBuffer) {
      *status = 0;
      return 0;
    }
    uint32_t s = 0;
    if (audio::BufferGetStatus(v.dsBuffer, &s) != audio::kOk) return 10000;
    *status = (s & audio::kStatusLooping) && (s & audio::kStatusPlaying) ? 3 : (s & audio::kStatusPlaying) ? 2 : 1;
    return 0;
  }
  const uint32_t s = v.state.load();
  *status = !(s & kMixOpen) ? 0 : !(s & kMixPlaying) ? 1 : (s & kMixLooping) ? 3 : 2;
  return 0;
}

QAVLEN_Result QAVLEN_SetMIXVoiceVolume(uint16_t voice, int32_t volume) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (volume < -10000 || volume > 0) return kBadVolume;
  return SetVoiceControl(voice, &MixVoiceRecord::volume, volume, audio::BufferSetVolume,
                         [](MixerState&, MixVoiceRecord& v) { RecomputeGains(v); });
}

QAVLEN_Result QAVLEN_GetMIXVoiceVolume(uint16_t voice, int32_t* volume) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (!volume) return 101;
  *volume = Mixer().voices[voice].volume.load();
  return 0;
}

QAVLEN_Result QAVLEN_SetMIXVoiceFreq(uint16_t voice, uint32_t hz) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (hz > 100000) return kBadFreq;
  return SetVoiceControl(voice, &MixVoiceRecord::frequency, hz, audio::BufferSetFrequency,
                         [hz](MixerState& m, MixVoiceRecord& v) { v.step = MixComputeStep(hz, v.format.samplesPerSec, m.out.rate); });
}

QAVLEN_Result QAVLEN_GetMIXVoiceFreq(uint16_t voice, uint32_t* hz) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (!hz) return 101;
  *hz = Mixer().voices[voice].frequency.load();
  return 0;
}

QAVLEN_Result QAVLEN_SetMIXVoicePan(uint16_t voice, int32_t pan) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (pan < -10000 || pan > 10000) return kBadPan;
  return SetVoiceControl(voice, &MixVoiceRecord::pan, pan, audio::BufferSetPan,
                         [](MixerState&, MixVoiceRecord& v) { RecomputeGains(v); });
}

QAVLEN_Result QAVLEN_GetMIXVoicePan(uint16_t voice, int32_t* pan) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (!pan) return 101;
  *pan = Mixer().voices[voice].pan.load();
  return 0;
}

QAVLEN_Result QAVLEN_FillMIXBuffer(uint16_t voice, const void* data, uint32_t bytes, uint32_t* written) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  uint32_t dummy = 0;
  if (!written) written = &dummy;
  *written = 0;
  if (!data && bytes) return 101;
  MixerState& m = Mixer();
  Held held(Mutex::Mix);
  MixVoiceRecord& v = m.voices[voice];
  if (!IsOpen(v)) return kNotOpen;
  const uint32_t rc = WriteRing(m, v, static_cast<const uint8_t*>(data), bytes, written);
  v.filled += *written;
  return rc;
}

QAVLEN_Result QAVLEN_PadMIXBuffer(uint16_t voice, uint32_t bytes, uint32_t* written) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  uint32_t dummy = 0;
  if (!written) written = &dummy;
  *written = 0;
  MixerState& m = Mixer();
  Held held(Mutex::Mix);
  MixVoiceRecord& v = m.voices[voice];
  if (!IsOpen(v)) return kNotOpen;
  const uint32_t rc = WriteRing(m, v, nullptr, bytes, written);
  v.padded += *written;
  return rc;
}

QAVLEN_Result QAVLEN_GetMIXBufRoom(uint16_t voice, uint32_t* size, uint32_t* room) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (!size || !room) return 101;
  MixerState& m = Mixer();
  MixVoiceRecord& v = m.voices[voice];
  if (!IsOpen(v)) return kVoiceNotAllocated;
  Held held(Mutex::Mix);
  if (!IsOpen(v)) return kVoiceNotAllocated;
  if (!Software(m)) {
    uint32_t play = 0;
    if (uint32_t rc = UpdateLevelFromCursor(v, &play)) return rc;
  }
  *size = v.bufferBytes;
  *room = v.bufferBytes - v.level;
  return 0;
}

QAVLEN_Result QAVLEN_SetMIXCallback(uint16_t voice, QAVLEN_MixCallback callback, uint32_t user) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  MixerState& m = Mixer();
  MixVoiceRecord& v = m.voices[voice];
  if (!IsOpen(v)) return kVoiceNotAllocated;
  Held held(Mutex::Mix);
  v.callback = callback;
  v.user = user;
  return 0;
}

QAVLEN_Result QAVLEN_GetLPDSSecondary(uint16_t voice, void** out) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (!out) return 101;
  MixerState& m = Mixer();
  if (m.type != 1) return kWrongMixer;
  Held held(Mutex::Mix);
  if (!m.voices[voice].dsBuffer) return kNotOpen;
  *out = m.voices[voice].dsBuffer;
  return 0;
}

QAVLEN_Result QAVLEN_GetLPDS3DSecondary(uint16_t voice, void** out) {
  if (uint32_t rc = CheckVoice(voice)) return rc;
  if (!out) return 101;
  MixerState& m = Mixer();
  if (m.type != 1) return kWrongMixer;
  Held held(Mutex::Mix);
  if (!m.voices[voice].dsBuffer) return kNotOpen;
  *out = nullptr;  // voices have no 3D control here
  return 0;
}

}  // extern "C"
