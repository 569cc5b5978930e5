// Placement of voices: volume from distance and direction, pan, range, pause.
#include <cmath>

#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

constexpr float kHalfPi = 1.5707963f;

TEST_F(SoundTest, PlacementOfSources) {
  auto own = Make<Aircraft>(kClassAircraft, 0x1000);
  own->engineCount = 1;
  struct Case {
    const char* what;
    int id;
    bool ownAircraft;   // the source is the player's aircraft (else at `at`)
    int engines;        // of the player's aircraft
    int mode;           // view mode
    float heading;      // the listener's
    float at[3];        // the source's position (the listener at the origin)
    int placed, midiVolume, midiPan;  // -1: not checked
  };
  const float r = 200.0f;  // FIRE's range
  const Case cases[] = {
      {"own aircraft, cockpit", kSfxFire, true, 1, 2, 1.0f, {900, 0, 0}, 1, 127, 64},
      {"ahead", kSfxFire, false, 1, 1, 0, {0, 0, 1}, 1, 126, 64},
      {"behind at 70 percent", kSfxFire, false, 1, 1, 0, {0, 0, -1}, 1, 88, 64},
      {"right side", kSfxFire, false, 1, 1, 0, {1, 0, 0}, 1, 126, 117},
      {"left side", kSfxFire, false, 1, 1, 0, {-1, 0, 0}, 1, 126, 10},
      {"twin engine loop in the cockpit", kSfxEngineLoop, true, 2, 2, 0, {0, 0, 0}, 1, 127, 10},
      {"half range, half volume", kSfxFire, false, 1, 1, 0, {0, 0, r / 2}, 1, 63, 64},
      {"heading 90, source ahead", kSfxFire, false, 1, 1, kHalfPi, {1, 0, 0}, 1, 126, 64},
      {"heading 90, source north is to the left", kSfxFire, false, 1, 1, kHalfPi, {0, 0, 1}, 1, 126, 10},
      {"fire out of range goes on silent", kSfxFire, false, 1, 1, 0, {0, 0, r + 1}, 1, 0, -1},
      {"engine loop out of range", kSfxEngineLoop, false, 1, 1, 0, {0, 0, 1001}, 0, -1, -1},
      {"one-shot out of range", kSfxExplosionSm, false, 1, 1, 0, {0, 0, 2001}, 0, -1, -1},
  };
  SfxEffects[kSfxEngineLoop].maxDistance2 = 1000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    own->engineCount = static_cast<uint8_t>(c.engines);
    PlayerAircraft = own.get();
    ViewMain.mode = c.mode;
    ViewMain.angles[0] = c.heading;
    DoVoiceSpec voiceSpec;
    int placed = SfxCompute3D(&SfxEffects[c.id], c.ownAircraft ? own.get() : nullptr, &ViewMain, &voiceSpec,
                              c.ownAircraft ? nullptr : c.at);
    EXPECT_EQ(placed, c.placed);
    if (!placed) continue;
    if (c.midiVolume >= 0) EXPECT_NEAR(MIXVolToMIDIVol(voiceSpec.volume), c.midiVolume, 1);
    if (c.midiPan >= 0) EXPECT_EQ(MIXPanToMIDIPan(voiceSpec.pan), c.midiPan);
    EXPECT_STREQ(voiceSpec.group, "QAVLEN_NOGROUP");
    EXPECT_EQ(voiceSpec.instanceLimit, 100);
  }
}

