// The play loop, the full-screen player and the sound stream, headless: the display layer's
// software surfaces, SDL's dummy sound driver and the null sound sink on a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "app/app.h"
#include "app/config.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/movie_encode.h"
#include "frontend/display.h"
#include "movie/stream.h"
#include "platform/audio.h"
#include "platform/bytes.h"
#include "platform/ddraw.h"
#include "support/tempdir.h"
#include "views/input.h"

namespace {

using namespace std::chrono_literals;

// Movies are written to fresh temporary directories and played back against global state, with the
// results read from surfaces, the movie record and the sound ring. Small guard structs set the
// globals that the player looks at (display surfaces, key table, game-thread flags) and put them
// back on destruction, so the tests don't depend on their order. The MoviePlay tests run the whole
// loop in real time and observe it through a draw callback or the pixels left behind. Most sound
// tests instead call SoundStreamPass by hand, advancing the device clock between passes, which
// makes every byte count exact; the last one starts the real worker thread.
std::string WriteMovie(const datakit::MovieSpec& spec) {
  auto path = testsupport::UniqueTempDir("movie-play") / "m.wve";
  auto bytes = datakit::MakeSampleMovie(spec);
  datakit::WriteFile(path, bytes.data(), bytes.size());
  return path.string();
}

// The front end's display as the shell makes it (800x600 flip chain) and the 320x240 movie
// surface, filled with a marker colour.
struct Screen {
  dd::DrawObject* draw = nullptr;
  dd::Surface *primary = nullptr, *back = nullptr, *target = nullptr;
  Screen() {
    EXPECT_EQ(dd::DisplayCreate(nullptr, &draw), dd::kOk);
    draw->SetCooperativeLevel(nullptr, dd::kCoopExclusive | dd::kCoopFullScreen);
    EXPECT_EQ(draw->SetDisplayMode(800, 600, 16), dd::kOk);
    dd::SurfaceDesc sd;
    // flags names the descriptor fields that are filled in, so a field set without its bit would
    // not count.
    sd.flags = dd::kSdCaps | dd::kSdBackBufferCount;
    sd.backBufferCount = 1;
    sd.caps = dd::kScPrimary | dd::kScFlip | dd::kScComplex;
    EXPECT_EQ(draw->CreateSurface(sd, &primary), dd::kOk);
    EXPECT_EQ(primary->GetAttachedSurface(dd::kScBackBuffer, &back), dd::kOk);
    dd::SurfaceDesc td;
    td.flags = dd::kSdCaps | dd::kSdWidth | dd::kSdHeight;
    td.caps = dd::kScOffscreen | dd::kScSystemMemory;
    td.width = 320, td.height = 240;
    EXPECT_EQ(draw->CreateSurface(td, &target), dd::kOk);
    Fill(0x1234);
    // Published last, once all three objects exist, because MovieDrawFrame takes no arguments and
    // finds its surfaces through this global.
    ShellDisplay = DisplaySurfaces{draw, primary, back};
  }
  // The global is cleared before the releases so that it never points at freed surfaces. The
  // surfaces go before the draw object that created them.
  ~Screen() {
    ShellDisplay = DisplaySurfaces{};
    target->Release();
    back->Release();
    primary->Release();
    draw->Release();
  }
  void Fill(uint32_t colour) { target->Blt(nullptr, nullptr, nullptr, dd::kBltColourFill, colour); }
  // Pixels are 16 bits wide and rows are pitch bytes apart, which may be more than width * 2.
  // At(160, 120) reads the two bytes at 120 * pitch + 320.
  uint16_t At(int x, int y) {
    dd::SurfaceDesc d;
    target->Lock(&d, dd::kLockWait);
    uint16_t v = LeU16(d.memory + size_t(y) * d.pitch + size_t(x) * 2);
    target->Unlock();
    return v;
  }
  // Xor then multiply for each byte makes the value depend on position as well as content. It runs
  // over pitch * height, row padding included, so compare hashes of the same surface only.
  uint64_t Hash() {
    dd::SurfaceDesc d;
    target->Lock(&d, dd::kLockWait);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size_t(d.pitch) * d.height; ++i) h = (h ^ d.memory[i]) * 1099511628211ull;
    target->Unlock();
    return h;
  }
};

