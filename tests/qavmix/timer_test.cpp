// The service thread's pass on a held clock: fade steps, ends of play with their callbacks,
// keep-open voices, the zero-length fades; the thread's open and close; virtual timers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "qavlen/timer/tmservice.h"
#include "session.h"

namespace {

using qavmix::Pcm;
using qavmix::Request;
using qavmix::Session;

std::atomic<int> ends{0};
std::atomic<int> lastEnded{-1};
void OnEnd(uint32_t voice, uint32_t) {
  lastEnded = static_cast<int>(voice);
  ++ends;
}

// A voice with a wave of `frames` 16-bit mono frames, started.
uint16_t PlayingVoice(uint32_t frames, bool loop, uint32_t keepOpen = 0) {
  const WaveFormat f = Pcm(1, 22050, 16);
  DoVoiceSpec spec = Request(QAVLEN_NOGROUP, 1);
  spec.keepOpen = keepOpen;
  EXPECT_EQ(QAVLEN_OpenDOVoice(nullptr, &spec, &f, frames * 2), 0u);
  std::vector<uint8_t> wave(frames * 2, 0x20);
  uint32_t written = 0;
  EXPECT_EQ(QAVLEN_FillMIXBuffer(spec.voice, wave.data(), frames * 2, &written), 0u);
  EXPECT_EQ(QAVLEN_SetMIXCallback(spec.voice, OnEnd, 0), 0u);
  EXPECT_EQ(QAVLEN_StartDOVoice(spec.voice, loop ? 1 : 0), 0u);
  return spec.voice;
}

int32_t Volume(uint16_t v) {
  int32_t volume = 1;
  QAVLEN_GetMIXVoiceVolume(v, &volume);
  return volume;
}

DoVoiceRecord* Record(uint16_t voice) {
  DoVoiceRecord* r = nullptr;
  EXPECT_EQ(QAVLEN_GetDOStruct(voice, &r), 0u);
  return r;
}

TEST(Fades, FadeOutStepsOverTheClock) {
  Session s;
  const uint16_t v = PlayingVoice(1000, true);
  ends = 0;
  ASSERT_EQ(QAVLEN_FadeOutDOVoice(v, 1000), 0u);
  EXPECT_NEAR(Record(v)->fadeOutStep, 7.874f, 0.001f);
  DoServiceVoices(17);
  EXPECT_NEAR(Record(v)->fadeOutLevel, 124.84f, 0.01f);
  EXPECT_EQ(Volume(v), -121);
  EXPECT_EQ(Record(v)->fadeOutLeft, 983u);
  for (int i = 0; i < 57; ++i) DoServiceVoices(17);
  EXPECT_EQ(ends.load(), 0);
  uint16_t status = 9;
  DoServiceVoices(17);  // 59 x 17 = 1003 ms: the fade ends, the voice is stopped and closed
  EXPECT_EQ(ends.load(), 1);
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(v, &status), 0u);
  EXPECT_EQ(status, 0u);
}

TEST(Fades, FadeInReachesItsTargetExactly) {
  Session s;
  const WaveFormat f = Pcm(1, 22050, 16);
  DoVoiceSpec spec = Request(QAVLEN_NOGROUP, 1);
  spec.volume = -1023;
  ASSERT_EQ(QAVLEN_OpenDOVoice(nullptr, &spec, &f, 2000), 0u);
  ASSERT_EQ(QAVLEN_FadeInDOVoice(spec.voice, 1, 1000), 0u);
  EXPECT_FLOAT_EQ(Record(spec.voice)->fadeInStep, 15.625f);
  EXPECT_EQ(Volume(spec.voice), -10000);
  DoServiceVoices(500);
  EXPECT_EQ(Volume(spec.voice), MIDIVolToMIXVol(32));
  DoServiceVoices(500);
  EXPECT_EQ(Volume(spec.voice), -1023);
  EXPECT_EQ(Record(spec.voice)->fadeInLeft, 0u);
  uint16_t status = 0;
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(spec.voice, &status), 0u);
  EXPECT_EQ(status, 3u);
}

