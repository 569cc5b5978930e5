// The star field: made once per run from the far plane of its first night, packed greys,
// twinkling of the first n stars once per simulated second, drawn as one point list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/random.h"
#include "sky_fixture.h"

namespace {

using skytest::SkyTest;

void SetFar(float far) {
  GXMatrixMode(2);
  GXResetMatrixStack();
  GXPerspective(1.0f, 4.0f / 3.0f, 2.0f, far);
  GXMatrixMode(0);
}

TEST_F(SkyTest, StarsFromTheFarPlaneOfTheFirstNight) {
  RandomSeed(1);
  SetFar(20000);
  SkyMakeStars();
  int count = SkyState.starCount;
  EXPECT_GT(count, 180);  // about 43 per cent of 500
  EXPECT_LT(count, 250);
  for (int i = 0; i < count; i++) {
    const StarRecord& s = SkyState.stars[i];
    EXPECT_GT(s.y, 2000);
    EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 20000, 1.0f);
    // Never within 6.34 degrees of the zenith.
    EXPECT_LT(std::asin(s.y / 20000) * 57.29578f, 83.67f);
    EXPECT_GE(s.brightness[0], 0.5f);
    EXPECT_LE(s.brightness[0], 1.5f);
    EXPECT_EQ(s.colour >> 24, 255u);
  }
  // The same seed and far plane make the same field.
  StarRecord first = SkyState.stars[0];
  RandomSeed(1);
  SkyMakeStars();
  EXPECT_EQ(SkyState.starCount, count);
  EXPECT_EQ(SkyState.stars[0].x, first.x);

  SetFar(2000);
  SkyMakeStars();
  EXPECT_EQ(SkyState.starCount, 0);
}

TEST_F(SkyTest, StarGreysAndTwinklingOfTheFirstN) {
  SetFar(20000);
  RandomSeed(1);
  At(0, 0);
  SkyUpdateColours();
  SimClock.scaledStep = 0.25f;
  SkyDrawStarsAndMoon();  // made on the first night frame
  ASSERT_EQ(SkyState.starsGenerated, 1);
  int count = SkyState.starCount;
  ASSERT_GT(count, 10);
  // Greys of 1.2 and 0.6.
  SkyState.stars[0].brightness[0] = SkyState.stars[0].brightness[1] = SkyState.stars[0].brightness[2] = 1.2f;
  SkyState.stars[1].brightness[0] = SkyState.stars[1].brightness[1] = SkyState.stars[1].brightness[2] = 0.6f;
  std::vector<StarRecord> before(SkyState.stars, SkyState.stars + count);

  // Draws: n = half the stars, then each twinkled star's factor 0.5.
  static int draws;
  draws = 0;
  RandomSetSource([]() { return draws++ == 0 ? 16384 : 16384; });
  for (int frame = 0; frame < 2; frame++) SkyDrawStarsAndMoon();  // 0.75 s: no twinkle yet
  EXPECT_EQ(draws, 0);
  SkyDrawStarsAndMoon();  // 1.0 s
  RandomSetSource(nullptr);
  EXPECT_EQ(SkyState.twinkleTimer, 0.0f);
  int n = static_cast<int>(count * 16384.0f / 32767);
  EXPECT_EQ(draws, 1 + n);
  // 1.2 x 0.5 = 0.6 packs as 153; 0.6 x 0.5 = 0.3 is lifted to 0.8.
  EXPECT_EQ(SkyState.stars[0].colour, 0xFF999999u);
  EXPECT_NEAR(SkyState.stars[1].brightness[0], 0.8f, 1e-4f);
  EXPECT_EQ(SkyState.stars[1].colour, 0xFFCCCCCCu);
  for (int i = n; i < count; i++) EXPECT_EQ(SkyState.stars[i].colour, before[i].colour) << i;
  // Packing: 1.2 is held to 255.
  StarRecord bright = before[0];
  EXPECT_EQ(SkyPackColour(1.2f, 1.2f, 1.2f, 1), 0xFFFFFFFFu);
  (void)bright;

  // Drawn as one point list of every star, the far plane switched off for it and back on.
  Recording.Reset();
  SkyDrawStarsAndMoon();
  EXPECT_EQ(Recording.Count("DrawPoints"), 1);
  EXPECT_EQ(context_.clipPlaneMask, 255u);
  // Never made again, also with another far plane.
  SetFar(2000);
  SkyDrawStarsAndMoon();
  EXPECT_EQ(SkyState.starCount, count);
}

}  // namespace