// KeyState is global; clearing it at both ends keeps a key held in one test from ending a movie in
// the next.
struct Keys {
  Keys() { std::memset(KeyState, 0, sizeof KeyState); }
  ~Keys() { std::memset(KeyState, 0, sizeof KeyState); }
};

TEST(MoviePlay, MoviesOffPlaysNothing) {
  Screen screen;
  Keys keys;
  std::string file = WriteMovie(datakit::MovieSpec{4, 64, 48, 4, 10, 2, 22050, 15, 80});
  ConfigValues.moviesOff = 1;
  MoviePlayFullScreen(file.c_str(), nullptr, screen.target);
  // The marker colour is still there, so no frame was drawn.
  EXPECT_EQ(screen.At(160, 120), 0x1234);
  ConfigValues.moviesOff = 0;
  MoviePlayFullScreen(file.c_str(), nullptr, screen.target);
  EXPECT_NE(screen.At(160, 120), 0x1234);  // the frame, centred
  // A 64x48 frame centred in 320x240 covers x 128 to 191 and y 96 to 143, so (160, 120) lies
  // inside it and (10, 10) keeps the marker.
  EXPECT_EQ(screen.At(10, 10), 0x1234);
  // MovieDrawFrame showed the movie surface stretched on the back buffer, then flipped.
  dd::SurfaceDesc d;
  ASSERT_EQ(screen.primary->Lock(&d, dd::kLockWait), dd::kOk);
  // (400, 300) is the centre of the 800x600 screen and so shows the centre pixel of the movie
  // surface. (10, 0) reads 0 rather than the marker, so the stretched picture does not reach the
  // top row.
  uint16_t shown = LeU16(d.memory + size_t(300) * d.pitch + 400 * 2), outside = LeU16(d.memory + 10 * 2);
  screen.primary->Unlock();
  EXPECT_EQ(shown, screen.At(160, 120));
  EXPECT_EQ(outside, 0);
}

// The draw callbacks are lambdas without captures, so they reach the test's record and counter
// through globals.
MovieRecord* Playing = nullptr;
int Calls = 0;

// The game thread told to close (the window closed, SIGINT or SIGTERM cleared its run flag).
struct GameThreadClosing {
  // Both assignments hang on the one if, joined by a comma. The current thread becomes the game
  // thread, since the test itself calls the player; with closing false neither global is touched.
  explicit GameThreadClosing(bool closing) {
    if (closing) GameThreadId = ThreadCurrentId(), GameRunning = 0;
  }
  ~GameThreadClosing() { GameThreadId = 0, GameRunning = 0; }
};

// Space held, or the close request, ends the movie after its first frame.
TEST(MoviePlay, SpaceOrACloseRequestEndsAfterTheFirstFrame) {
  for (bool close : {false, true}) {
    Screen screen;
    Keys keys;
    GameThreadClosing closing(close);
    if (!close) KeyState[57] = 1;
    std::string file = WriteMovie(datakit::MovieSpec{3, 64, 48, 6, 0, 1, 22050, 15, 80});
    MovieRecord r;
    r.draw = screen.draw;
    r.target = screen.target;
    r.flags = kMovieFullScreenFlags;
    Calls = 0;
    // The comma operator counts the call first, then passes on the result of MovieDrawFrame.
    r.drawCallback = [] { return ++Calls, MovieDrawFrame(); };
    EXPECT_EQ(MoviePlay(file.c_str(), nullptr, &r), 0);
    EXPECT_EQ(Calls, 1) << (close ? "close request" : "Space");
    // The frame was drawn once but is not counted as shown, because the stop came before the count
    // moved on.
    EXPECT_EQ(r.framesShown, 0);
    EXPECT_EQ(r.state, kMovieClosed);
    EXPECT_EQ(r.stream, nullptr);
    EXPECT_EQ(r.frames[0], nullptr);
  }
}

