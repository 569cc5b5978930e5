// Start-up and shut-down of game sound, the sound library's name pairs and the memory hooks.
#include <cctype>
#include <string>

#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

TEST_F(SoundTest, StartingTwiceMakesTheLocksOnceAndKeepsTheVolumes) {
  ASSERT_EQ(started_, 1);
  EXPECT_EQ(SoundState.open, 1u);
  EXPECT_EQ(SoundState.effectsReady, 1u);
  // The lock pointers are saved before the shut-down so the second start can be shown to reuse the
  // same objects rather than make new ones.
  SoundLock* locks[3] = {SoundState.musicLock, SoundState.effectsLock, SoundState.radioLock};
  // Changed in the configuration while sound is open. The next start copies it into SoundState,
  // which is checked below.
  ConfigValues.simEffectVolume = 90;
  SoundShutdown();
  EXPECT_EQ(SoundState.open, 0u);
  EXPECT_EQ(SfxManager.slots, nullptr);
  SoundShutdown();  // a second shut-down does nothing
  EXPECT_EQ(SfxPlayEffect(kSfxKeypress, nullptr, 0), 0);  // closed: refused
  ASSERT_EQ(SoundStartup(nullptr), 1);  // as after a movie
  EXPECT_EQ(SoundState.musicLock, locks[0]);
  EXPECT_EQ(SoundState.effectsLock, locks[1]);
  EXPECT_EQ(SoundState.radioLock, locks[2]);
  EXPECT_EQ(SoundState.effectVolume, 90);
  EXPECT_GT(SfxManager.slotCount, 0);
  EXPECT_EQ(SfxPlayEffect(kSfxKeypress, nullptr, 0), 1);
}

TEST_F(SoundTest, TheLibrarysUserMemoryLivesInTheSoundPool) {
  ASSERT_NE(SoundState.soundPool, nullptr);
  // Registered after the open (which clears the hooks): the user space is served.
  NamePair name{};
  std::strcpy(name.file, "user-block");
  uint32_t handle = 0;
  // The pool's block count is compared before and after, because the allocation's return code
  // alone would not tell which memory served it.
  size_t before = PoolBlockCount(SoundState.soundPool);
  ASSERT_EQ(QAVLEN_AllocMEMBuffer(&name, QAVLEN_MEM_USER, 64, nullptr, &handle), 0u);
  EXPECT_GT(PoolBlockCount(SoundState.soundPool), before);
  EXPECT_EQ(QAVLEN_FreeMEMBuffer(&name, handle), 0u);
}

TEST_F(SoundTest, NamePairsRefuseWhatDoesNotFit) {
  NamePair pair;
  EXPECT_EQ(SoundArchiveNamePair(0, "FirLoop1.aif", &pair), 1);
  EXPECT_STREQ(pair.record, "FirLoop1.aif");
  std::string file = pair.file;
  // The path's case is not fixed, so it is lowered before the search. The cast to unsigned char
  // matters because tolower is undefined for negative values.
  for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(file.find("demo.tzk"), std::string::npos) << pair.file;
  std::string longName(128, 'a');
  // 127 characters is the longest record name taken and 128 is refused. A refusal also empties
  // both halves of the pair, which still held the FirLoop1.aif result, so a caller can't go on
  // with an old name.
  EXPECT_EQ(SoundArchiveNamePair(0, longName.c_str(), &pair), 0);
  EXPECT_STREQ(pair.file, "");
  EXPECT_STREQ(pair.record, "");
  longName.resize(127);
  EXPECT_EQ(SoundArchiveNamePair(0, longName.c_str(), &pair), 1);
}

TEST_F(SoundTest, AWrongLibraryVersionIsFatal) {
  SoundShutdown();
  // The statement runs in a child process, so the replaced version source and the exit do not
  // reach the other tests. If the start returned, _Exit(3) would give a code other than 255 and
  // the test would fail.
  EXPECT_EXIT(
      {
        SoundSetVersionSource([]() -> uint32_t { return 9601; });
        SoundStartup(nullptr);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(255), "QAVLEN.DLL is an old version");
}

class SoundLibraryAbsent : public SoundTest, public ::testing::WithParamInterface<SoundTest::Library> {
 protected:
  // Replaces the fixture's usual opening with one that has the library in the state given by the
  // parameter.
  void SetUp() override { Open(GetParam()); }
};

// Sound as a whole still opens when the library can't be used; just the parts that depend on it
// stay off. The last two calls have no expectation: they pass by returning normally with nothing
// behind them.
TEST_P(SoundLibraryAbsent, EffectsStayOffAndNothingPlays) {
  EXPECT_EQ(started_, 1);
  EXPECT_EQ(SoundState.open, 1u);
  EXPECT_EQ(SoundState.effectsReady, 0u);
  EXPECT_EQ(SoundState.simMusicReady, 0u);
  NamePair pair;
  EXPECT_EQ(SoundArchiveNamePair(0, "knob01.aif", &pair), 0);
  EXPECT_STREQ(pair.file, "");
  EXPECT_EQ(SfxPlayEffect(kSfxKeypress, nullptr, 0), 0);
  SfxStopAll();
  SoundUpdateFrame();
}

// Runs the test above once for each way the library can be unusable.
INSTANTIATE_TEST_SUITE_P(MissingOrInAnArchive, SoundLibraryAbsent,
                         ::testing::Values(SoundTest::Library::Missing, SoundTest::Library::InArchive));

}  // namespace
}  // namespace soundtest
