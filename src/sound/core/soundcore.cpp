// Game sound's binding to the audio library: start-up, shut-down, the sound library's name
// pairs, the library's user memory and what is fanned out to effects, radio and music.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/res.h"
#include "sound/effects/sfxeffects.h"
#include "sound/enginesound.h"
#include "sound/music.h"
#include "sound/radio.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "world/callnotes.h"

SoundStateRecord SoundState;

namespace {

SoundVersionFn VersionSource = nullptr;

void ClearFlags() {
  SoundState.open = SoundState.effectsReady = SoundState.shellMusicOn = SoundState.simMusicReady = 0;
  SoundState.radioStarted = 0;
}

uint8_t Volume(int32_t setting) { return static_cast<uint8_t>(setting < 0 ? 0 : (setting > 127 ? 127 : setting)); }

void CopyVolumes() {
  SoundState.effectVolume = Volume(ConfigValues.simEffectVolume);
  SoundState.engineVolume = Volume(ConfigValues.simEngineVolume);
  SoundState.voiceVolume = Volume(ConfigValues.simVoiceVolume);
  SoundState.musicVolume = Volume(ConfigValues.simMusicVolume);
  SoundState.narrationVolume = Volume(ConfigValues.narrationVolume);
}

void ReleasePool() {
  if (!SoundState.soundPool) return;
  MemPoolRelease(SoundState.soundPool);
  SoundState.soundPool = nullptr;
}

}  // namespace

void SoundNoteClosed(const char* format, ...) {
  if (SoundState.open) return;
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CallNote("%s", line);
}

void SoundSetVersionSource(SoundVersionFn source) { VersionSource = source; }

uint32_t SoundMilliseconds() { return static_cast<uint32_t>(TimerGetMilliseconds()); }

void* SoundMemAlloc(uint32_t size) {
  PoolHandle pool = SoundState.soundPool;
  return pool ? PoolAlloc(pool, size, 0) : nullptr;
}

void SoundMemFree(void* block) {
  if (block) PoolFree(block);
}

void SfxLockAcquire(SfxLockGuard* guard, SoundLock* lock) {
  guard->lock = lock;
  if (lock) lock->lock();
}

void SfxLockRelease(SfxLockGuard* guard) {
  if (guard->lock) guard->lock->unlock();
  guard->lock = nullptr;
}

int SoundStartup(WindowHandle) {
  ClearFlags();
  // A pool left by a close that failed stays with the library that may still use it.
  bool poolMade = false;
  if (!SoundState.soundPool && MemReady) {
    SoundState.soundPool = PoolCreate(PoolFlagSerialize);
    poolMade = true;
  }
  static const struct {
    uint16_t id;
    uint32_t value;
  } kPrefs[] = {{102, 4608000}, {101, 716800}, {306, 65536}, {307, 16384}, {308, 10}};
  for (const auto& p : kPrefs)
    if (QAVLEN_SetPref(p.id, p.value) != 0) {
      if (poolMade) ReleasePool();  // the library never saw it
      return 0;
    }
  if (QAVLEN_Open(MainWindow, QAVLEN_SERVICE_ALL) != 0) {
    // What the open started is closed again, so a later start-up finds the services closed.
    if (QAVLEN_Close(QAVLEN_SERVICE_ALL) == 0) ReleasePool();
    return 0;
  }
  // The open clears the memory hooks: they are registered after it, not before.
  if (SoundState.soundPool) QAVLEN_RegMEMUser(SoundMemAlloc, SoundMemFree);
  uint32_t version = VersionSource ? VersionSource() : QAVLEN_GetVersion();
  if (version != kSoundLibraryVersion) ErrorExit("QAVLEN.DLL is an old version.\n");
  SfxInit();
  if (!SoundState.locksMade) {
    SoundState.musicLock = new SoundLock;
    SoundState.effectsLock = new SoundLock;
    SoundState.radioLock = new SoundLock;
    SoundState.locksMade = 1;
  }
  CopyVolumes();
  SoundState.open = SoundState.shellMusicOn = 1;
  MusicApplyVolumes();
  SfxRefreshVolPan();
  return 1;
}

void SoundShutdown() {
  if (!SoundState.open) return;
  MusicStopAll();
  // The engine and wind networks die with the library, which sends their effect no stop: left
  // recorded, the next session would take the dead handles for live ones and stay silent.
  EngineSoundReleaseAll();
  SfxShutdown();
  ClearFlags();
  // The pool is the library's user memory: released only once the library let go of it.
  if (QAVLEN_Close(QAVLEN_SERVICE_ALL) == 0) ReleasePool();
}

void SoundStopAll() {
  SoundNoteClosed("SoundStopAll");
  if (!SoundState.open) return;
  MusicStopAll();
  SfxStopAll();
  RadioStopAll();
}

void SoundApplyVolumes() {
  if (!SoundState.open) return;
  CopyVolumes();
  MusicApplyVolumes();
  SfxRefreshVolPan();
}

void SoundUpdateFrame() {
  SoundNoteClosed("SoundUpdateFrame");
  SfxUpdateFrame();
  RadioUpdate();
  MusicInFlightTick();
}

void SoundPause() {
  SoundNoteClosed("SoundPause");
  SfxPause();
  RadioPause();
  MusicPause();
}

void SoundResume() {
  SoundNoteClosed("SoundResume");
  SfxResume();
  RadioResume();
  MusicResume();
}

int SoundArchiveNamePair(uint32_t, const char* record, NamePair* pair) {
  if (!pair) return 0;
  std::memset(pair, 0, sizeof *pair);
  // A record name that does not fit is refused instead of overrunning the pair.
  if (!record || std::strlen(record) >= sizeof pair->record) return 0;
  std::strcpy(pair->record, record);
  if (!ResCreated()) return 0;
  ResFindCursor cursor;
  std::strcpy(cursor.name, "DEMO.TZK");
  FileNode* node = ResFindNode(&cursor);
  if (!node) return 0;
  char path[512] = {};
  int loose = ResLooseFilePath(node, path, sizeof path);
  // A path that does not fit the pair is refused rather than cut short.
  if (!loose || std::strlen(path) >= sizeof pair->file) return 0;
  std::strcpy(pair->file, path);
  return 1;
}