TEST(Fades, ZeroLengthFadesActAtOnce) {
  Session s;
  const WaveFormat f = Pcm(1, 22050, 16);
  DoVoiceSpec spec = Request(QAVLEN_NOGROUP, 1);
  spec.volume = -500;
  ASSERT_EQ(QAVLEN_OpenDOVoice(nullptr, &spec, &f, 2000), 0u);
  // A fade-in of 0 ms plays at the voice's level at once.
  ASSERT_EQ(QAVLEN_FadeInDOVoice(spec.voice, 1, 0), 0u);
  EXPECT_EQ(Volume(spec.voice), -500);
  // A fade-out of 0 ms silences it at once and ends it on the next pass.
  ends = 0;
  QAVLEN_SetMIXCallback(spec.voice, OnEnd, 0);
  ASSERT_EQ(QAVLEN_FadeOutDOVoice(spec.voice, 0), 0u);
  EXPECT_EQ(Volume(spec.voice), -10000);
  DoServiceVoices(17);
  EXPECT_EQ(ends.load(), 1);
  uint16_t status = 9;
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(spec.voice, &status), 0u);
  EXPECT_EQ(status, 0u);
}

TEST(Fades, RefusedStates) {
  EXPECT_EQ(QAVLEN_FadeOutDOVoice(0, 10), 600u);
  Session s;
  EXPECT_EQ(QAVLEN_FadeOutDOVoice(32, 10), 605u);
  EXPECT_EQ(QAVLEN_FadeOutDOVoice(3, 10), 604u);
  EXPECT_EQ(QAVLEN_FadeInDOVoice(20, 0, 10), 604u);
  const uint16_t v = PlayingVoice(100, true);
  ASSERT_EQ(QAVLEN_StopDOVoice(v), 0u);
  EXPECT_EQ(QAVLEN_FadeOutDOVoice(v, 10), 603u);
}

TEST(EndOfPlay, CallbackThenClose) {
  Session s;
  ends = 0;
  const uint16_t v = PlayingVoice(441, false);
  DoServiceVoices(17);
  EXPECT_EQ(ends.load(), 0);
  s.Play(500);  // 441 frames play out
  DoServiceVoices(17);
  EXPECT_EQ(ends.load(), 1);
  EXPECT_EQ(lastEnded.load(), v);
  uint16_t status = 9;
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(v, &status), 0u);
  EXPECT_EQ(status, 0u);
}

TEST(EndOfPlay, KeepOpenCallsEveryPass) {
  Session s;
  ends = 0;
  const uint16_t v = PlayingVoice(441, false, 1);
  s.Play(500);
  for (int i = 0; i < 3; ++i) DoServiceVoices(17);
  EXPECT_EQ(ends.load(), 3);
  uint16_t status = 0;
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(v, &status), 0u);
  EXPECT_EQ(status, 3u);
  ASSERT_EQ(QAVLEN_StopDOVoice(v), 0u);
  DoServiceVoices(17);
  EXPECT_EQ(ends.load(), 3);
}

// An end callback may close its voice and play another sound: the library holds none of its
// mutexes while it runs.
void ReplayOnEnd(uint32_t voice, uint32_t) {
  ++ends;
  QAVLEN_CloseDOVoice(static_cast<uint16_t>(voice));
  const WaveFormat f = Pcm(1, 22050, 16);
  DoVoiceSpec spec = Request(QAVLEN_NOGROUP, 1);
  QAVLEN_OpenDOVoice(nullptr, &spec, &f, 100);
}

TEST(EndOfPlay, CallbackMayUseTheLibrary) {
  Session s;
  ends = 0;
  const uint16_t v = PlayingVoice(100, false);
  QAVLEN_SetMIXCallback(v, ReplayOnEnd, 0);
  s.Play(200);
  DoServiceVoices(17);
  EXPECT_EQ(ends.load(), 1);
  // The voice that the callback opened (the same number) is left open.
  uint16_t status = 0;
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(v, &status), 0u);
  EXPECT_EQ(status, 1u);
}

// The owner of a voice, on another thread, takes its callback back, closes the voice and
// opens its next sound while the voice's end callback still runs: the next sound gets another
// voice, so the callback, late for the owner, never stands for the new sound.
std::atomic<int> reopened{-1};
void OwnerMovesOnDuringTheEnd(uint32_t voice, uint32_t) {
  ++ends;
  std::thread owner([voice] {
    QAVLEN_SetMIXCallback(static_cast<uint16_t>(voice), nullptr, 0);
    QAVLEN_CloseDOVoice(static_cast<uint16_t>(voice));
    const WaveFormat f = Pcm(1, 22050, 16);
    DoVoiceSpec spec = Request(QAVLEN_NOGROUP, 1);
    if (QAVLEN_OpenDOVoice(nullptr, &spec, &f, 100) == 0) reopened = spec.voice;
  });
  owner.join();
}

