// The colours, lights and paths of the time of day: which key shows when, the light ramp, the
// spline's clamp and fold, the sun's and moon's paths by hour band and the switch between them.
#include <gtest/gtest.h>

#include <cmath>

#include "sky_fixture.h"

namespace {

using skytest::SkyTest;

void ExpectKey(const float got[3], const SkyKeyTable& table, int key, const char* what) {
  for (int ch = 0; ch < 3; ch++) EXPECT_NEAR(got[ch], table.keys[key][ch], 1e-5f) << what << " channel " << ch;
}

TEST_F(SkyTest, EachTableShowsItsKeysAtTheirTimes) {
  At(0, 0);
  SkyUpdateColours();
  ASSERT_EQ(SkyState.tablesBuilt, 1);
  const float* outputs[7] = {SkyState.skyColour,  SkyState.fogBase,    SkyState.cloudColour, SkyState.hazeColour,
                             SkyState.coreColour, SkyState.ringColour, SkyState.horizon};
  for (int i = 0; i < 7; i++) ExpectKey(outputs[i], SkyState.tables[i], 1, "midnight");

  struct Case {
    float t;
    int key;
  } const cases[] = {{0.25f, 12}, {15.0f / 44, 16}, {0.75f, 34}};
  for (const Case& c : cases)
    for (int table = 0; table < 8; table++) {
      float v[3];
      SkyKeySample(c.t, 47, &SkyState.tables[table], &v[0], &v[1], &v[2]);
      ExpectKey(v, SkyState.tables[table], c.key, "sample");
    }
  // Key 16 is built for 08:00 and shows at 8 h 10.9 min.
  EXPECT_NEAR(15.0f / 44 * 1440 - 480, 10.9f, 0.05f);
}

TEST_F(SkyTest, RunsAreTranscribedWhole) {
  At(0, 0);
  SkyUpdateColours();
  const SkyKeyTable* t = SkyState.tables;
  // A run's first and last key, a key inside a run, and steps between runs.
  EXPECT_FLOAT_EQ(t[kSkyTableSky].keys[15][0], 0.734831f);
  EXPECT_FLOAT_EQ(t[kSkyTableSky].keys[30][1], 0.280572f);
  EXPECT_NEAR(t[kSkyTableSky].keys[13][2], 0.036495f + (0.95f - 0.036495f) / 3, 1e-6f);
  EXPECT_FLOAT_EQ(t[kSkyTableFog].keys[30][0], 0.96f);
  EXPECT_FLOAT_EQ(t[kSkyTableFog].keys[39][2], 0.11955f);
  EXPECT_FLOAT_EQ(t[kSkyTableCloud].keys[29][2], 0.470001f);
  EXPECT_FLOAT_EQ(t[kSkyTableHaze].keys[47][2], 1.0f);
  EXPECT_FLOAT_EQ(t[kSkyTableCore].keys[16][0], 0.97f);
  EXPECT_FLOAT_EQ(t[kSkyTableRing].keys[32][2], 0.0f);
  EXPECT_FLOAT_EQ(t[kSkyTableHorizon].keys[30][1], 0.2f);
  EXPECT_FLOAT_EQ(t[kSkyTableHorizon].keys[47][2], 1.0f);
  EXPECT_FLOAT_EQ(t[kSkyTableLight].keys[24][0], 1.0f);
  EXPECT_FLOAT_EQ(t[kSkyTableLight].keys[31][0], 0.5625f);
  EXPECT_FLOAT_EQ(t[kSkyTableLight].keys[47][0], 0.03125f);
}

TEST_F(SkyTest, LightRampAndLights) {
  struct Case {
    int hour;
    float ramp;
  } const cases[] = {{0, 1.0f / 23}, {12, 1.0f}, {18, 0.4375f}};
  for (const Case& c : cases) {
    At(c.hour, 0);
    SkyUpdateColours();
    EXPECT_NEAR(SceneWorldLight.intensity, c.ramp, 1e-5f) << c.hour;
    EXPECT_NEAR(SceneObjectLight2.intensity, c.ramp, 1e-5f) << c.hour;
    EXPECT_NEAR(SceneAmbientLight.intensity, c.ramp, 1e-5f) << c.hour;
  }
  // Light 1 shines from the body; its ambient is the sky's; light 2 points up.
  At(0, 0);
  SkyUpdateColours();
  EXPECT_FLOAT_EQ(SceneWorldLight.direction[1], -1.0f);
  EXPECT_FLOAT_EQ(SceneWorldLight.ambient[2], 0.42f);
  EXPECT_FLOAT_EQ(SceneWorldLight.diffuse[2], 0.93f);  // the scene's own, untouched
  EXPECT_FLOAT_EQ(SceneObjectLight2.direction[1], 1.0f);
  At(8, 0);
  SkyUpdateColours();
  float len = std::hypot(100000.0f, 1000.0f);
  EXPECT_NEAR(SceneWorldLight.direction[0], -100000 / len, 1e-6f);
  EXPECT_NEAR(SceneWorldLight.direction[1], -1000 / len, 1e-6f);
}

TEST_F(SkyTest, SplineClampsAboveOneAndFoldsBelowZero) {
  SkyKeyTable over{}, under{};
  const float rise[4] = {0, 1, 1, 1}, dip[4] = {1, 0, 0, 0};
  for (int k = 0; k < 4; k++)
    for (int ch = 0; ch < 3; ch++) over.keys[k][ch] = rise[k], under.keys[k][ch] = dip[k];
  float r, g, b;
  float t = 0.5f / 44;  // halfway along the first segment
  SkyKeySample(t, 47, &over, &r, &g, &b);  // the spline gives 1.0625
  EXPECT_FLOAT_EQ(r, 1.0f);
  SkyKeySample(t, 47, &under, &r, &g, &b);  // the spline gives -0.0625
  EXPECT_NEAR(r, 0.0625f, 1e-6f);
}

TEST_F(SkyTest, PathsOfTheSunAndMoonByHourBand) {
  struct Case {
    int h, m;
    bool sun;
    float x, y;
  } const cases[] = {
      {0, 0, false, 0, 73864},          {7, 0, false, -87360, -11144},    {8, 0, true, 100000, 1000},
      {12, 0, true, 33280, 85000},      {11, 59, true, 100000 - 16680 * 3, 84650},
      {12, 1, true, 33280, 84650},      {12, 59, true, 33280, 85000 - 350 * 59},
      {13, 0, true, 16600, 85000 - 350 * 60}, {17, 30, false, 100000, 7072},
      {23, 0, false, 174880, 73864},
  };
  for (const Case& c : cases) {
    At(c.h, c.m);
    SkyUpdateColours();
    const float* p = c.sun ? SkyState.sunPosition : SkyState.moonPosition;
    EXPECT_NEAR(p[0], c.x, 0.01f) << c.h << ":" << c.m;
    EXPECT_NEAR(p[1], c.y, 0.05f) << c.h << ":" << c.m;
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_EQ(p[3], 1.0f);
    EXPECT_EQ(SkyState.sunShown, c.sun ? 1 : 0);
  }
  At(16, 59);
  SkyUpdateColours();
  EXPECT_LT(SkyState.sunPosition[1], 0);
}

TEST_F(SkyTest, FlagsSwitchAtEightAndSeventeenWithinOneFrame) {
  struct Case {
    int h, m, sun;
  } const cases[] = {{7, 59, 0}, {8, 0, 1}, {16, 59, 1}, {17, 0, 0}};
  for (const Case& c : cases) {
    At(c.h, c.m);
    SkyUpdateColours();
    EXPECT_EQ(SkyState.sunShown, c.sun) << c.h;
    EXPECT_EQ(SkyState.moonShown, 1 - c.sun) << c.h;
    EXPECT_EQ(SkyState.starsShown, 1 - c.sun) << c.h;
    EXPECT_EQ(SkySunDown, 1 - c.sun) << c.h;  // the night flag is the sky's own
  }
  // The band not in use keeps its body where it was.
  At(12, 0);
  SkyUpdateColours();
  At(20, 0);
  SkyUpdateColours();
  EXPECT_FLOAT_EQ(SkyState.sunPosition[1], 85000);
  EXPECT_EQ(SkySunPosition, SkyState.sunPosition);
}

TEST_F(SkyTest, LowSunPullsTheFogTowardTheSkyWhenOutOfView) {
  // 16:00: the sun at (-33440, 1000) stands level with the viewer, off to one side.
  At(16, 0);
  SkyUpdateColours();
  float fogTable[3];
  SkyKeySample(960 * 0.00069444446f, 47, &SkyState.tables[kSkyTableFog], &fogTable[0], &fogTable[1], &fogTable[2]);
  // Behind or beside the viewer: the projection fails or lies far outside, so the fog comes
  // to (or near) the sky colour.
  for (int ch = 0; ch < 3; ch++) {
    float toSky = std::fabs(SkyState.fogColour[ch] - SkyState.skyColour[ch]);
    EXPECT_LE(toSky, std::fabs(fogTable[ch] - SkyState.skyColour[ch]) + 1e-6f);
    EXPECT_FLOAT_EQ(SkyState.fogBase[ch], SkyState.fogColour[ch]);
  }
  // Turned to face it, the sun is on screen and the fog is the table's.
  float heading = std::atan2(-33440.0f, 0.0f);
  for (float h : {heading, -heading, heading + 3.14159265f}) {
    Look(h);
    float p[4], sun[4] = {-33440, 1000, 0, 1};
    if (!GXProjectWorldPoint(p, sun) || std::fabs(p[0] - 320) > 1) continue;
    SkyUpdateColours();
    for (int ch = 0; ch < 3; ch++) EXPECT_NEAR(SkyState.fogColour[ch], fogTable[ch], 1e-5f);
    return;
  }
  FAIL() << "no heading faces the sun";
}

TEST_F(SkyTest, GammaAndPacking) {
  EXPECT_EQ(SkyPackColour(1, 0, 0.5f, 1), 0xFFFF0080u);
  // Ties go to even: 0.5 / 255 steps.
  EXPECT_EQ(SkyPackColour(0, 0, 0, 127.5f / 255), 128u << 24);
  EXPECT_EQ(SkyPackColour(1.2f, 0, 0, 0), 0x00FF0000u);
  float r = 0.2f, g = 0.5f, b = 1.0f;
  context_.gammaRed[51] = 100, context_.gammaGreen[128] = 7, context_.gammaBlue[255] = 200;
  SkyGammaCorrect(&r, &g, &b);
  EXPECT_FLOAT_EQ(r, 100 / 255.0f);
  EXPECT_FLOAT_EQ(g, 7 / 255.0f);
  EXPECT_FLOAT_EQ(b, 200 / 255.0f);
}

}  // namespace
