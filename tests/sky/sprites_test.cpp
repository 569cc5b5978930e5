// The sun and moon sprites through the recording back-end: their sizes by viewport width, the
// fade with the sun visibility, the depth by the sun-clear flag, the failed projection, the fog
// bracket around every sky drawing, and the order of the sky calls in the world pass.
#include <gtest/gtest.h>

#include <string>

#include "render/sceneworld.h"
#include "sky_fixture.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/types.h"

namespace {

using skytest::SkyTest;
using skytest::Sprite;

TEST_F(SkyTest, HalfSizesAtWidth640) {
  SunAhead();
  context_.capMultiBitAlpha = 1;
  SkyState.sunVisibility = 1.0f;
  SkyState.sunClear = 1;
  SkyDrawSun();
  std::vector<Sprite> s = Sprites();
  ASSERT_EQ(s.size(), 3u);
  const float sun[3] = {108, 48.4f, 54};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(s[i].half, sun[i], 0.01f) << i;
    EXPECT_NEAR(s[i].cx, 320, 0.5f);
    EXPECT_EQ(s[i].colour >> 24, 255u);
    EXPECT_EQ(s[i].depth, 1.0f);  // far
    EXPECT_FLOAT_EQ(s[i].rhw, 1.0f / context_.farZ);
  }
  // The haze, ring and core colours of the hour.
  EXPECT_EQ(s[0].colour & 0xFFFFFF, SkyPackColour(SkyState.hazeColour[0], SkyState.hazeColour[1], SkyState.hazeColour[2], 0));
  EXPECT_EQ(s[1].colour & 0xFFFFFF, SkyPackColour(SkyState.ringColour[0], SkyState.ringColour[1], SkyState.ringColour[2], 0));

  Recording.Reset();
  context_.capMultiBitAlpha = 0;
  SkyDrawSun();
  s = Sprites();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_NEAR(s[0].half, 27, 0.01f);
  EXPECT_EQ(s[0].colour, 0xFFFFFFFFu);

  // The moon at night, straight ahead.
  At(0, 0);
  SkyUpdateColours();
  float* m = SkyState.moonPosition;
  m[0] = 0, m[1] = 1000, m[2] = 100000 * forward_;
  SkyState.starsShown = 0;
  for (int translucent : {1, 0}) {
    context_.capMultiBitAlpha = translucent;
    Recording.Reset();
    SkyDrawStarsAndMoon();
    s = Sprites();
    if (translucent) {
      ASSERT_EQ(s.size(), 3u);
      EXPECT_NEAR(s[0].half, 93.12f, 0.01f);
      EXPECT_NEAR(s[1].half, 25.608f, 0.01f);
      EXPECT_NEAR(s[2].half, 25.608f, 0.01f);
      EXPECT_EQ(s[0].colour, 51u << 24 | 0x9999FFu);
      EXPECT_EQ(s[1].colour, 0xFFE6E6B2u);
      EXPECT_EQ(s[2].colour, 0xFF333333u);
    } else {
      ASSERT_EQ(s.size(), 1u);
      EXPECT_NEAR(s[0].half, 17.4600f, 0.01f);
      EXPECT_EQ(s[0].colour, 0xFFE6E6B2u);
    }
  }
}

TEST_F(SkyTest, VisibilityFadesTheSunAndTheClearFlagBringsItToTheFront) {
  SunAhead();
  context_.capMultiBitAlpha = 1;
  SkyState.sunVisibility = 0.5f;
  SkyState.sunClear = 0;
  SkyDrawSun();
  std::vector<Sprite> s = Sprites();
  ASSERT_EQ(s.size(), 3u);
  const float half[3] = {54, 24.2f, 27};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(s[i].half, half[i], 0.01f);
    EXPECT_EQ(s[i].colour >> 24, 128u);  // 127.5 to even
    EXPECT_EQ(s[i].depth, 0.0f);         // front
    EXPECT_FLOAT_EQ(s[i].rhw, 1.0f / context_.nearZ);
  }
  // The one-bit sun ignores both.
  Recording.Reset();
  context_.capMultiBitAlpha = 0;
  SkyDrawSun();
  s = Sprites();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_NEAR(s[0].half, 27, 0.01f);
  EXPECT_EQ(s[0].depth, 1.0f);
}

TEST_F(SkyTest, ABodyBehindTheViewerIsNotDrawnAndLeavesNoFlare) {
  SunAhead();
  context_.capMultiBitAlpha = 1;
  SkyState.sunPosition[2] = -100000 * forward_;
  SkyDrawSun();
  EXPECT_EQ(SkyState.projectedBody[3], -1.0f);
  SkyDrawLensFlare();
  EXPECT_TRUE(Recording.draws.empty());
  EXPECT_EQ(SkyState.sunVisibility, 1.0f);
  EXPECT_EQ(SkyState.sunClear, 1);

  // The moon behind: the stars of that frame are still drawn.
  At(0, 0);
  SkyUpdateColours();
  SkyState.moonPosition[2] = -100000 * forward_;
  SkyState.moonPosition[1] = 1000;
  Recording.Reset();
  SkyDrawStarsAndMoon();
  EXPECT_EQ(SkyState.projectedBody[3], -1.0f);
  EXPECT_EQ(Recording.Count("DrawTriangles"), 0);
  EXPECT_EQ(Recording.Count("DrawPoints"), 1);
}