// Once the program is asked to close no further movie starts (the shell plays its intro movies
// one after the other).
TEST(MoviePlay, NoMovieStartsAfterACloseRequest) {
  Screen screen;
  Keys keys;
  std::string file = WriteMovie(datakit::MovieSpec{3, 64, 48, 6, 0, 1, 22050, 15, 80});
  GameThreadClosing closing(true);
  MoviePlayFullScreen(file.c_str(), nullptr, screen.target);
  EXPECT_EQ(screen.At(160, 120), 0x1234) << "a movie started after the close request";
  // The thread id still names this thread, so the run flag is the one thing changed between the
  // two plays.
  GameRunning = 1;
  MoviePlayFullScreen(file.c_str(), nullptr, screen.target);
  EXPECT_NE(screen.At(160, 120), 0x1234) << "the game thread running, the movie plays";
}

TEST(MoviePlay, LaggingPicturesDropTransformFrames) {
  Screen screen;
  Keys keys;
  // A slow display: every frame takes 150 ms while the sound runs on at 15 frames a second.
  std::string file = WriteMovie(datakit::MovieSpec{3, 64, 48, 10, 0, 1, 22050, 15, 80});
  MovieRecord r;
  r.draw = screen.draw;
  r.target = screen.target;
  r.flags = kMovieFullScreenFlags;
  struct Seen {
    int32_t lag;
    uint64_t hash;
  };
  // Static, so that the lambda can use them without a capture. They outlive the test body, hence
  // the clear before each run.
  static std::vector<Seen> seen;
  static Screen* on;
  seen.clear();
  on = &screen;
  Playing = &r;
  r.drawCallback = [] {
    // The hash is taken before the sleep, so it belongs to the same moment as the lag stored
    // beside it.
    seen.push_back({Playing->lag, on->Hash()});
    std::this_thread::sleep_for(150ms);
    return 0;
  };
  MoviePlay(file.c_str(), nullptr, &r);
  // The callback runs for dropped frames too: ten calls for ten frames, though some find the
  // surface unchanged.
  ASSERT_EQ(seen.size(), 10u);
  int lagging = 0;
  for (size_t i = 1; i < seen.size(); ++i) {
    // At 15 frames a second a frame lasts about 67 ms, so each 150 ms call puts the pictures more
    // than one further frame behind. From a lag of 2 the surface must equal the previous one;
    // below that it must differ.
    if (seen[i].lag >= 2) {
      ++lagging;
      EXPECT_EQ(seen[i].hash, seen[i - 1].hash) << i;  // not decoded, not shown
    } else {
      EXPECT_NE(seen[i].hash, seen[i - 1].hash) << i;
    }
  }
  // Without a single lagging frame the equality branch above would never have been tested.
  EXPECT_GT(lagging, 0);
}

TEST(MoviePlay, EveryKindPlaysToItsEnd) {
  Screen screen;
  Keys keys;
  for (datakit::MovieSpec spec : {datakit::MovieSpec{2, 64, 48, 5, 7, 2, 22050, 15, 80},
                                  datakit::MovieSpec{1, 32, 32, 3, -1, 1, 22050, 15, 80},
                                  datakit::MovieSpec{0, 0, 0, 6, 7, 1, 22050, 15, 80},
                                  datakit::MovieSpec{4, 48, 32, 4, 10, 2, 22050, 15, 80}}) {
    std::string file = WriteMovie(spec);
    MovieRecord r;
    r.draw = screen.draw;
    r.target = screen.target;
    // No callback is set on this record, so the flag that asks for one is taken out.
    r.flags = kMovieFullScreenFlags & ~kMovieDrawCallback;
    auto start = std::chrono::steady_clock::now();
    MoviePlay(file.c_str(), nullptr, &r);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.state, kMovieClosed) << spec.kind;
    if (spec.kind) EXPECT_GE(r.framesShown, spec.frames) << spec.kind;  // a sound-only movie ends with its sound
    // The comparison yields 0 or 1: the sound paces the movie just for kind 0, which has no
    // pictures.
    EXPECT_EQ(r.audioClock, spec.kind == 0) << spec.kind;
    // The longest of these movies has 6 frames, 0.4 s at 15 a second, so the limit leaves room for
    // a slow machine yet catches one that runs on.
    EXPECT_LT(seconds, 3.0) << spec.kind;
    EXPECT_EQ(r.sound, nullptr);  // the device made for the movie is closed with it
  }
}

