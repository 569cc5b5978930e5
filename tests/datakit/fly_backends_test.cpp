// The sample flight seen from the cockpit (clouds, the B-17 with its propeller discs, the
// panel, the status line and the log) is the same picture on the three back-ends: the board
// and OpenGL within 3 levels a channel of the device on average.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datakit/lib/fly.h"
#include "platform/raster.h"
#include "support/picture.h"
#include "support/sample_world.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

testsupport::Picture FlyCockpit(int api, const fs::path& dir, float seconds = 1.0f) {
  datakit::FlyOptions o;
  o.api = api;
  o.seconds = seconds;
  o.step = 0.2f;
  o.view = 6;
  o.out = dir / ("api" + std::to_string(api) + ".bmp");
  o.world = testsupport::SampleWorldOnce::Folder();
  datakit::FlyReport r;
  std::string error;
  testsupport::Picture p;
  EXPECT_TRUE(datakit::RunFly(o, &r, &error)) << "api " << api << ": " << error;
  EXPECT_TRUE(testsupport::ReadBmp(o.out, &p)) << "api " << api;
  return p;
}

TEST(FlyBackEnds, TheCockpitViewIsTheSamePictureOnEveryBackEnd) {
  testsupport::SampleWorldOnce::Write("flybackends");
  fs::path dir = testsupport::UniqueTempDir("flybackends");
  testsupport::Picture device = FlyCockpit(0, dir);
  ASSERT_EQ(device.width, 640);
  ASSERT_EQ(device.height, 480);
  for (int api : {1, 2}) {
    testsupport::Picture other = FlyCockpit(api, dir);
    ASSERT_EQ(other.rgb.size(), device.rgb.size()) << "api " << api;
    double total = 0;
    for (size_t i = 0; i < device.rgb.size(); ++i) total += std::abs(int(device.rgb[i]) - int(other.rgb[i]));
    double mean = total / double(device.rgb.size());
    std::printf("api %d against the device: %.2f levels a channel\n", api, mean);
    EXPECT_LE(mean, 3.0) << "api " << api;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  testsupport::SampleWorldOnce::Remove();
}

// The software back-ends hold each frame's drawing and leave out the world's pixels that the
// cockpit panel replaces: every frame drawn so is the very same as the world drawn whole.
TEST(FlyBackEnds, TheWorldBehindTheCockpitIsLeftOutWithoutChangingAPixel) {
  testsupport::SampleWorldOnce::Write("flyleftout");
  fs::path dir = testsupport::UniqueTempDir("flyleftout");
  raster::SetHeldCheck(true);
  for (int api : {0, 1}) {
    const uint64_t before = raster::HeldPixelsLeftOut(), mismatches = raster::HeldCheckMismatches();
    FlyCockpit(api, dir, 0.4f);
    // The panel covers the lower third of the screen and more, the terrain behind it (the
    // first frame loads textures, which draws what is held before the panel comes).
    EXPECT_GT(raster::HeldPixelsLeftOut() - before, uint64_t(640 * 100)) << "api " << api;
    EXPECT_EQ(raster::HeldCheckMismatches() - mismatches, 0u) << "api " << api;
  }
  raster::SetHeldCheck(false);
  std::error_code ec;
  fs::remove_all(dir, ec);
  testsupport::SampleWorldOnce::Remove();
}

}  // namespace
