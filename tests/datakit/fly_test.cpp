// The sample flight on each back-end: it runs its simulated seconds level at 1000 m, and its
// last frame shows the terrain below the sky and the B-17 ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "datakit/lib/fly.h"
#include "support/picture.h"
#include "support/sample_world.h"

namespace datakit {
void PrintTo(const FlyOptions& o, std::ostream* out) {
  *out << "api " << o.api << ", " << o.width << "x" << o.height << ", step " << o.step;
}
}  // namespace datakit

namespace {

namespace fs = std::filesystem;

using testsupport::Picture;
using testsupport::ReadBmp;

class Fly : public ::testing::TestWithParam<datakit::FlyOptions> {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("flyworld"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
};

TEST_P(Fly, TenSecondsLevelWithTheBomberAndTheTerrainDrawn) {
  datakit::FlyOptions o = GetParam();
  fs::path out = testsupport::UniqueTempDir("fly") / "last.bmp";
  o.out = out;
  o.world = testsupport::SampleWorldOnce::Folder();
  datakit::FlyReport r;
  std::string error;
  ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
  EXPECT_EQ(r.frames, static_cast<int>(std::lround(o.seconds / o.step)));
  EXPECT_EQ(r.startAltitude, 1000.0f);
  EXPECT_NEAR(r.altitude, r.startAltitude, 50.0f);  // trimmed level
  EXPECT_GT(r.speed, 80.0f);
  EXPECT_NEAR(r.heading < 180 ? r.heading : r.heading - 360, 0, 10.0f);

  Picture p;
  ASSERT_TRUE(ReadBmp(out, &p));
  ASSERT_EQ(p.width, o.width);
  ASSERT_EQ(p.height, o.height);
  // Sky above, grass below.
  EXPECT_GT(p.Share(0, p.height / 10, testsupport::LooksLikeSky), 0.9);
  // The road the flight follows crosses the bottom rows.
  EXPECT_GT(p.Share(p.height * 9 / 10, p.height, testsupport::LooksLikeGround), 0.8);
  EXPECT_GT(p.Share(p.height * 9 / 10, p.height, testsupport::LooksLikeGrass), 0.6);
  // The B-17 against the sky: pixels around its place that are not the sky of that row.
  ASSERT_TRUE(r.bomberInView);
  int bx = static_cast<int>(r.bomberScreen[0]), by = static_cast<int>(r.bomberScreen[1]);
  ASSERT_GT(bx, 4);
  ASSERT_LT(bx, p.width - 5);
  ASSERT_GT(by, 4);
  ASSERT_LT(by, p.height / 2);
  int unlikeSky = 0;
  for (int y = by - 4; y <= by + 4; y++) {
    const uint8_t* sky = p.At(1, y);
    for (int x = bx - 4; x <= bx + 4; x++) {
      const uint8_t* c = p.At(x, y);
      int d = std::abs(c[0] - sky[0]) + std::abs(c[1] - sky[1]) + std::abs(c[2] - sky[2]);
      unlikeSky += d > 40 ? 1 : 0;
    }
  }
  EXPECT_GE(unlikeSky, 6) << "at " << bx << ", " << by;
  std::error_code ec;
  fs::remove_all(out.parent_path(), ec);
}

datakit::FlyOptions Options(int api, int width, int height, float step) {
  datakit::FlyOptions o;
  o.api = api;
  o.seconds = 10;
  o.width = width, o.height = height;
  o.step = step;
  return o;
}

// Small pictures and long steps keep the runs short; the board opens at 640 x 480 only, and the
// bomber seen edge-on needs more than 160 x 120 to show through OpenGL.
INSTANTIATE_TEST_SUITE_P(BackEnds, Fly,
                         ::testing::Values(Options(0, 160, 120, 0.2f), Options(1, 640, 480, 0.2f),
                                           Options(2, 320, 240, 0.2f)),
                         [](const ::testing::TestParamInfo<datakit::FlyOptions>& info) {
                           return "Api" + std::to_string(info.param.api);
                         });

// The time of day: the sky above the horizon has the clear colour of the hour, and the sky
// line tells where the sun and moon stand. OpenGL shows 32-bit colour; the device back-end's
// 16-bit display holds each channel to within its step.
TEST(FlyTime, TheSkyOfTheHour) {
  testsupport::SampleWorldOnce::Write("flytime");
  struct Case {
    int api, hours, minutes;
    int clear[3];
    int tolerance;
    const char* line;
  } const cases[] = {
      {2, 7, 0, {115, 67, 152}, 2, "sky 07:00 sun 0 0 0 shown 0 moon -87360 -11144 0 shown 1 clear 115 67 152"},
      {0, 17, 30, {114, 72, 103}, 8, "moon 100000 7072 0 shown 1 clear 114 72 103"},
  };
  for (const Case& c : cases) {
    datakit::FlyOptions o = Options(c.api, 320, 240, 0.2f);
    o.seconds = 1;
    o.dayHours = c.hours, o.dayMinutes = c.minutes;
    fs::path out = testsupport::UniqueTempDir("flytime") / "sky.bmp";
    o.out = out;
    o.world = testsupport::SampleWorldOnce::Folder();
    datakit::FlyReport r;
    std::string error;
    ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
    EXPECT_NE(r.sky.find(c.line), std::string::npos) << r.sky;
    Picture p;
    ASSERT_TRUE(ReadBmp(out, &p));
    for (int ch = 0; ch < 3; ch++) {
      std::vector<int> v;
      for (int y = 0; y < p.height / 8; y++)
        for (int x = 0; x < p.width; x++) v.push_back(p.At(x, y)[ch]);
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      EXPECT_NEAR(v[v.size() / 2], c.clear[ch], c.tolerance) << "api " << c.api << " channel " << ch;
    }
    std::error_code ec;
    fs::remove_all(out.parent_path(), ec);
  }
  datakit::FlyOptions late = Options(0, 160, 120, 0.2f);
  late.dayHours = 24;
  late.out = "never.bmp";
  std::string error;
  EXPECT_FALSE(datakit::RunFly(late, nullptr, &error));
  EXPECT_NE(error.find("time of day"), std::string::npos);
  testsupport::SampleWorldOnce::Remove();
}

TEST(FlyOptions, OutOfRangeRequestsAreRefusedWithAReason) {
  struct Case {
    datakit::FlyOptions o;
    const char* reason;
  } cases[] = {
      {Options(3, 160, 120, 0.1f), "unknown back-end"},
      {Options(0, 32, 120, 0.1f), "size out of range"},
      {Options(1, 160, 120, 0.1f), "board back-end"},
      {Options(0, 160, 120, 0.5f), "step out of range"},
  };
  cases[3].o.out = "x.bmp";
  for (Case& c : cases) {
    c.o.out = "never.bmp";
    std::string error;
    EXPECT_FALSE(datakit::RunFly(c.o, nullptr, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  datakit::FlyOptions nan = Options(0, 160, 120, 0.1f);
  nan.seconds = NAN;
  nan.out = "never.bmp";
  std::string error;
  EXPECT_FALSE(datakit::RunFly(nan, nullptr, &error));
  EXPECT_FALSE(fs::exists("never.bmp"));
}

}  // namespace
