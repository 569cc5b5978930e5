// The driver of the player's engine and wind networks, as the ENGINE effect's behaviour.
#include <cmath>
#include <limits>

#include "sound/engine/enginenets.h"
#include "sound/enginesound.h"
#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

// The fraction is scaled to 65535 and cut, so 0.5 becomes 32767 and not 32768. Negative values,
// NaN and infinity all give 0, while a finite value that is too large is held at 65535 with no
// fraction: 70000 ends at the top, infinity at the bottom.
TEST(EngineSoundFixed, ValuesAreHeldToWhatSixteenSixteenCarries) {
  struct Case {
    float v;
    uint32_t fixed;
  } cases[] = {{12.5f, (12u << 16) | 32767u}, {0, 0},   {-3, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::infinity(), 0}, {70000.0f, 65535u << 16}, {1.0f, 1u << 16}};
  for (const Case& c : cases) EXPECT_EQ(EngineSoundToFixed(c.v), c.fixed) << c.v;
  EXPECT_EQ(EngineSoundVariantOf(0x1004), kEngineVariantJet);
  EXPECT_EQ(EngineSoundVariantOf(0x100C), 5u);
  EXPECT_EQ(EngineSoundVariantOf(0x2000), 4u);
}

// The tests call the effect's behaviour directly with start, frame and stop events, and read the
// results back from the EngineDriver handles and from the mixer's voices.
class EngineDriverTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(started_, 1);
    ConfigValues.complexEngineSound = 1;
  }
  std::unique_ptr<Aircraft> Plane(uint32_t type, int engines) {
    auto a = Make<Aircraft>(0x1000, type);
    a->engineCount = static_cast<uint8_t>(engines);
    for (int i = 0; i < engines; i++) a->engines[i].rpm = 2000;
    // The global keeps a bare pointer, so the caller must hold on to the returned aircraft for as
    // long as it drives the networks.
    PlayerAircraft = a.get();
    return a;
  }
  static int32_t VolumeOf(uint32_t network, bool wind = false) {
    uint16_t voice = 0xFFFF;
    // The wind network is asked through its own driver object, as EngineSoundDriverVoice is the
    // lookup for engine networks.
    if (wind) QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, &voice, network, kWindDriver);
    else EngineSoundDriverVoice(network, &voice);
    int32_t v = 1;
    QAVLEN_GetMIXVoiceVolume(voice, &v);
    return v;
  }
  static int32_t PanOf(uint32_t network) {
    uint16_t voice = 0xFFFF;
    EngineSoundDriverVoice(network, &voice);
    int32_t p = 0;
    QAVLEN_GetMIXVoicePan(voice, &p);
    return p;
  }
  SoundEffect* Row() { return &SfxEffects[kSfxEngine]; }
};

// Follows the three handles through a whole life: zero before use, set by the start event,
// controlled by frame events and zeroed again by the stop event, which answers 0 where the others
// answer 1.
TEST_F(EngineDriverTest, ATwinGetsTwoNetworksOnOppositeSidesAndStopDestroysAll) {
  auto plane = Plane(0x1001, 2);
  ViewMain.mode = 2;  // a cockpit view
  // The head is turned before the first frame, so the two engines are heard unequally as well as
  // from opposite sides.
  HeadYaw = 0.5f;
  SfxPlayRequest request;
  EXPECT_EQ(EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request), 1u);
  ASSERT_NE(EngineDriver.engine1, 0u);
  ASSERT_NE(EngineDriver.engine2, 0u);
  ASSERT_NE(EngineDriver.wind, 0u);
  EXPECT_EQ(EngineSoundCallback(kSfxEventFrame, Row(), plane.get(), nullptr), 1u);
  // Checked before the next line because two centred voices would also satisfy "equal and
  // opposite".
  EXPECT_NE(PanOf(EngineDriver.engine2), 0);
  EXPECT_EQ(PanOf(EngineDriver.engine1), -PanOf(EngineDriver.engine2));
  EXPECT_NE(VolumeOf(EngineDriver.engine1), VolumeOf(EngineDriver.engine2));  // g and g / q
  EXPECT_EQ(EngineSoundCallback(kSfxEventStop, Row(), plane.get(), nullptr), 0u);
  // The handles joined by OR are zero only if each of them is zero.
  EXPECT_EQ(EngineDriver.engine1 | EngineDriver.engine2 | EngineDriver.wind, 0u);
}

