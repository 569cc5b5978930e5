// Music and narration on the null sink: the screens' music, narrations holding the music, the
// in-flight title, pause and the stop paths.
#include <set>
#include <string>

#include "sound/music.h"
#include "sound/sound_fixture.h"
#include "world/callnotes.h"

namespace soundtest {
namespace {

class Music : public SoundTest {
 protected:
  void SetUp() override {
    MusicState = MusicStateRecord{};
    SoundTest::SetUp();
    ASSERT_EQ(started_, 1);
    ASSERT_EQ(SoundState.simMusicReady, 1u);
  }
  static uint16_t Status(uint16_t voice) {
    uint16_t s = 0;
    QAVLEN_GetDOVoiceStatus(voice, &s);
    return s;
  }
  static bool Playing(uint16_t voice) { return Status(voice) == 3; }
  static int Count(const std::string& line) {
    int n = 0;
    for (const std::string& c : CallNotes()) n += c == line;
    return n;
  }
  // Plays on in steps of 100 ms until the condition holds (the streams are fed on the library's
  // own thread), at most `ms`.
  template <class F>
  bool PlayUntil(F done, uint32_t ms) {
    for (uint32_t t = 0; t < ms && !done(); t += 100) PlayOn(100);
    return done();
  }
  // One frame of the flight with the half-second pulse set or not.
  void FlightFrame(bool pulse) {
    TickTimers.ticks[5] = pulse ? 1 : 0;
    MusicInFlightTick();
    TickTimers.ticks[5] = 0;
  }
};

TEST_F(Music, AScreenShownTwiceStartsItsMusicOnceInAShuffledOrder) {
  MusicPlayForScreen(5);
  ASSERT_EQ(MusicState.musicOpen, 1u);
  const uint16_t voice = MusicState.currentVoice;
  EXPECT_TRUE(Playing(voice));
  EXPECT_EQ(MusicState.currentKind, 0);
  EXPECT_EQ(MusicState.inFlight, 0u);
  ASSERT_EQ(MusicState.playlistCount, 5);
  std::set<std::string> titles(MusicState.playlist, MusicState.playlist + 5);
  std::set<std::string> row(MusicSets[0].rows[0], MusicSets[0].rows[0] + 5);
  EXPECT_EQ(titles, row);
  MusicPlayForScreen(5);
  EXPECT_EQ(MusicState.currentVoice, voice);
  EXPECT_TRUE(Playing(voice));
  MusicPlayForScreen(0);  // silence: the music goes on
  EXPECT_TRUE(Playing(voice));
}

TEST_F(Music, ANarrationHoldsTheMusicWhichResumesAtItsEnd) {
  MusicPlayForScreen(5);
  const uint16_t music = MusicState.currentVoice;
  PlayOn(200);
  MusicPlayForScreen(8);
  ASSERT_EQ(MusicState.narrationOpen, 1u);
  EXPECT_TRUE(Playing(MusicState.narrationVoice));
  EXPECT_FALSE(Playing(music));
  EXPECT_TRUE(PlayUntil([] { return MusicState.narrationOpen == 0; }, 4000));  // one second long
  EXPECT_TRUE(Playing(music));
  EXPECT_EQ(MusicState.currentVoice, music);
}

TEST_F(Music, SameKindModeAndRowKeepsTheTitleAndEndsTheNarration) {
  MusicPlayForScreen(4);
  const uint16_t music = MusicState.currentVoice;
  MusicPlayForScreen(9);
  ASSERT_EQ(MusicState.narrationOpen, 1u);
  MusicPlayForScreen(6);  // kind 2 again
  EXPECT_EQ(MusicState.narrationOpen, 0u);
  EXPECT_EQ(MusicState.currentVoice, music);
  EXPECT_TRUE(Playing(music));
}

TEST_F(Music, ANarrationWithNoMusicStillClearsItsFlagAtItsEnd) {
  MusicPlayForScreen(12);
  ASSERT_EQ(MusicState.narrationOpen, 1u);
  EXPECT_EQ(MusicState.musicOpen, 0u);
  EXPECT_TRUE(PlayUntil([] { return MusicState.narrationOpen == 0; }, 4000));
}

TEST_F(Music, NarrationVolumeZeroStartsNoMusicButClosesTheNarration) {
  MusicPlayForScreen(8);
  ASSERT_EQ(MusicState.narrationOpen, 1u);
  SoundState.narrationVolume = 0;
  MusicPlayForScreen(5);
  EXPECT_EQ(MusicState.musicOpen, 0u);
  EXPECT_EQ(MusicState.narrationOpen, 0u);
}

TEST_F(Music, TheInFlightTitleStartsOnThePulseAndLoopsWithoutCallback) {
  MusicStateInit();
  AdvanceMs(5000);
  FlightFrame(false);
  EXPECT_EQ(MusicState.musicOpen, 0u);
  FlightFrame(true);
  ASSERT_EQ(MusicState.musicOpen, 1u);
  EXPECT_EQ(MusicState.inFlight, 1u);
  EXPECT_EQ(MusicState.currentKind, 3);
  EXPECT_EQ(MusicState.currentRow, 1);
  EXPECT_EQ(MusicState.playlistCount, 1);
  EXPECT_EQ(MusicState.musicRequest.user, 1u);
  const uint16_t voice = MusicState.currentVoice;
  const uint32_t started = MusicState.lastInFlightStart;
  AdvanceMs(5000);
  FlightFrame(true);  // row 1 playing: left alone
  EXPECT_EQ(MusicState.lastInFlightStart, started);
  PlayOn(4500);  // the title is two seconds long: it loops
  EXPECT_EQ(MusicState.currentVoice, voice);
  EXPECT_TRUE(Playing(voice));
  // Front-end music takes its place; the next pulse four seconds on brings the title back.
  MusicPlayForScreen(2);
  EXPECT_EQ(MusicState.currentKind, 1);
  AdvanceMs(4000);
  FlightFrame(true);
  EXPECT_EQ(MusicState.currentKind, 3);
}

TEST_F(Music, APausedPlaylistOpensItsNextTitleSilentUntilResumed) {
  MusicPlayForScreen(5);
  const uint16_t first = MusicState.currentVoice;
  MusicPause();
  EXPECT_FALSE(Playing(first));
  PlayOn(3000);  // held: the title does not end
  EXPECT_EQ(MusicState.currentVoice, first);
  MusicStreamEnded(first, 1);  // the title ends just as it is held
  EXPECT_EQ(MusicState.playlistIndex, 1);
  const uint16_t next = MusicState.currentVoice;
  EXPECT_NE(next, first);
  EXPECT_FALSE(Playing(next));
  MusicResume();
  EXPECT_TRUE(Playing(next));
  MusicStreamEnded(first, 1);  // not the music's voice: ignored
  EXPECT_EQ(MusicState.playlistIndex, 1);
}

TEST_F(Music, AFrontEndPlaylistMovesToItsNextTitleAtTheEnd) {
  MusicPlayForScreen(5);
  const uint16_t first = MusicState.currentVoice;
  EXPECT_TRUE(PlayUntil([] { return MusicState.playlistIndex == 1; }, 6000));  // titles last two seconds
  EXPECT_EQ(MusicState.playlistIndex, 1);
  EXPECT_NE(MusicState.currentVoice, first);
  EXPECT_TRUE(Playing(MusicState.currentVoice));
}

TEST_F(Music, NewMusicClosesAnOldStreamThatIsNotPlaying) {
  MusicPlayForScreen(5);
  const uint16_t old = MusicState.currentVoice;
  MusicPause();
  AdvanceMs(5000);
  FlightFrame(true);
  ASSERT_EQ(MusicState.musicOpen, 1u);
  EXPECT_NE(MusicState.currentVoice, old);
  EXPECT_EQ(Status(old), 0);  // released, not left held for ever
  EXPECT_TRUE(Playing(MusicState.currentVoice));
}

TEST_F(Music, TheOptionsScreenPlaysTheInFlightTitleAndLaterOnlyChangesVolumes) {
  MusicOptionsChanged();
  ASSERT_EQ(MusicState.musicOpen, 1u);
  EXPECT_EQ(MusicState.currentKind, 3);
  EXPECT_EQ(MusicState.currentMode, 1);
  EXPECT_EQ(MusicState.currentRow, 2);
  const uint16_t voice = MusicState.currentVoice;
  MusicOptionsChanged();
  EXPECT_EQ(MusicState.currentVoice, voice);
}

TEST_F(Music, StopAllClosesBothStreamsAndAClosedSoundNotesTheCalls) {
  MusicPlayForScreen(5);
  MusicPlayForScreen(8);
  MusicStopAll();
  EXPECT_EQ(MusicState.musicOpen, 0u);
  EXPECT_EQ(MusicState.narrationOpen, 0u);
  SoundShutdown();
  CallNotes().clear();
  MusicStopAll();
  MusicPause();
  EXPECT_EQ(Count("MusicStopAll"), 1);
  EXPECT_EQ(Count("MusicPause"), 1);
  MusicStart(0, 0, 0, 127, 0);  // closed: nothing
  EXPECT_EQ(MusicState.musicOpen, 0u);
}

}  // namespace
}  // namespace soundtest
