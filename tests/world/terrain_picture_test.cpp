// The sample world's terrain drawn on the software back-end: ground, forests, road, town.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "datakit/lib/datakit.h"
#include "datakit/lib/terrain_scene.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(TerrainPicture, SampleWorldFromAbove) {
  fs::path dir = testsupport::UniqueTempDir("terrain-picture");
  fs::path out = dir / "terrain.bmp";
  std::string error;
  ASSERT_TRUE(datakit::RenderTerrainBmp(0, 320, 240, out, &error)) << error;
  std::vector<unsigned char> bmp = datakit::ReadFile(out);
  fs::remove_all(dir);
  ASSERT_GT(bmp.size(), 54u);
  uint32_t offset, bpp = bmp[28];
  int32_t w, h;
  std::memcpy(&offset, &bmp[10], 4);
  std::memcpy(&w, &bmp[18], 4);
  std::memcpy(&h, &bmp[22], 4);
  ASSERT_EQ(bpp, 32u);
  ASSERT_EQ(w, 320);
  int sky = 0, green = 0, grey = 0, other = 0;
  for (int y = 0; y < std::abs(h); y++)
    for (int x = 0; x < w; x++) {
      const unsigned char* p = &bmp[offset + (static_cast<size_t>(y) * w + x) * 4];
      int b = p[0], g = p[1], r = p[2];
      if (b > g && b > r) sky++;
      else if (g > r + 20 && g > b + 20) green++;
      else if (std::abs(r - g) < 20 && std::abs(g - b) < 30 && r > 90) grey++;
      else other++;
    }
  int all = w * std::abs(h);
  EXPECT_GT(sky, all / 10);    // the sky above the horizon
  EXPECT_GT(green, all / 3);   // grass and forests
  EXPECT_GT(grey, 50);         // the road
  EXPECT_GT(other, 20);        // roofs of the town
}

}  // namespace