TEST_F(EngineDriverTest, PausedEffectsSilenceEveryVoiceAndASingleEngineHasOneNetwork) {
  auto plane = Plane(0x1000, 1);
  ViewMain.mode = 2;
  SfxPlayRequest request;
  EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request);
  ASSERT_NE(EngineDriver.engine1, 0u);
  EXPECT_EQ(EngineDriver.engine2, 0u);
  EngineSoundCallback(kSfxEventFrame, Row(), plane.get(), nullptr);
  // Shows that the engine is audible first, so the silence below can be put down to the pause.
  EXPECT_GT(VolumeOf(EngineDriver.engine1), -10000);
  SoundState.effectsPaused = 1;
  EngineSoundCallback(kSfxEventFrame, Row(), plane.get(), nullptr);
  // Reset before the checks: the volumes were already set by the paused frame and stay as they are
  // until the next one.
  SoundState.effectsPaused = 0;
  EXPECT_EQ(VolumeOf(EngineDriver.engine1), MIDIVolToMIXVol(0));
  EXPECT_EQ(VolumeOf(EngineDriver.wind, true), MIDIVolToMIXVol(0));
  EXPECT_EQ(PanOf(EngineDriver.engine1), 0);
}

TEST_F(EngineDriverTest, FarOutsideTheEngineIsSilentAndAFailedBuildIsReleasedBeforeTheNext) {
  auto plane = Plane(0x1000, 1);
  ViewMain.mode = 1;
  // An outside view with the eye 2000 m off along the first axis, while the aircraft stays at its
  // origin.
  ViewMain.eye[0] = 2000;
  SfxPlayRequest request;
  EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request);
  EngineSoundCallback(kSfxEventFrame, Row(), plane.get(), nullptr);
  EXPECT_EQ(VolumeOf(EngineDriver.engine1), MIDIVolToMIXVol(0));
  // Engine network 1 lost: the next start builds again and the old wind is not left behind.
  const uint32_t wind = EngineDriver.wind;
  EngineSoundDestroy(EngineDriver.engine1);
  // A zero engine handle is how the driver sees that a build did not succeed, so the next start
  // event builds again.
  EngineDriver.engine1 = 0;
  EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request);
  EXPECT_NE(EngineDriver.engine1, 0u);
  uint16_t voice = 0;
  EXPECT_NE(QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, &voice, wind, kWindDriver), 0u) << "the old wind network is gone";
}

