// Sun occlusion and the lens flare: the coverage test's sampling, the mended overlap answer of
// small occluders, the aircraft quads, the element table and the flare along its line.
#include <gtest/gtest.h>

#include <cmath>

#include "flight/collide.h"
#include "sky_fixture.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/types.h"

namespace {

using skytest::SkyTest;
using skytest::Sprite;

// The 10-pixel square at (0, 0) samples x and y at 0, 2, 4, 6 and 8: 25 samples.
const float kMin[2] = {0, 0}, kMax[2] = {10, 10};

TEST_F(SkyTest, CoverageCountsTheSamplesInsideTheQuad) {
  struct Case {
    float quad[8];
    int earlyOut;
    float expected;
    int clear;
  } const cases[] = {
      // A wing over the bottom row of samples (y = 0): 5 of 25 covered.
      {{-100, -1, 100, -1, 100, 1, -100, 1}, 0, 0.8f, 0},
      // A quad over every sample.
      {{-5, -5, 30, -5, 30, 30, -5, 30}, 0, 0.0f, 0},
      // Away from the square: visible, and no overlap.
      {{100, 100, 200, 100, 200, 200, 100, 200}, 0, 1.0f, 1},
      {{100, 100, 200, 100, 200, 200, 100, 200}, 1, 0.0f, 1},
      {{-100, -1, 100, -1, 100, 1, -100, 1}, 1, 1.0f, 1},
      // Smaller on screen than the square: never lowers the visibility; the overlap comes
      // from the samples, so only a small quad over the square counts.
      {{3, 3, 5, 3, 5, 5, 3, 5}, 0, 1.0f, 1},
      {{3, 3, 5, 3, 5, 5, 3, 5}, 1, 1.0f, 1},
      {{300, 300, 302, 300, 302, 302, 300, 302}, 1, 0.0f, 1},
  };
  for (const Case& c : cases) {
    SkyState.sunClear = 1;
    EXPECT_FLOAT_EQ(SunCoverage(kMin, kMax, 1, c.quad, c.earlyOut), c.expected) << c.quad[0] << " " << c.earlyOut;
    EXPECT_EQ(SkyState.sunClear, c.clear);
  }
}

TEST_F(SkyTest, CoverageOfTheViewportIsTheShareOnScreen) {
  const float viewport[4] = {0, 0, 640, 480};
  const float in[2][2] = {{100, 100}, {110, 110}}, half[2][2] = {{-5, 100}, {5, 110}}, out[2][2] = {{-30, 100}, {-20, 110}};
  EXPECT_FLOAT_EQ(SunCoverage(in[0], in[1], 0, viewport, 0), 1.0f);
  EXPECT_FLOAT_EQ(SunCoverage(half[0], half[1], 0, viewport, 0), 0.5f);
  EXPECT_FLOAT_EQ(SunCoverage(out[0], out[1], 0, viewport, 0), 0.0f);
}

TEST_F(SkyTest, SamplingMovesOnOnATinyViewport) {
  // A step below one pixel would never leave its first sample.
  const float lo[2] = {10, 10}, hi[2] = {13, 13};
  const float quad[8] = {0, 0, 50, 0, 50, 50, 0, 50};
  EXPECT_FLOAT_EQ(SunCoverage(lo, hi, 1, quad, 0), 1 - 0.04f * 9);
}

TEST_F(SkyTest, FlareElementsFromVisibilityAndLength) {
  SkyState.sunVisibility = 0.5f;
  SkyState.flareLength = 180;
  LensFlareBuild();
  const LensFlareElement* e = SkyState.flare;
  EXPECT_STREQ(e[0].texture, "lnsflr03");
  EXPECT_EQ(e[0].colour, 64u << 24 | 0x4C4CCCu);  // 255 x 0.5 x 0.5 = 63.75
  EXPECT_FLOAT_EQ(e[0].position, 30);
  EXPECT_EQ(e[1].colour, 128u << 24 | 0x939393u);
  EXPECT_EQ(e[7].colour, 51u << 24 | 0x647764u);  // (0.390625, 0.468, 0.390625)
  EXPECT_FLOAT_EQ(e[7].position, 230.5f);
  EXPECT_EQ(e[8].colour & 0xFFFFFF, 0xB34646u);
  EXPECT_EQ(e[9].colour & 0xFFFFFF, 0x4848A9u);
  EXPECT_EQ(e[10].colour & 0xFFFFFF, 0x93B193u);
  EXPECT_FLOAT_EQ(e[10].size, 2.0f);
  EXPECT_STREQ(e[8].texture, "lnsflr05");
}

TEST_F(SkyTest, FlareAtTheViewCentreLiesOnTheSun) {
  SunAhead();
  context_.capMultiBitAlpha = 1;
  SkyDrawSun();
  SkyDrawLensFlare();
  EXPECT_NEAR(SkyState.flareLength, 0, 0.5f);
  EXPECT_EQ(SkyState.sunVisibility, 1.0f);
  std::vector<Sprite> s = Sprites();
  ASSERT_EQ(s.size(), 3u + 11u);
  for (size_t i = 3; i < s.size(); i++) {
    EXPECT_NEAR(s[i].cx, s[0].cx, 0.5f);
    EXPECT_NEAR(s[i].cy, s[0].cy, 0.5f);
    EXPECT_EQ(s[i].depth, 0.0f);
  }
  EXPECT_NEAR(s[3].half, 640 * 0.0703125f * 0.3f * 0.5f, 0.01f);
}

TEST_F(SkyTest, NoFlareWithTheSettingOffOrInTheCockpitAndFixedViews) {
  SunAhead();
  context_.capMultiBitAlpha = 1;
  SkyDrawSun();
  ConfigValues.lensFlare = 0;
  SkyDrawLensFlare();
  EXPECT_TRUE(Recording.draws.size() == 3u);
  ConfigValues.lensFlare = 1;
  for (int mode : {6, 11, 16}) {
    ViewMain.mode = mode;
    SkyDrawLensFlare();
    EXPECT_EQ(Recording.draws.size(), 3u) << mode;
  }
  ViewMain.mode = 0;
  SkyDrawLensFlare();
  EXPECT_EQ(Recording.draws.size(), 3u + 11u);
}

// Aircraft in the registry in front of the sun.
class Occluders : public skytest::SkyWorldTest {
 protected:
  void SetUp() override {
    SkyWorldTest::SetUp();
    type_.classWord = kClassAircraft;
    type_.subtype = 0x1000;
  }
  Aircraft* Add(float x, float y, float z) { return Enter<Aircraft>(&type_, x, y, z); }
  EntityType type_{};
};

TEST_F(Occluders, QuadsAreTheCollisionBoxesTurnedAndPlaced) {
  Aircraft* a = Add(100, 200, 300);
  float q[8][3];
  SunOccluderQuads(a, q);
  const AircraftCollisionShape& s = CollisionAircraftShapes[0];
  EXPECT_FLOAT_EQ(q[0][0], 100 + s.wingCentre[0] + s.wingHalf[0]);
  EXPECT_FLOAT_EQ(q[0][1], 200 + s.wingCentre[1]);
  EXPECT_FLOAT_EQ(q[0][2], 300 + s.wingCentre[2] + s.wingHalf[2]);
  EXPECT_FLOAT_EQ(q[1][2], 300 + s.wingCentre[2] - s.wingHalf[2]);
  EXPECT_FLOAT_EQ(q[5][0], 100 + s.fuselageCentre[0] - s.fuselageHalf[0]);
  EXPECT_FLOAT_EQ(q[5][2], 300 + s.fuselageCentre[2] + s.fuselageHalf[2]);
  // Turned half round about the vertical, the corners swap sides.
  a->attitude[0] = 3.14159265f;
  float t[8][3];
  SunOccluderQuads(a, t);
  EXPECT_NEAR(t[0][0] - 100, -(q[0][0] - 100), 1e-3f);
}

TEST_F(Occluders, AnAircraftOverTheSunDimsItAndOneAwayDoesNot) {
  SunAhead();
  context_.capMultiBitAlpha = 1;
  SkyDrawSun();
  // A distant aircraft well away from the sun, small on screen: nothing changes.
  Add(3000, 1000, 9000 * forward_);
  SkyDrawLensFlare();
  EXPECT_EQ(SkyState.sunVisibility, 1.0f);
  EXPECT_EQ(SkyState.sunClear, 1);
  // One close in front of the sun, nose up so that its wing faces the viewer across the sun.
  Add(0, 1000, 10 * forward_)->attitude[1] = 1.5707963f;
  SkyDrawSun();
  SkyDrawLensFlare();
  EXPECT_LT(SkyState.sunVisibility, 1.0f);
  EXPECT_EQ(SkyState.sunClear, 0);
}

TEST_F(Occluders, AQuadWithACornerBehindTheViewerIsLeftOut) {
  SunAhead();
  context_.capMultiBitAlpha = 1;
  SkyDrawSun();
  // The viewer sits inside the wing: some corners lie behind the eye.
  Aircraft* a = Add(0, 1000, 0);
  float q[8][3];
  SunOccluderQuads(a, q);
  SkyDrawLensFlare();
  EXPECT_EQ(SkyState.sunVisibility, 1.0f);
  EXPECT_EQ(SkyState.sunClear, 1);
}

}  // namespace