// Every draw of the sky lies between a fog switch-off (mode 0, gamma-corrected black) and a
// restore of the scene's fog (its mode and density, the sky's fog colour through the gamma).
void ExpectFogBrackets(const std::vector<std::string>& calls, const std::vector<int>& modes) {
  size_t fog = 0;
  int open = 0;
  for (const std::string& c : calls) {
    if (c == "SetFog") {
      ASSERT_LT(fog, modes.size());
      int mode = modes[fog++];
      if (mode == 0) {
        EXPECT_EQ(open, 0);
        open = 1;
      } else {
        EXPECT_EQ(open, 1);
        open = 0;
      }
    } else if (c.rfind("Draw", 0) == 0) {
      EXPECT_EQ(open, 1) << "a sky drawing outside the fog bracket";
    }
  }
  EXPECT_EQ(open, 0);
}

TEST_F(SkyTest, EverySkyDrawingSitsInItsFogBracket) {
  // The recording back-end keeps the last fog; the modes are read from a wrapper.
  static std::vector<int> modes;
  static std::vector<float> colours;
  static int (*recorded)(int, float, float, float, float, float, float);
  modes.clear(), colours.clear();
  recorded = context_.SetFog;
  context_.SetFog = [](int mode, float r, float g, float b, float s, float e, float d) {
    modes.push_back(mode);
    colours.insert(colours.end(), {r, g, b, s, e, d});
    return recorded(mode, r, g, b, s, e, d);
  };
  context_.gammaRed[0] = 3;
  SunAhead();
  context_.capMultiBitAlpha = 1;
  SkyDrawSun();
  SkyDrawLensFlare();
  At(0, 0);
  SkyUpdateColours();
  float* m = SkyState.moonPosition;
  m[0] = 0, m[1] = 1000, m[2] = 100000 * forward_;
  SkyDrawStarsAndMoon();
  context_.capMultiBitAlpha = 0;
  SkyDrawStarsAndMoon();
  ASSERT_GT(Recording.Count("DrawTriangles"), 3 + 11 + 3);
  ASSERT_EQ(Recording.Count("DrawPoints"), 2);
  ExpectFogBrackets(Recording.calls, modes);
  for (size_t i = 0; i < modes.size(); i++) {
    const float* f = &colours[6 * i];
    if (modes[i] == 0) {
      EXPECT_FLOAT_EQ(f[0], 3 / 255.0f);
      EXPECT_EQ(f[5], 0.0f);
    } else {
      EXPECT_EQ(modes[i], SceneFog.mode);
      EXPECT_FLOAT_EQ(f[5], SceneFog.density);
      EXPECT_EQ(f[3], 0.0f);
      EXPECT_EQ(f[4], 0.0f);
    }
  }
  context_.SetFog = recorded;
}

// The world pass over an empty world but one entity, whose drawing marks the world's place
// among the sky's draws.
class WorldPass : public skytest::SkyWorldTest {
 protected:
  void SetUp() override {
    SkyWorldTest::SetUp();
    ViewMain.mode = 1;
    static EntityType house{};
    house.classWord = kClassScenery;
    house.subtype = 0x4001;
    Entity* e = Enter<Structure>(&house, 0, 1000, 200 * forward_);
    e->draw = [](Entity*, int) { Recording.calls.push_back("World"); };
  }
  void TearDown() override {
    ViewMain.mode = 0;
    SkyWorldTest::TearDown();
  }
  // The calls of one world pass reduced to "Sky" (a sky quad or the stars) and "World".
  std::vector<std::string> Pass() {
    Recording.Reset();
    SceneRenderWorld();
    std::vector<std::string> out;
    for (const std::string& c : Recording.calls)
      if (c == "World" || c == "DrawTriangles" || c == "DrawPoints") out.push_back(c == "World" ? c : "Sky");
    return out;
  }
};

TEST_F(WorldPass, SunBeforeTheWorldWithoutTranslucencyAfterItWithTheFlareLast) {
  SunAhead();
  context_.capMultiBitAlpha = 1;
  using V = std::vector<std::string>;
  // Every pass starts with the horizon band's haze (the ground below the horizon).
  V translucent = Pass();
  V expected = {"Sky", "World"};
  for (int i = 0; i < 3 + 11; i++) expected.push_back("Sky");
  EXPECT_EQ(translucent, expected);
  EXPECT_EQ(Sprites().back().depth, 0.0f);  // the last is a flare sprite, in front

  context_.capMultiBitAlpha = 0;
  EXPECT_EQ(Pass(), (V{"Sky", "Sky", "World"}));  // the one-bit sun, and never a flare

  // At night: the stars and the one-bit moon before the world, nothing after it.
  At(0, 0);
  SkyUpdateColours();
  float* m = SkyState.moonPosition;
  m[0] = 0, m[1] = 1000, m[2] = 100000 * forward_;
  EXPECT_EQ(Pass(), (V{"Sky", "Sky", "Sky", "World"}));
  context_.capMultiBitAlpha = 1;
  EXPECT_EQ(Pass(), (V{"Sky", "Sky", "Sky", "Sky", "Sky", "World"}));
}

}  // namespace
