// The play loop: reading ahead, decoding and presenting frames, pacing them by the sound
// clock; the full-screen player and its draw callback.
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/config.h"
#include "frontend/display.h"
#include "movie/stream.h"
#include "platform/ddraw.h"
#include "sound/sound.h"
#include "views/input.h"

namespace {

// The full-screen player's target, where its draw callback finds it.
struct FullScreenState {
  dd::Surface* target = nullptr;
};
FullScreenState FullScreen;

constexpr int kPaceRounds = 102;
constexpr int kPaceSleepMs = 3;
constexpr int kPaceLeadFrames = 5;

void Yield() { std::this_thread::yield(); }

}  // namespace

void MovieStreamClose(MovieRecord* r) {
  MovieStream* s = r->stream;
  if (!s) return;
  r->playTime = s->endTick - s->startTick;
  if (s->file && !(r->flags & kMovieCallerFile)) std::fclose(s->file);
  s->file = nullptr;
  for (uint8_t** ring : {&s->videoRing, &s->audioRing, &s->chunkBuffer})
    if (*ring) PoolFree(*ring), *ring = nullptr;
  for (auto& e : s->video) e = MovieVideoEntry{};
  if (r->audioPresent)
    for (auto& e : s->audio) e = MovieAudioEntry{};
  SoundStreamRelease(s);
  VideoReleaseSurfaces(s);
  r->state.exchange(kMovieClosed);
  r->stream = nullptr;
  MovieStreamFree(s);
}

int MoviePlay(const char* file, WindowHandle window, MovieRecord* r) {
  MovieStream* s = MovieStreamNew(r);
  if (!s) return 0;
  r->window = window;
  r->frames[0] = r->frames[1] = nullptr;
  r->framesShown = 0;
  if (MovieStreamOpen(file, s) != 0) {
    MovieStreamFree(s);
    return 0;
  }
  r->stream = s;
  SoundStreamSetup(s);
  bool soundOnly = r->audioClock && s->videoQueued == 0;
  if (!soundOnly) VideoSetupSurface(s);
  r->state.exchange(kMovieOpened);
  // Our thread layer offers one step below normal: a priority below 0 asks for it.
  if ((r->flags & kMoviePriority) == kMoviePriority && r->priority < 0) ThreadLowerPriority();

  if (SoundStreamStart(s) == 0) {
    r->lag = 0;
    s->startTick = PlatformTickCount();
    r->state.exchange(kMovieStarted);
    for (;;) {
      int32_t old = r->state.exchange(kMovieRunning);
      if (old != kMovieStarted && old != kMovieRunning) break;
      Yield();
      MovieReadAhead(s);
      if (r->audioPresent && !s->sound.bufferReady.load()) {
        SoundBufferCreate(s);
        s->sound.clock.store(0);
      }
      MovieVideoEntry& e = s->video[s->videoRead % kMovieQueueSize];
      if (e.kind) {
        if (r->lag < 2) {
          // A frame that could not be decoded is not shown.
          if (VideoDecodeFrame(s, e)) VideoPresentFrame(s);
        } else if (e.kind == 1 || e.kind == 2) {
          VideoDecodeFrame(s, e);
        }
        if ((r->flags & kMovieDrawCallback) && r->drawCallback && r->drawCallback()) break;
        e = MovieVideoEntry{};
        s->videoRead.fetch_add(1);
        s->videoQueued.fetch_sub(1);
        VideoSwapFrames(s);
      }
      r->framesShown.fetch_add(1);
      if (s->videoQueued == 0 && (!r->audioPresent || s->audioQueued.load() == 0)) break;
      if (r->audioPresent) {
        int32_t target = s->sound.clock.load() - kPaceLeadFrames;
        for (int round = 0; r->framesShown.load() - target >= 1 && round < kPaceRounds; ++round) {
          Yield();
          std::this_thread::sleep_for(std::chrono::milliseconds(kPaceSleepMs));
          target = s->sound.clock.load() - kPaceLeadFrames;
        }
        r->lag = std::max(0, target - r->framesShown.load());
      }
    }
  }
  s->endTick = PlatformTickCount();
  SoundStreamStop(s);
  SoundBufferRelease(s);
  r->state.exchange(kMovieFinished);
  MovieStreamClose(r);
  return 0;
}

void MoviePlayFullScreen(const char* file, WindowHandle window, dd::Surface* target) {
  // Once the program is asked to close, no further movie starts (the shell plays its intro
  // movies one after the other).
  if (ConfigValues.moviesOff || GameCloseAsked()) return;
  SoundShutdown();
  MovieRecord record;
  record.draw = ShellDisplay.draw;
  record.target = target;
  FullScreen.target = target;
  record.drawCallback = MovieDrawFrame;
  record.flags = kMovieFullScreenFlags;
  MoviePlay(file, window, &record);
  FullScreen.target = nullptr;
  // Stopped by the close request, the sound stays down: the shutdown that follows would only
  // close it again.
  if (!GameCloseAsked()) SoundStartup(window);
}

int MovieDrawFrame() {
  SimInputFrame();
  // Mended: only Esc, Enter and Space stopped a movie, so closing the window, Ctrl-C or
  // SIGTERM waited for its end; the close request stops it as it ends every other loop.
  if (GameCloseAsked()) return 1;
  if (KeyState[1] || KeyState[28] || KeyState[57]) return 1;
  if (FullScreen.target && ShellDisplay.backBuffer && ShellDisplay.primary) {
    const int32_t from[4] = {0, 0, 320, 240}, to[4] = {75, 65, 725, 535};
    ShellDisplay.backBuffer->Blt(to, FullScreen.target, from, dd::kBltWait, 0);
    // Waits while the device is still drawing (a bounded number of tries).
    for (int i = 0; i < 100 && ShellDisplay.primary->Flip(nullptr, 0) == dd::kErrWasStillDrawing; ++i) Yield();
  }
  return 0;
}
