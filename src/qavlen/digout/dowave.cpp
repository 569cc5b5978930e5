// Waves: loaded from a WAVE or AIFF file, or a record of a library file, into a named memory
// buffer with a header, and played by copying their samples into a voice's mixer buffer.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "qavlen/digout/dosound.h"
#include "qavlen/digout/dostate.h"
#include "qavlen/mem/mem.h"
#include "qavlen/mixer/frame_link.h"

namespace {

// The samples and format of a loaded wave, from its buffer locked shared.
struct LockedWave {
  uint32_t handle = 0;
  uint8_t* data = nullptr;
  WaveFormat format{};
  uint32_t sampleBytes = 0;
  uint32_t Lock(const NamePair* n) {
    // Found and locked under the MEM mutex, so a free on another thread cannot come between.
    qav::Held mem(qav::Mutex::Mem);
    if (uint32_t rc = QAVLEN_GetMEMHandle(const_cast<NamePair*>(n), &handle)) return rc;
    return LockHandle(handle);
  }
  uint32_t LockHandle(uint32_t h) {
    handle = h;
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

// Loads in progress, by stored name: a second loader of a name waits for the first and shares
// its result.
struct PendingLoad {
  bool done = false;
  uint32_t rc = 0;
};
struct LoadTable {
  std::mutex lock;
  std::condition_variable finished;
  std::map<std::string, std::shared_ptr<PendingLoad>> pending;
};
LoadTable& Loads() {
  static LoadTable* table = new LoadTable;  // outlives every static destructor
  return *table;
}

std::string StoredName(const NamePair* name) {
  char file[32], record[32];
  qavlen::MemNormaliseName(name->file, file);
  qavlen::MemNormaliseName(name->record, record);
  return std::string(file) + '\n' + record;
}

// Reads the sound into a new buffer and publishes it under its name only once it is whole:
// the buffer is made without a name, written under a write lock and named before that lock
// ends. With `held`, the wave is also locked shared for the caller before anyone can free it.
uint32_t LoadWhole(const NamePair* name, uint16_t space, const PurgeSpec* spec, LockedWave* held) {
  IffContext ctx;
  if (uint32_t rc = DoOpenSound(name, &ctx)) return rc;
  DoSoundHeader header{};
  header.name = *name;
  uint32_t rc = DoReadSoundSpecs(&ctx, &header);
  // The whole frames of the sound data: a data chunk that ends in part of a frame plays the
  // frames before it (it was refused with 105 as a read error).
  if (rc == 0 && header.format.blockAlign != 0) header.dataBytes -= header.dataBytes % header.format.blockAlign;
  const uint32_t sampleBytes = header.dataBytes;
  // Held to a size the buffer can have: a count near 4 GB wrapped the buffer's size.
  if (rc == 0 && sampleBytes > 0xFFFFFFFFu - kWaveSamplesAt) rc = 100;
  uint32_t handle = 0;
  if (rc == 0)
    rc = QAVLEN_AllocMEMBuffer(nullptr, space, kWaveSamplesAt + sampleBytes, const_cast<PurgeSpec*>(spec), &handle);
  if (rc != 0) {
    IFF_CloseFile(&ctx);
    return rc;
  }
  void* address = nullptr;
  rc = QAVLEN_LockMEMBuffer(nullptr, handle, 1, &address);
  bool writing = rc == 0;
  if (rc == 0) {
    auto* p = static_cast<uint8_t*>(address);
    DoPutWaveHeader(p, header);
    uint32_t read = 0;
    if (sampleBytes > 0) rc = IFF_Audio_LoadSamples(&ctx, &header.format, sampleBytes, p + kWaveSamplesAt, &read);
    if (rc == 0 && read != sampleBytes) rc = 105;
  }
  IFF_CloseFile(&ctx);
  // Publish. A buffer of that name that is being freed (its last holder has yet to unlock it)
  // still owns the name for a moment; one that is in use serves as the wave.
  bool shared = false;
  for (int tries = 0; rc == 0; ++tries) {
    uint32_t other = 0;
    {
      qav::Held mem(qav::Mutex::Mem);
      if (QAVLEN_GetMEMHandle(const_cast<NamePair*>(name), &other) == 0) {
        shared = true;
        if (held) rc = held->LockHandle(other);
        break;
      }
      const uint32_t named = QAVLEN_SetMEMName(nullptr, handle, const_cast<NamePair*>(name));
      if (named == 0) {
        if (held) rc = held->LockHandle(handle);
        break;
      }
      if (named != QAVLEN_ERR_MEM_NAME_TAKEN || tries >= 2000) rc = named;
    }
    if (rc == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (writing) QAVLEN_UnlockMEMBuffer(nullptr, handle, 1);
  if (rc != 0 || shared) QAVLEN_FreeMEMBuffer(nullptr, handle);
  return rc;
}

// Loads the named wave, finds it loaded, or waits for the thread that is loading it; with
// `held`, locks it shared, loading it anew when another thread freed it meanwhile.
uint32_t LoadWave(const NamePair* name, uint16_t space, const PurgeSpec* spec, LockedWave* held) {
  LoadTable& t = Loads();
  const std::string key = StoredName(name);
  std::unique_lock<std::mutex> g(t.lock);
  for (;;) {
    {
      qav::Held mem(qav::Mutex::Mem);
      uint32_t existing = 0;
      if (QAVLEN_GetMEMHandle(const_cast<NamePair*>(name), &existing) == 0) {
        if (!held) return 0;
        const uint32_t rc = held->LockHandle(existing);
        if (rc != QAVLEN_ERR_MEM_NOT_FOUND) return rc;
      }
    }
    auto it = t.pending.find(key);
    if (it == t.pending.end()) break;
    // Another thread is loading this wave: its result is ours too.
    std::shared_ptr<PendingLoad> other = it->second;
    t.finished.wait(g, [&] { return other->done; });
    if (other->rc != 0) return other->rc;
  }
  auto mine = std::make_shared<PendingLoad>();
  t.pending[key] = mine;
  g.unlock();
  const uint32_t rc = LoadWhole(name, space, spec, held);
  g.lock();
  mine->done = true;
  mine->rc = rc;
  t.pending.erase(key);
  t.finished.notify_all();
  return rc;
}

}  // namespace

extern "C" {

// A wave is never seen half loaded: it is published under its name only when it is whole (the
// buffer was findable by name, and readable under a shared lock, before its header and samples
// were written), and a second load of the same name waits for the first and shares its result
// (it answered 0 while the first still wrote).
QAVLEN_Result QAVLEN_LoadDOWave(const NamePair* name, uint16_t space, const PurgeSpec* spec) {
  if (!name) return 101;
  return LoadWave(name, space, spec, nullptr);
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
  // Loaded and locked in one step: a wave that another thread's load-and-play frees between
  // the two is loaded again rather than failing.
  LockedWave wave;
  uint32_t rc = LoadWave(name, 3, nullptr, &wave);
  if (rc != 0) {
    if (rc == 606) QAVLEN_FreeMEMBuffer(const_cast<NamePair*>(name), 0);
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