// An aircraft's engine loop, placed at the range its loop pick gives: one passing 40 m away
// stands well above one 250 m away (by 17 dB; over a range of 1000 m it was 2 dB), and one
// 500 m away is out of range.
TEST_F(SoundTest, AnAircraftEngineNearStandsOutFromOneFar) {
  ViewMain.mode = 1;
  for (int i = 0; i < 3; i++) ViewMain.angles[i] = ViewMain.eye[i] = 0;
  auto volumeAt = [&](float metres, int* placed) {
    auto bomber = Make<Aircraft>(kClassAircraft, 0x100a, 0, 0, metres);
    bomber->engineCount = 1;
    SfxLoopPick pick;
    SfxLoopWavePick(bomber.get(), ViewMain.mode, &pick);
    SoundEffect row = SfxEffects[kSfxEngineLoop];
    row.maxDistance2 = pick.range2;
    DoVoiceSpec voiceSpec;
    *placed = SfxCompute3D(&row, bomber.get(), &ViewMain, &voiceSpec, nullptr);
    return voiceSpec.volume;
  };
  int placed = 0;
  const int32_t near = volumeAt(40, &placed);
  ASSERT_EQ(placed, 1);
  const int32_t far = volumeAt(250, &placed);
  ASSERT_EQ(placed, 1);
  EXPECT_GE(near - far, 1200) << near << " against " << far << " hundredths of a decibel";
  EXPECT_GE(near, -300);
  volumeAt(500, &placed);
  EXPECT_EQ(placed, 0);
}

TEST_F(SoundTest, AngleToPanScalesTheGainOfSourcesBehind) {
  int32_t pan = 0;
  float gain = 1;
  EXPECT_NEAR(SfxAngleToPan(3.14159f, &pan, &gain), 0.7f, 1e-4f);  // straight behind
  EXPECT_NEAR(gain, 0.7f, 1e-4f);
  gain = 1;
  EXPECT_NEAR(SfxAngleToPan(6.28318f, &pan, &gain), 1 / 0.7f, 1e-3f);  // ahead
  EXPECT_EQ(gain, 1.0f);
  EXPECT_EQ(MIXPanToMIDIPan(pan), 64);
}

TEST_F(SoundTest, PauseSilencesEveryVoiceAndResumeRestoresIt) {
  ASSERT_EQ(SfxPlayEffect(kSfxKeypress, nullptr, 0), 1);
  uint16_t voice = SlotOf(kSfxKeypress, nullptr)->voice;
  int32_t volume = 0;
  SoundPause();
  EXPECT_EQ(QAVLEN_GetMIXVoiceVolume(voice, &volume), 0u);
  EXPECT_EQ(volume, -10000);
  SoundResume();
  EXPECT_EQ(QAVLEN_GetMIXVoiceVolume(voice, &volume), 0u);
  EXPECT_EQ(volume, MIDIVolToMIXVol(127));
  // A lower effect volume reaches the playing voice.
  ConfigValues.simEffectVolume = 64;
  SoundApplyVolumes();
  EXPECT_EQ(QAVLEN_GetMIXVoiceVolume(voice, &volume), 0u);
  EXPECT_EQ(volume, MIDIVolToMIXVol(64));
}

TEST_F(SoundTest, AFireOutOfRangeKeepsPlayingSilentAndComesBack) {
  auto burning = Make<Structure>(kClassStructure, 0x2001, 0, 0, 100);
  static_cast<Structure*>(burning.get())->damagePercent = 90;
  ASSERT_EQ(SfxPlayEffect(kSfxFire, burning.get(), 1), 1);
  uint16_t voice = SlotOf(kSfxFire, burning.get())->voice;
  burning->position[2] = 300;
  SfxUpdateFrame();
  int32_t volume = 0;
  ASSERT_NE(SlotOf(kSfxFire, burning.get()), nullptr);
  EXPECT_EQ(QAVLEN_GetMIXVoiceVolume(voice, &volume), 0u);
  EXPECT_EQ(volume, -10000);
  burning->position[2] = 100;
  SfxUpdateFrame();  // (a random restart of the loop is placed the same way)
  ASSERT_NE(SlotOf(kSfxFire, burning.get()), nullptr);
  EXPECT_EQ(QAVLEN_GetMIXVoiceVolume(SlotOf(kSfxFire, burning.get())->voice, &volume), 0u);
  EXPECT_GT(volume, -10000);
}

}  // namespace
}  // namespace soundtest
