// The data kit's test scene drawn through the board back-end matches the picture of the
// device back-end within a small tolerance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datakit/lib/scene.h"
#include "platform/bytes.h"

namespace {

// Pixels are held as 0xRRGGBB. A picture that could not be read keeps width and height 0 and has
// no pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // top row first
};


// Draws the scene into a BMP through the chosen back-end and decodes that file. A failed render is
// recorded without stopping here; the size checks in the calling test then stop on the empty
// picture.
Picture Render(int api, const std::filesystem::path& file) {
  std::string error;
  Picture p;
  EXPECT_TRUE(datakit::RenderSceneBmp(api, 640, 480, file, &error)) << api << ": " << error;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 14-byte file header and the 40-byte info header make 54 bytes; a shorter file cannot hold
  // the fields read next.
  if (bmp.size() < 54) return p;
  uint32_t offset = LeU32(bmp.data() + 10);
  int32_t w = int32_t(LeU32(bmp.data() + 18)), h = int32_t(LeU32(bmp.data() + 22));
  int rows = h < 0 ? -h : h;
  // Four-byte pixels need no row padding, so 640 x 480 takes 1,228,800 bytes after the offset.
  if (w <= 0 || bmp.size() < offset + size_t(w) * size_t(rows) * 4) return p;
  p.width = w;
  p.height = rows;
  for (int y = 0; y < rows; ++y) {
    // A positive height means the bottom row is stored first, so y 0 reads stored row 479 of 480.
    int row = h > 0 ? rows - 1 - y : y;
    for (int x = 0; x < w; ++x) p.rgb.push_back(LeU32(bmp.data() + offset + (size_t(row) * size_t(w) + size_t(x)) * 4) & 0xFFFFFF);
  }
  return p;
}

TEST(GlideScene, MatchesTheDeviceBackEndsPicture) {
  auto dir = std::filesystem::temp_directory_path() / ("glide_scene_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  Picture device = Render(0, dir / "device.bmp");
  Picture board = Render(1, dir / "board.bmp");
  ASSERT_EQ(board.width, 640);
  ASSERT_EQ(board.height, 480);
  ASSERT_EQ(device.rgb.size(), board.rgb.size());

  // The same tolerance as the other back-ends: filtering and fog interpolation differ in
  // detail between the two rasterisers, the picture does not.
  double total = 0;
  size_t far = 0, distinct = 0;
  for (size_t i = 0; i < board.rgb.size(); ++i) {
    int worst = 0;
    for (int s = 0; s < 24; s += 8) {
      int d = std::abs(int((board.rgb[i] >> s) & 0xFF) - int((device.rgb[i] >> s) & 0xFF));
      total += d;
      worst = std::max(worst, d);
    }
    // A pixel counts once if its worst channel is more than 48 steps off.
    far += worst > 48;
    distinct += board.rgb[i] != board.rgb[0];
  }
  double mean = total / double(board.rgb.size() * 3);
  std::printf("board against device: mean difference %.2f, %zu pixels far off\n", mean, far);
  EXPECT_LT(mean, 8.0);
  // For 307,200 pixels the limit is 10,240.
  EXPECT_LT(far, board.rgb.size() / 30) << "pixels far off";
  // Two blank pictures would pass both limits above, so over half the pixels must differ from the
  // top left one.
  EXPECT_GT(distinct, board.rgb.size() / 2) << "the picture has content";
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

// A refused size must give an error text and leave no file behind.
TEST(GlideScene, OnlyTheBoardsSizesOpen) {
  std::string error;
  auto out = std::filesystem::temp_directory_path() / ("glide_size_" + std::to_string(getpid()) + ".bmp");
  EXPECT_FALSE(datakit::RenderSceneBmp(1, 320, 240, out, &error));
  EXPECT_NE(error.find("could not be opened"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
