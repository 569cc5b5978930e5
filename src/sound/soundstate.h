// The module state of game sound, shared by the effects, the engine sound, the radio and the
// music; the name of a sound of the game's sound library; the library's memory hooks.
#pragma once

#include <cstdint>
#include <mutex>

#include "app/mem.h"
#include "qavlen/qavlen.h"

using SoundLock = std::recursive_mutex;

struct SoundStateRecord {
  uint32_t open = 0;           // every sound operation does nothing while 0
  uint32_t effectsReady = 0;   // the sound library's directory loaded: effects play
  uint32_t shellMusicOn = 0;
  uint32_t simMusicReady = 0;
  uint32_t radioStarted = 0;
  uint32_t effectsPaused = 0;
  uint32_t locksMade = 0;
  // Made once per process, never deleted: reopening the library keeps them.
  SoundLock* musicLock = nullptr;
  SoundLock* effectsLock = nullptr;
  SoundLock* radioLock = nullptr;
  uint8_t effectVolume = 127, engineVolume = 127, voiceVolume = 127, musicVolume = 127, narrationVolume = 127;
  PoolHandle soundPool = nullptr;
};
extern SoundStateRecord SoundState;

constexpr uint32_t kSoundLibraryVersion = 9602;
constexpr const char* kSoundLibraryName = "demo.tzk";

// Fills a name pair with the full path of the sound library file and a record of it: 1 when
// the file is a loose file the resource system knows; 0, with the file name empty, when it is
// missing, an archive member, or its path or the record name does not fit.
int SoundArchiveNamePair(uint32_t ignored, const char* record, NamePair* pair);

// The library's user memory, served from SoundState.soundPool.
void* SoundMemAlloc(uint32_t size);
void SoundMemFree(void* block);

// The version the start-up reads; tests put their own (null: the library's).
using SoundVersionFn = uint32_t (*)();
void SoundSetVersionSource(SoundVersionFn source);

// A scoped hold of one of the sound locks (a null lock holds nothing).
struct SfxLockGuard {
  SoundLock* lock = nullptr;
};
void SfxLockAcquire(SfxLockGuard* guard, SoundLock* lock);
void SfxLockRelease(SfxLockGuard* guard);
class SfxScopedLock {
 public:
  explicit SfxScopedLock(SoundLock* lock) { SfxLockAcquire(&guard_, lock); }
  ~SfxScopedLock() { SfxLockRelease(&guard_); }
  SfxScopedLock(const SfxScopedLock&) = delete;
  SfxScopedLock& operator=(const SfxScopedLock&) = delete;

 private:
  SfxLockGuard guard_;
};

// While game sound is closed its requests do nothing; they are noted in the call notes
// (world/callnotes.h), which the callers' tests read.
void SoundNoteClosed(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sound library's millisecond clock (the game's millisecond timer).
uint32_t SoundMilliseconds();
