// Blackout, redout and the sun's glare over the cockpit views.
#include "cockpit_fixture.h"

#include "render/scenebounds.h"
#include "sky/sky.h"

namespace cockpittest {
namespace {

// Runs the blackout and redout update frame by frame on one player aircraft whose load factor the
// tests set by hand.
class ScreenFxTest : public CockpitTest {
 protected:
  void SetUp() override {
    CockpitTest::SetUp();
    ConfigValues.blackOut = 1;
    ConfigValues.whiteOut = 1;
    // One update is a thirtieth of a second, which is what lets Pull turn seconds into frames.
    SimClock.scaledStep = 1 / 30.0f;
    player_ = &Player(kFw190);
  }
  void TearDown() override {
    // These records are globals, so what a test leaves in them would carry into the next one.
    SkyState = SkyStateRecord{};
    SceneBounds = SceneBoundsRecord{};
    CockpitTest::TearDown();
  }
  // Frames at a load factor; answers the frames after which the blackout first was active
  // (0: it was not).
  int Pull(float load, float seconds) {
    // Seconds are rounded to whole frames, so 3.1 s runs 93. The effect state is not reset between
    // calls, while the returned frame counts from the start of this call. A blackout already
    // active on entry gives 0, because only the change from inactive to active is noted.
    int frames = static_cast<int>(std::lround(seconds * 30)), first = 0;
    for (int i = 1; i <= frames; i++) {
      player_->loads[2] = load;
      int before = ScreenFxState.blackoutActive;
      ScreenFxUpdateBlackout();
      if (!before && ScreenFxState.blackoutActive && !first) first = i;
    }
    return first;
  }
  Aircraft* player_ = nullptr;
};

TEST_F(ScreenFxTest, ASteadySixGNeverBlacksOutAndSixPointOneDoesAfterThreeSeconds) {
  // The limit itself does not count: 300 frames at exactly 6 leave the timer at zero.
  EXPECT_EQ(Pull(6.0f, 10), 0);
  EXPECT_EQ(ScreenFxState.timer, 0);
  int first = Pull(6.1f, 3.1f);
  // Three seconds are 90 frames; one frame either way allows for rounding in the summed steps.
  EXPECT_GE(first, 89);
  EXPECT_LE(first, 91);
  // A steady load does not grow the tunnel; a changing one does, 900 pixels per unit per second.
  Pull(6.1f, 0.5f);
  EXPECT_EQ(ScreenFxState.level, 0);
  player_->loads[2] = 6.4f;
  ScreenFxUpdateBlackout();
  // A change of 0.3 in one frame gives 900 x 0.3 / 30 = 9 pixels.
  EXPECT_NEAR(ScreenFxState.level, 900 * 0.3f / 30, 1e-3f);
  EXPECT_GT(Triangles(), 0);  // drawn in the cockpit view
}

TEST_F(ScreenFxTest, ShortPullsAddUpAcrossEpisodes) {
  EXPECT_EQ(Pull(7, 2), 0);
  EXPECT_EQ(Pull(5, 1), 0);
  // The 60 frames of the first pull still count after the second at 5, so about 30 more are
  // enough. Had the timer restarted, the 33 frames run here could not reach 90 and the answer
  // would be 0.
  int first = Pull(7, 1.1f);
  EXPECT_GT(first, 0);
  EXPECT_LE(first, 31);
}

TEST_F(ScreenFxTest, TheTunnelCollapsesTwoHundredPerFrameOnceTheLoadEases) {
  ScreenFxState.blackoutActive = 1;
  ScreenFxState.level = 350;
  player_->loads[2] = 5;
  // The level may pass below zero for one frame; the update after that sets it to 0 and ends the
  // blackout.
  const float expected[] = {150, -50, 0};
  for (float e : expected) {
    ScreenFxUpdateBlackout();
    EXPECT_EQ(ScreenFxState.level, e);
  }
  EXPECT_EQ(ScreenFxState.blackoutActive, 0);
}

TEST_F(ScreenFxTest, ARedoutGrowsAndShrinksByOneHundredFiftyAFrame) {
  ViewMain.mode = 1;  // tracked in every view, drawn only in the cockpit views
  int frames = 0;
  // The cap of 100 frames keeps the loop from running forever if the redout never starts.
  while (!ScreenFxState.redoutActive && frames < 100) {
    player_->loads[2] = -2.5f;
    ScreenFxUpdateBlackout();
    frames++;
  }
  EXPECT_NEAR(frames, 30, 1);
  // The frame that starts the redout already adds its first 150.
  EXPECT_EQ(ScreenFxState.level, 150);
  ScreenFxUpdateBlackout();
  EXPECT_EQ(ScreenFxState.level, 300);
  EXPECT_EQ(Triangles(), 0);
  player_->loads[2] = 1;
  ScreenFxUpdateBlackout();
  EXPECT_EQ(ScreenFxState.level, 150);
  for (int i = 0; i < 3; i++) ScreenFxUpdateBlackout();
  EXPECT_EQ(ScreenFxState.redoutActive, 0);
  EXPECT_EQ(ScreenFxState.level, 0);
}

TEST_F(ScreenFxTest, WithBlackOutOffNothingIsTrackedOrDrawn) {
  ConfigValues.blackOut = 0;
  EXPECT_EQ(Pull(9, 5), 0);
  EXPECT_EQ(ScreenFxState.timer, 0);
  // The load is not even remembered while the setting is off.
  EXPECT_EQ(ScreenFxState.previousLoad, 0);
  EXPECT_EQ(Triangles(), 0);
  // A load that is not a number is level flight.
  ConfigValues.blackOut = 1;
  EXPECT_EQ(Pull(std::nanf(""), 5), 0);
  EXPECT_EQ(ScreenFxState.previousLoad, 1);
}

TEST_F(ScreenFxTest, TheTunnelCoversTheEdgesInItsColour) {
  GXC* c = GXCurrentContext;
  GXBeginFrame(0, 0, 639, 479);
  Recording.Reset();
  ScreenFxDrawTunnel(300, kScreenFxRed);
  bool band = false, quad = false;
  for (const RecordedDraw& d : Recording.draws) {
    if (d.vertices.empty()) continue;
    // The band is recognised by a first vertex in the tunnel's colour at the left edge of the
    // view.
    band = band || (d.vertices[0].colour0 == kScreenFxRed && d.vertices[0].x <= c->viewLeft + 1);
    // Differing texture coordinates between the first and last vertex tell a textured draw from a
    // flat one.
    quad = quad || d.vertices[0].u != d.vertices.back().u || d.vertices[0].v != d.vertices.back().v;
  }
  EXPECT_TRUE(band);
  EXPECT_TRUE(quad);
}

class GlareTest : public ScreenFxTest {
 protected:
  void SetUp() override {
    ScreenFxTest::SetUp();
    GXC* c = GXCurrentContext;
    c->capMultiBitAlpha = 1;
    GXBeginFrame(0, 0, 639, 479);
    GXPerspective(60 * 0.017453292f, 4.0f / 3.0f, 2.0f, 15000.0f);
    GXMatrixMode(1);
    GXSetCamera(0, 1000, 0, 0, 0, 0);
    GXMatrixMode(0);
    SceneFrustumBounds();
    // Probes which sign of z lies ahead of the camera, so that the sun can be placed without
    // assuming a handedness.
    float ahead[4] = {0, 1000, 100, 1}, out[4];
    forward_ = GXProjectWorldPoint(out, ahead) ? 1.0f : -1.0f;
    SkyState.sunShown = 1;
  }
  // The sun straight ahead turned `pixels` to the side on the screen; the glare's alpha, or
  // -1 when none was drawn.
  int GlareAt(float pixels) {
    // The focal length in pixels: half the height over the tangent of half the 60 degree field,
    // about 415. At 160 pixels the sun's x is 100000 x 160 / 415, roughly 38600, and its height
    // equals the camera's, so it moves sideways only.
    float f = 239.5f / std::tan(0.5235988f);
    float* s = SkyState.sunPosition;
    s[0] = 100000 * pixels / f, s[1] = 1000, s[2] = 100000 * forward_, s[3] = 1;
    Recording.Reset();
    ScreenFxSunGlare();
    for (const RecordedDraw& d : Recording.draws)
      if (!d.vertices.empty()) return static_cast<int>(d.vertices[0].colour0 >> 24);
    return -1;
  }
};

TEST_F(GlareTest, TheGlareFadesOverThreeHundredTwentyPixelsFromTheCentre) {
  EXPECT_EQ(GlareAt(0), 255);
  EXPECT_EQ(SunGlareFlag, 1);
  // Halfway out, 255 x (1 - 160 / 320) = 127.5.
  EXPECT_NEAR(GlareAt(160), 128, 1);
  EXPECT_EQ(GlareAt(330), -1);
  EXPECT_EQ(SunGlareFlag, 0);
  ConfigValues.whiteOut = 0;
  EXPECT_EQ(GlareAt(0), -1);
}

TEST_F(GlareTest, EveryEarlyReturnClearsTheFlag) {
  struct Case {
    const char* what;
    void (*set)();
  } cases[] = {
      {"blackout", [] { ScreenFxState.blackoutActive = 1; }},
      {"redout", [] { ScreenFxState.redoutActive = 1; }},
      {"setting off", [] { ConfigValues.whiteOut = 0; }},
      {"night", [] { SkyState.sunShown = 0; }},
      {"outside view", [] { ViewMain.mode = 1; }},
  };
  for (const Case& c : cases) {
    // Full glare first raises the flag, so finding it cleared below is the work of the case just
    // set.
    ASSERT_EQ(GlareAt(0), 255);
    c.set();
    EXPECT_EQ(GlareAt(0), -1) << c.what;
    EXPECT_EQ(SunGlareFlag, 0) << c.what;
    ScreenFxState = ScreenFxStateRecord{};
    ConfigValues.whiteOut = 1, SkyState.sunShown = 1, ViewMain.mode = 6;
  }
  // The sun behind the eye cannot be projected.
  ASSERT_EQ(GlareAt(0), 255);
  SkyState.sunPosition[2] = -100000 * forward_;
  ScreenFxSunGlare();
  EXPECT_EQ(SunGlareFlag, 0);
}

TEST_F(ScreenFxTest, ANewFlightStartsClear) {
  ScreenFxState.blackoutActive = 1;
  ScreenFxState.level = 400;
  ScreenFxState.timer = 2;
  SunGlareFlag = 1;
  CockpitLoad();
  EXPECT_EQ(ScreenFxState.blackoutActive, 0);
  EXPECT_EQ(ScreenFxState.level, 0);
  EXPECT_EQ(ScreenFxState.timer, 0);
  EXPECT_EQ(SunGlareFlag, 0);
}

}  // namespace
}  // namespace cockpittest