TEST(EndOfPlay, AVoiceWhoseCallbackRunsIsNotGivenToAnotherThread) {
  Session s;
  ends = 0;
  reopened = -1;
  const uint16_t v = PlayingVoice(100, false);
  QAVLEN_SetMIXCallback(v, OwnerMovesOnDuringTheEnd, 0);
  s.Play(200);
  DoServiceVoices(17);
  EXPECT_EQ(ends.load(), 1);
  ASSERT_NE(reopened.load(), -1);
  EXPECT_NE(reopened.load(), v);
  // Once the callback has returned the voice is free for anyone.
  const WaveFormat f = Pcm(1, 22050, 16);
  DoVoiceSpec spec = Request(QAVLEN_NOGROUP, 1);
  ASSERT_EQ(QAVLEN_OpenDOVoice(nullptr, &spec, &f, 100), 0u);
  EXPECT_EQ(spec.voice, v);
}

TEST(TimerService, ThreadRunsPassesAndIsJoined) {
  Session s;
  TmSetManualClock(false, 0);
  uint32_t ticker = 1;
  EXPECT_EQ(QAVLEN_CloseTMServices(), 800u);
  ASSERT_EQ(QAVLEN_OpenTMServices(), 0u);
  EXPECT_EQ(QAVLEN_OpenTMServices(), 801u);
  ends = 0;
  PlayingVoice(100, false);
  for (int i = 0; i < 200 && ends.load() == 0; ++i) {
    s.Play(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ends.load(), 1);
  EXPECT_EQ(QAVLEN_GetTMTicker(&ticker), 0u);
  EXPECT_NE(ticker, 0u);
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(QAVLEN_CloseTMServices(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(QAVLEN_GetTMTicker(&ticker), 0u);
}

// While the clock is held by hand, the holder's passes alone move the ticker and the voices:
// the thread, open all the while, runs none; it takes its passes up again once the clock
// follows the system.
TEST(TimerService, ThreadLeavesThePassesToTheClocksHolder) {
  Session s;
  TmServicePass();  // the ticker stands at the held 1000
  ends = 0;
  const uint16_t v = PlayingVoice(1000, true);
  ASSERT_EQ(QAVLEN_FadeOutDOVoice(v, 1000), 0u);
  TmSetManualClock(true, 1500);
  ASSERT_EQ(QAVLEN_OpenTMServices(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));  // several of the thread's periods
  uint32_t ticker = 0;
  EXPECT_EQ(QAVLEN_GetTMTicker(&ticker), 0u);
  EXPECT_EQ(ticker, 1000u);
  EXPECT_EQ(Record(v)->fadeOutLeft, 1000u);
  TmServicePass();
  EXPECT_EQ(QAVLEN_GetTMTicker(&ticker), 0u);
  EXPECT_EQ(ticker, 1500u);
  EXPECT_EQ(Record(v)->fadeOutLeft, 500u);
  TmSetManualClock(false, 0);
  for (int i = 0; i < 200 && ticker == 1500u; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QAVLEN_GetTMTicker(&ticker);
  }
  EXPECT_NE(ticker, 1500u);
  ASSERT_EQ(QAVLEN_CloseTMServices(), 0u);
}

TEST(TimerService, VirtualTimersAnswerWithoutADriver) {
  uint32_t id = 0, value = 0;
  EXPECT_EQ(QAVLEN_StartTMTimer(10, 0, 0, nullptr, 0, &id), 800u);
  EXPECT_EQ(QAVLEN_StopTMTimer(0), 800u);
  EXPECT_EQ(QAVLEN_SetTMRate(0, 5), 800u);
  EXPECT_EQ(QAVLEN_GetTMRate(0, &value), 800u);
  EXPECT_EQ(QAVLEN_SetTMRandom(0, 5), 800u);
  EXPECT_EQ(QAVLEN_GetTMRandom(0, &value), 800u);
  EXPECT_EQ(QAVLEN_SetTMPrivate(8, 5), 800u);
  EXPECT_EQ(QAVLEN_GetTMPrivate(0, &value), 800u);
  QAVLEN_SetPref(501, 1);
  EXPECT_EQ(QAVLEN_OpenTMServices(), 803u);
  QAVLEN_SetPref(501, 0);
}

}  // namespace
