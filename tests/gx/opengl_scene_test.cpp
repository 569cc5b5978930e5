// The data kit's test scene drawn through the OpenGL back-end on Mesa matches the picture of
// the device back-end within a small tolerance.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datakit/lib/scene.h"
#include "gx/opengl_driver.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // 4 bytes each, blue green red x, as the capture stores them
};

uint32_t Le(const std::vector<uint8_t>& d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(d[at + i]) << (8 * i);
  return v;
}

Picture Render(int api, int width, int height) {
  fs::path out = fs::temp_directory_path() /
                 ("opengl_scene_" + std::to_string(api) + "_" + std::to_string(getpid()) + ".bmp");
  std::string error;
  EXPECT_TRUE(datakit::RenderSceneBmp(api, width, height, out, &error)) << "api " << api << ": " << error;
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(out);
  Picture p;
  if (file.size() < 54) return p;
  EXPECT_EQ(Le(file, 28, 2), 32u);
  p.width = int(Le(file, 18, 4));
  p.height = std::abs(int(Le(file, 22, 4)));
  size_t offset = Le(file, 10, 4), bytes = size_t(p.width) * p.height * 4;
  if (offset + bytes <= file.size()) p.pixels.assign(file.begin() + offset, file.begin() + offset + bytes);
  return p;
}

TEST(OpenGLScene, MatchesTheDeviceBackEndsPicture) {
  gltest::PinMesaDriver();
  const int w = 320, h = 240;
  Picture reference = Render(0, w, h);
  Picture gl = Render(2, w, h);
  ASSERT_EQ(reference.pixels.size(), size_t(w) * h * 4);
  ASSERT_EQ(gl.pixels.size(), reference.pixels.size());

  // Per channel: the mean difference stays small and few pixels differ much (filtering and
  // fog interpolation differ in detail between the two rasterisers).
  uint64_t total = 0;
  int far = 0, reddish = 0;
  for (size_t i = 0; i < gl.pixels.size(); i += 4) {
    int worst = 0;
    for (int k = 0; k < 3; ++k) {
      int d = std::abs(int(gl.pixels[i + k]) - int(reference.pixels[i + k]));
      total += uint64_t(d);
      worst = std::max(worst, d);
    }
    far += worst > 48;
    reddish += gl.pixels[i + 2] > 0xA0 && gl.pixels[i + 1] < 0x90;
  }
  double mean = double(total) / double(size_t(w) * h * 3);
  EXPECT_LT(mean, 8.0);
  EXPECT_LT(far, w * h / 30) << "pixels far off";
  EXPECT_GT(reddish, 50) << "the red sphere is there";
  // The sky at the top-left is the clear colour, exactly.
  EXPECT_EQ(gl.pixels[(size_t(h - 3) * w + 2) * 4 + 2], 0x50);
}

}  // namespace