// The airspeed control is m/s * 2.237 * 1.5, held between 125 and 500: 60 gives 201.3, while 150
// gives 503 and is cut to 500. A stall at rest raises the 125 floor by half, to 187.5. The dive
// control comes on at 300 m/s or when sinking at 150, but not at 150 m/s level.
TEST_F(EngineDriverTest, WindControlsStayInTheirRangesAndTheJetHasNoDive) {
  struct Case {
    const char* what;
    uint32_t type;
    float airspeed, vy, alpha, legs;
    uint8_t flaps;
    float wantAirspeed, wantFlaps, wantDive, wantTurbulence;
    bool sendDive;
  } cases[] = {
      {"at rest, clean", 0x1000, 0, 0, 0, 100, 0, 125, 0, 0, 0, true},
      {"at rest, stalling", 0x1000, 0, 0, 17, 100, 0, 187.5f, 0, 0, 100, true},
      {"cruise", 0x1000, 100, 0, 2, 100, 0, 100 * 2.237f * 1.5f, 0, 0, 0, true},
      {"fast", 0x1000, 300, 0, 0, 100, 0, 500, 0, 100, 100, true},
      {"fast, stalling", 0x1000, 150, 0, 20, 100, 0, 500, 0, 0, 100, true},
      {"gear and flaps down", 0x1003, 60, 0, 0, 0, 40, 201.3f, 61, 0, 0, true},
      {"sinking fast", 0x1005, 0, -150, 0, 100, 0, 125, 0, 100, 0, true},
      {"jet, fast", 0x1004, 300, -150, 0, 100, 0, 500, 0, 100, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plane = Plane(c.type, 1);
    plane->airspeed = c.airspeed;
    // The second velocity component is the vertical one, so -150 is a fast sink even with an
    // airspeed of 0.
    plane->velocity[1] = c.vy;
    plane->gearPosition[0] = plane->gearPosition[1] = c.legs;
    plane->flapSetting = c.flaps;
    const WindControls w = EngineSoundWindControls(*plane, c.alpha);
    EXPECT_NEAR(w.airspeed, c.wantAirspeed, 0.2f);
    EXPECT_GE(w.airspeed, 125.0f);
    EXPECT_LE(w.airspeed, 500.0f);
    EXPECT_NEAR(w.flaps, c.wantFlaps, 0.01f);
    EXPECT_NEAR(w.dive, c.wantDive, 0.01f);
    EXPECT_NEAR(w.turbulence, c.wantTurbulence, 0.01f);
    // The jet's dive value is still worked out, 100 in its row; the flag alone keeps it from being
    // sent to the network.
    EXPECT_EQ(w.sendDive, c.sendDive);
  }
}

// Plays the started networks on with the flight state as it is, frame by frame; the mean
// square of the last `measureMs` milliseconds.
class EngineDriverSound : public EngineDriverTest {
 protected:
  // Each 20 ms step sends a frame event first and then plays, so the output heard belongs to the
  // controls just set. The settling part is played but not measured, which keeps the change from
  // the former state out of the mean. measureMs has to be a multiple of 20 and not zero: 400 gives
  // 20 steps and a divisor of 20.
  double Fly(Aircraft* plane, uint32_t settleMs, uint32_t measureMs) {
    for (uint32_t t = 0; t < settleMs; t += 20) {
      EngineSoundCallback(kSfxEventFrame, Row(), plane, nullptr);
      PlayOn(20);
    }
    double sum = 0;
    for (uint32_t t = 0; t < measureMs; t += 20) {
      EngineSoundCallback(kSfxEventFrame, Row(), plane, nullptr);
      sum += PlayOn(20);
    }
    return sum / (measureMs / 20);
  }
};

TEST_F(EngineDriverSound, AnRpmSweepRaisesTheEngine) {
  auto plane = Plane(0x1000, 1);
  ViewMain.mode = 2;
  SoundState.effectVolume = 0;  // the wind silent
  SfxPlayRequest request;
  plane->engines[0].rpm = 600;
  ASSERT_EQ(EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request), 1u);
  ASSERT_NE(EngineDriver.engine1, 0u);
  double last = 0;
  for (float rpm : {600.0f, 1600.0f, 3000.0f}) {
    plane->engines[0].rpm = rpm;
    const double energy = Fly(plane.get(), 400, 400);
    // In the first round last is 0, so any sound passes; after that each higher rpm must carry at
    // least a fifth more energy than the one before.
    EXPECT_GT(energy, last * 1.2) << rpm;
    last = energy;
  }
}

TEST_F(EngineDriverSound, TheJetsWindHasNoDiveSound) {
  // The same fast flight with the engines silent: only the piston aircraft's wind dives.
  double energy[2] = {};
  for (int i = 0; i < 2; i++) {
    auto plane = Plane(i == 0 ? 0x1003 : 0x1004, 1);
    // At this speed both aircraft reach the 500 limit of the airspeed control (537 * 1.5 is 805),
    // so the dive sound is what can set their energies apart.
    plane->airspeed = 240;  // 537 mph
    ViewMain.mode = 2;
    SoundState.engineVolume = 0;
    SfxPlayRequest request;
    ASSERT_EQ(EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request), 1u);
    ASSERT_NE(EngineDriver.wind, 0u);
    energy[i] = Fly(plane.get(), 300, 400);
    // Stops each round's networks while their aircraft still exists, and lets the next type start
    // with its own.
    EngineSoundCallback(kSfxEventStop, Row(), plane.get(), nullptr);
  }
  // The jet's wind has to be heard at all; otherwise the comparison below would hold against plain
  // silence.
  EXPECT_GT(energy[1], 0);
  EXPECT_GT(energy[0], energy[1] * 1.2) << energy[0] << " " << energy[1];
}

TEST_F(EngineDriverSound, TheNetworksDoNotOutliveTheLibrary) {
  auto plane = Plane(0x1000, 1);
  ViewMain.mode = 2;
  SfxPlayRequest request;
  ASSERT_EQ(EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request), 1u);
  ASSERT_NE(EngineDriver.engine1, 0u);
  // Closed without a stop event: the next session builds its own networks.
  SoundShutdown();
  // Handles kept past the shut-down would name networks of a library session that has ended, and
  // the next start could take them for its own.
  EXPECT_EQ(EngineDriver.engine1 | EngineDriver.engine2 | EngineDriver.wind, 0u);
  ASSERT_EQ(SoundStartup(nullptr), 1);
  ASSERT_EQ(EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request), 1u);
  ASSERT_NE(EngineDriver.engine1, 0u);
  // Measures real output, because a handle that is not zero would not prove that the new network
  // sounds.
  EXPECT_GT(Fly(plane.get(), 200, 200), 0);
}

}  // namespace
}  // namespace soundtest
