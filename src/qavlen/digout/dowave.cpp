// Waves: loaded from a WAVE or AIFF file, or a record of a library file, into a named memory
// buffer with a header, and played by copying their samples into a voice's mixer buffer.
#include <cstring>

#include "qavlen/digout/dosound.h"
#include "qavlen/digout/dostate.h"
#include "qavlen/mixer/frame_link.h"

namespace {

// The samples and format of a loaded wave, from its buffer locked shared.
struct LockedWave {
  const NamePair* name = nullptr;
  uint32_t handle = 0;
  uint8_t* data = nullptr;
  WaveFormat format{};
  uint32_t sampleBytes = 0;
  uint32_t Lock(const NamePair* n) {
    name = n;
    if (uint32_t rc = QAVLEN_GetMEMHandle(const_cast<NamePair*>(n), &handle)) return rc;
    void* address = nullptr;
    if (uint32_t rc = QAVLEN_LockMEMBuffer(nullptr, handle, 0, &address)) return rc;
    data = static_cast<uint8_t*>(address);
    uint32_t size = 0;
    QAVLEN_GetMEMBufSize(nullptr, handle, &size);
    // Held to the buffer's own size: a buffer of that name made by another hand need not hold
    // the samples its header counts.
    DoSoundHeader header{};
    if (!DoGetWaveHeader(data, size, &header)) {
      Unlock();
      return 606;
    }
    format = header.format;
    sampleBytes = header.dataBytes;
    return 0;
  }
  void Unlock() {
    if (data) QAVLEN_UnlockMEMBuffer(nullptr, handle, 0);
    data = nullptr;
  }
};

}  // namespace

extern "C" {

QAVLEN_Result QAVLEN_LoadDOWave(const NamePair* name, uint16_t space, const PurgeSpec* spec) {
  if (!name) return 101;
  uint32_t existing = 0;
  if (QAVLEN_GetMEMHandle(const_cast<NamePair*>(name), &existing) == 0) return 0;
  IffContext ctx;
  if (uint32_t rc = DoOpenSound(name, &ctx)) return rc;
  DoSoundHeader header{};
  header.name = *name;
  uint32_t rc = DoReadSoundSpecs(&ctx, &header);
  const uint32_t sampleBytes = header.dataBytes;
  // Held to a size the buffer can have: a count near 4 GB wrapped the buffer's size.
  if (rc == 0 && sampleBytes > 0xFFFFFFFFu - kWaveSamplesAt) rc = 100;
  uint32_t handle = 0;
  if (rc == 0) rc = QAVLEN_AllocMEMBuffer(const_cast<NamePair*>(name), space, kWaveSamplesAt + sampleBytes,
                                          const_cast<PurgeSpec*>(spec), &handle);
  if (rc != 0) {
    IFF_CloseFile(&ctx);
    return rc;
  }
  void* address = nullptr;
  rc = QAVLEN_LockMEMBuffer(nullptr, handle, 1, &address);
  if (rc == 0) {
    auto* p = static_cast<uint8_t*>(address);
    DoPutWaveHeader(p, header);
    uint32_t read = 0;
    if (sampleBytes > 0) rc = IFF_Audio_LoadSamples(&ctx, &header.format, sampleBytes, p + kWaveSamplesAt, &read);
    // Held to the whole wave: a file whose sound data ends early is refused, not played short.
    if (rc == 0 && read != sampleBytes) rc = 105;
    QAVLEN_UnlockMEMBuffer(nullptr, handle, 1);
  }
  if (rc != 0) QAVLEN_FreeMEMBuffer(nullptr, handle);
  IFF_CloseFile(&ctx);
  return rc;
}

QAVLEN_Result QAVLEN_GetDOFormat(const NamePair* name, WaveFormat* format) {
  if (!name || !format) return 101;
  LockedWave wave;
  if (wave.Lock(name) == 0) {
    *format = wave.format;
    wave.Unlock();
    return 0;
  }
  IffContext ctx;
  if (uint32_t rc = DoOpenSound(name, &ctx)) return rc;
  uint32_t frames = 0, bytes = 0;
  const uint32_t rc = IFF_Audio_GetSpecs(&ctx, format, &frames, &bytes);
  IFF_CloseFile(&ctx);
  return rc;
}

QAVLEN_Result QAVLEN_PlayDOWave(const NamePair* name, DoVoiceSpec* spec, QAVLEN_MixCallback callback, uint32_t user,
                                uint32_t loop) {
  if (!Digout().active.load()) return 600;
  if (!name || !spec) return 101;
  LockedWave wave;
  if (uint32_t rc = wave.Lock(name)) return rc;
  uint32_t rc = wave.format.formatTag != 1 ? 607 : 0;
  if (rc == 0) rc = QAVLEN_OpenDOVoice(name, spec, &wave.format, wave.sampleBytes);
  if (rc == 0) {
    const uint16_t voice = spec->voice;
    if (callback) rc = QAVLEN_SetMIXCallback(voice, callback, user);
    // The whole wave is copied (its last byte was left out).
    uint32_t written = 0;
    if (rc == 0) rc = QAVLEN_FillMIXBuffer(voice, wave.data + kWaveSamplesAt, wave.sampleBytes, &written);
    if (rc == 0) rc = QAVLEN_StartDOVoice(voice, loop);
    if (rc != 0) QAVLEN_CloseDOVoice(voice);
  }
  wave.Unlock();
  return rc;
}

QAVLEN_Result QAVLEN_DOLoadAndPlay(const NamePair* name, int32_t volume, uint32_t frequency, int32_t pan,
                                   uint16_t* voice) {
  if (!Digout().active.load()) return 600;
  if (!name) return 101;
  if (uint32_t rc = QAVLEN_LoadDOWave(name, 3, nullptr)) return rc;
  LockedWave wave;
  uint32_t rc = wave.Lock(name);
  if (rc != 0) {
    QAVLEN_FreeMEMBuffer(const_cast<NamePair*>(name), 0);
    return rc;
  }
  DoVoiceSpec spec{};
  spec.isStatic = 1;
  std::strcpy(spec.group, QAVLEN_NOGROUP);
  spec.priority = spec.minimumPriority = 0xFFFFFFFFu;
  spec.volume = volume;
  spec.frequency = frequency;
  spec.pan = pan;
  spec.instanceLimit = static_cast<uint16_t>(DoVoicesInUse());
  rc = wave.format.formatTag != 1 ? 607 : QAVLEN_OpenDOVoice(name, &spec, &wave.format, wave.sampleBytes);
  uint32_t written = 0;
  if (rc == 0) {
    if (voice) *voice = spec.voice;
    rc = QAVLEN_FillMIXBuffer(spec.voice, wave.data + kWaveSamplesAt, wave.sampleBytes, &written);
    if (rc != 0) QAVLEN_CloseDOVoice(spec.voice);
  }
  const uint32_t handle = wave.handle;
  wave.Unlock();
  QAVLEN_FreeMEMBuffer(nullptr, handle);
  if (rc != 0) return rc;
  rc = QAVLEN_StartDOVoice(spec.voice, 0);
  if (rc != 0) QAVLEN_CloseDOVoice(spec.voice);
  return rc;
}

}  // extern "C"