// A stream with sound, opened on the null sink's manual clock.
struct SoundRig {
  MovieRecord record;
  MovieStream* s = nullptr;
  audio::Device* device = nullptr;
  explicit SoundRig(bool withDevice) {
    std::string file = WriteMovie(datakit::MovieSpec{0, 0, 0, 8, 0, 2, 22050, 15, 80});
    if (withDevice) {
      audio::DeviceDesc desc;
      desc.primary = audio::PcmFormat(2, 22050, 16);
      EXPECT_EQ(audio::DeviceOpen(desc, &device), audio::kOk);
    }
    record.sound = device;
    s = MovieStreamNew(&record);
    // Opening also pre-reads chunks into the queue, so the tests find sound waiting without
    // calling the read-ahead.
    EXPECT_EQ(MovieStreamOpen(file.c_str(), s), 0);
    record.stream = s;
    SoundStreamSetup(s);
    SoundBufferCreate(s);
  }
  // The buffer goes first and the device last, because the buffer belongs to the device.
  // MovieStreamClose finds the stream through the record.
  ~SoundRig() {
    SoundBufferRelease(s);
    MovieStreamClose(&record);
    if (device) audio::DeviceClose(device);
  }
  // A locked range that runs past the ring's end comes back in two parts, the second from the
  // ring's start; p2 is null when it does not wrap. Both are joined in playing order.
  std::vector<uint8_t> Ring(uint32_t at, uint32_t n) {
    void *p1, *p2;
    uint32_t n1, n2;
    audio::Result r = audio::BufferLock(record.buffer, at, n, &p1, &n1, &p2, &n2);
    EXPECT_EQ(r, audio::kOk);
    if (r != audio::kOk) return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
    if (p2) out.insert(out.end(), static_cast<uint8_t*>(p2), static_cast<uint8_t*>(p2) + n2);
    audio::BufferUnlock(record.buffer, p1, n1, p2, n2);
    return out;
  }
};

TEST(MovieSoundStream, CopiesChunksBehindThePlayCursor) {
  SoundRig rig(true);
  MovieStream* s = rig.s;
  ASSERT_FALSE(s->sound.timerMode);
  ASSERT_EQ(s->sound.ringSize, kMovieSoundBufferBytes);
  int32_t queued = s->audioQueued;
  ASSERT_GT(queued, 2);
  const MovieAudioEntry first = s->audio[0];
  // One movie frame of sound: 22050 / 15 = 1470 samples, at 4 bytes for 16-bit stereo, makes 5880
  // bytes.
  ASSERT_EQ(first.size, 1470u * 4);
  // Nothing has played: no room, nothing written.
  SoundStreamPass(s);
  EXPECT_EQ(s->audioQueued, queued);
  // The clock counts sample frames, so 1480 of them free 5920 bytes, just enough for one chunk of
  // 5880.
  audio::DeviceAdvance(rig.device, 1470 + 10);
  SoundStreamPass(s);
  EXPECT_EQ(s->audioQueued, queued - 1);
  EXPECT_EQ(s->sound.writePos, first.size);
  EXPECT_EQ(rig.Ring(0, first.size), std::vector<uint8_t>(first.data, first.data + first.size));
  EXPECT_EQ(s->sound.clock, first.frame);
  // A lost buffer is restored and the next chunk still goes in.
  audio::DeviceLoseBuffers(rig.device);
  SoundStreamPass(s);
  uint32_t status = 0;
  audio::BufferGetStatus(rig.record.buffer, &status);
  EXPECT_TRUE(status & audio::kStatusPlaying);
  EXPECT_FALSE(status & audio::kStatusBufferLost);
  audio::DeviceAdvance(rig.device, 1470 + 10);
  SoundStreamPass(s);
  EXPECT_EQ(s->audioQueued, queued - 2);
  const MovieAudioEntry& second = s->audio[1];
  // After the restore, writing begins again at the ring's start, so the second chunk is found at
  // offset 0 and not behind the first.
  EXPECT_EQ(rig.Ring(0, second.size), std::vector<uint8_t>(second.data, second.data + second.size));
}

