// The sample flight on each back-end: it runs its simulated seconds level at 1000 m, and its
// last frame shows the terrain below the sky and the B-17 ahead.
#include <gtest/gtest.h>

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
  EXPECT_GT(p.Share(p.height * 9 / 10, p.height, testsupport::LooksLikeGrass), 0.8);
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
