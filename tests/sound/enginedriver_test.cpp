// The driver of the player's engine and wind networks, as the ENGINE effect's behaviour.
#include <cmath>
#include <limits>

#include "sound/engine/enginenets.h"
#include "sound/enginesound.h"
#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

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

class EngineDriverTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(started_, 1);
    ConfigValues.complexEngineSound = 1;
  }
  void TearDown() override {
    EngineSoundReleaseAll();
    SoundTest::TearDown();
  }
  std::unique_ptr<Aircraft> Plane(uint32_t type, int engines) {
    auto a = Make<Aircraft>(0x1000, type);
    a->engineCount = static_cast<uint8_t>(engines);
    for (int i = 0; i < engines; i++) a->engines[i].rpm = 2000;
    PlayerAircraft = a.get();
    return a;
  }
  static int32_t VolumeOf(uint32_t network, bool wind = false) {
    uint16_t voice = 0xFFFF;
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

TEST_F(EngineDriverTest, ATwinGetsTwoNetworksOnOppositeSidesAndStopDestroysAll) {
  auto plane = Plane(0x1001, 2);
  ViewMain.mode = 2;  // a cockpit view
  HeadYaw = 0.5f;
  SfxPlayRequest request;
  EXPECT_EQ(EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request), 1u);
  ASSERT_NE(EngineDriver.engine1, 0u);
  ASSERT_NE(EngineDriver.engine2, 0u);
  ASSERT_NE(EngineDriver.wind, 0u);
  EXPECT_EQ(EngineSoundCallback(kSfxEventFrame, Row(), plane.get(), nullptr), 1u);
  EXPECT_NE(PanOf(EngineDriver.engine2), 0);
  EXPECT_EQ(PanOf(EngineDriver.engine1), -PanOf(EngineDriver.engine2));
  EXPECT_NE(VolumeOf(EngineDriver.engine1), VolumeOf(EngineDriver.engine2));  // g and g / q
  EXPECT_EQ(EngineSoundCallback(kSfxEventStop, Row(), plane.get(), nullptr), 0u);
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
  EXPECT_GT(VolumeOf(EngineDriver.engine1), -10000);
  SoundState.effectsPaused = 1;
  EngineSoundCallback(kSfxEventFrame, Row(), plane.get(), nullptr);
  SoundState.effectsPaused = 0;
  EXPECT_EQ(VolumeOf(EngineDriver.engine1), MIDIVolToMIXVol(0));
  EXPECT_EQ(VolumeOf(EngineDriver.wind, true), MIDIVolToMIXVol(0));
  EXPECT_EQ(PanOf(EngineDriver.engine1), 0);
}

TEST_F(EngineDriverTest, FarOutsideTheEngineIsSilentAndAFailedBuildIsReleasedBeforeTheNext) {
  auto plane = Plane(0x1000, 1);
  ViewMain.mode = 1;
  ViewMain.eye[0] = 2000;
  SfxPlayRequest request;
  EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request);
  EngineSoundCallback(kSfxEventFrame, Row(), plane.get(), nullptr);
  EXPECT_EQ(VolumeOf(EngineDriver.engine1), MIDIVolToMIXVol(0));
  // Engine network 1 lost: the next start builds again and the old wind is not left behind.
  const uint32_t wind = EngineDriver.wind;
  EngineSoundDestroy(EngineDriver.engine1);
  EngineDriver.engine1 = 0;
  EngineSoundCallback(kSfxEventStart, Row(), plane.get(), &request);
  EXPECT_NE(EngineDriver.engine1, 0u);
  uint16_t voice = 0;
  EXPECT_NE(QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, &voice, wind, kWindDriver), 0u) << "the old wind network is gone";
}

}  // namespace
}  // namespace soundtest