TEST(MovieSoundStream, DryQueueWritesSilenceAndTheClockMovesOn) {
  SoundRig rig(true);
  MovieStream* s = rig.s;
  while (s->audioQueued > 0) s->audioRead++, s->audioQueued--;
  audio::DeviceAdvance(rig.device, 500);
  int32_t clock = s->sound.clock;
  SoundStreamPass(s);
  // The clock steps by one movie frame for the pass, although 500 samples are about a third of
  // one.
  EXPECT_EQ(s->sound.clock, clock + 1);
  // 500 sample frames of 4 bytes each were played, and that much silence is written.
  EXPECT_EQ(s->sound.writePos, 2000u);
  EXPECT_EQ(rig.Ring(0, 2000), std::vector<uint8_t>(2000, 0));
}

TEST(MovieSoundStream, AChunkLargerThanTheRingGoesInParts) {
  SoundRig rig(true);
  MovieStream* s = rig.s;
  while (s->audioQueued > 0) s->audioRead++, s->audioQueued--;
  std::vector<uint8_t> big(40000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  // audioRead counts up without wrapping; the remainder gives the slot.
  MovieAudioEntry& e = s->audio[s->audioRead % kMovieQueueSize];
  e = MovieAudioEntry{big.data(), uint32_t(big.size()), 77, 0};
  s->audioQueued = 1;
  // Each pass frees up to 8000 bytes, so 40000 need at least five; the bound of 40 ends the loop
  // if the chunk never finishes.
  for (int pass = 0; pass < 40 && s->audioQueued > 0; ++pass) {
    audio::DeviceAdvance(rig.device, 2000);
    SoundStreamPass(s);
  }
  EXPECT_EQ(s->audioQueued, 0);
  EXPECT_EQ(s->sound.clock, 77);
  // The entry points into big, which is destroyed before rig, so it is emptied before the stream
  // closes.
  e = MovieAudioEntry{};
}

TEST(MovieSoundStream, TimerModeWithoutADevice) {
  SoundRig rig(false);
  MovieStream* s = rig.s;
  ASSERT_TRUE(s->sound.timerMode);
  EXPECT_EQ(s->sound.ringSize, kMovieSoundBufferBytes);
  int32_t queued = s->audioQueued;
  // 882 bytes a pass: a chunk of 5880 bytes goes in on the seventh pass.
  for (int pass = 0; pass < 6; ++pass) SoundStreamPass(s);
  EXPECT_EQ(s->audioQueued, queued);
  SoundStreamPass(s);
  EXPECT_EQ(s->audioQueued, queued - 1);
  // The position counts all bytes of time passed, 6174, and not the 5880 of the chunk taken.
  EXPECT_EQ(s->sound.timerPos, 7u * 882);
}

TEST(MovieSoundStream, StopWaitsForTheWorker) {
  SoundRig rig(false);
  EXPECT_EQ(SoundStreamStop(rig.s), 1);  // no worker yet
  ASSERT_EQ(SoundStreamStart(rig.s), 0);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(SoundStreamStop(rig.s), 0);
  EXPECT_EQ(rig.s->sound.worker, nullptr);
  EXPECT_GT(rig.s->sound.workerTicks, 0);
  int32_t ticks = rig.s->sound.workerTicks;
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(rig.s->sound.workerTicks, ticks);  // joined: it runs no more
}

}  // namespace
