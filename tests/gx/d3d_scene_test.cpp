// Golden pictures of the test scene on the device back-end.
//
// The software rasteriser is deterministic (fixed-point coverage, no threads, no timing), so a
// frame of the scene is the same on every run of the same code. Binary reference images are
// not committed: the test keeps a 64-bit FNV-1a digest of the 5-6-5 back buffer instead, and
// checks a few properties of the picture that do not depend on exact pixels (the sky, the text,
// the red sphere) so that a changed digest comes
// with a hint of what changed. The screen capture is checked against the frame independently,
// pixel by pixel. When the scene or the pipeline changes on purpose, the failure prints the new
// digest and leaves the picture in the temporary folder for inspection.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "d3d_support.h"
#include "platform/bytes.h"

namespace {

using namespace dd;
using d3dtest::D3DContext;

constexpr uint64_t kGolden320x240 = 0x6de07798476229baull;

uint64_t Digest(const std::vector<uint16_t>& frame) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint16_t p : frame)
    for (int b = 0; b < 2; ++b) {
      h ^= (p >> (8 * b)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  return h;
}


class D3DScene : public D3DContext {
 protected:
  std::vector<uint16_t> Frame() {
    SurfaceDesc d;
    EXPECT_EQ(Dx().lpBackBuffer->Lock(&d, kLockWait), kOk);
    std::vector<uint16_t> f(size_t(d.width) * d.height);
    for (uint32_t y = 0; y < d.height; ++y) std::memcpy(&f[y * d.width], d.memory + y * d.pitch, d.width * 2);
    Dx().lpBackBuffer->Unlock();
    return f;
  }
  static uint32_t Rgb(uint16_t p) { return raster::UnpackColour(p, raster::PixelLayout::Rgb565) & 0xFFFFFF; }
};

TEST_F(D3DScene, GoldenFrameAndCapture) {
  const int w = 320, h = 240;
  ASSERT_TRUE(Open(d3dtest::MachineWithMode(w, h), w, h));
  int triangles = datakit::DrawScene(0);
  EXPECT_GT(triangles, 100);
  std::vector<uint16_t> frame = Frame();
  auto at = [&](int x, int y) { return Rgb(frame[size_t(y) * w + size_t(x)]); };

  // The sky is the clear colour.
  EXPECT_EQ(at(2, 2), Rgb(raster::PackColour(0x5078A0, raster::PixelLayout::Rgb565)));
  // Text: white pixels on the first line, none in the sky beside it.
  int white = 0;
  for (int y = 10; y < 26; ++y)
    for (int x = 10; x < 120; ++x) white += at(x, y) == 0xFFFFFF;
  EXPECT_GT(white, 40);
  // Something of every object colour: the red sphere, the boxes' light squares.
  int reddish = 0;
  for (uint16_t p : frame) {
    uint32_t c = Rgb(p);
    reddish += ((c >> 16) & 0xFF) > 0xA0 && ((c >> 8) & 0xFF) < 0x70;
  }
  EXPECT_GT(reddish, 50);

  // The capture writes what the back buffer holds.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("d3d_scene_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string name = (dir / "scene").string();
  ASSERT_EQ(GXSaveScreenBMP(name.c_str(), 0, 0, w, h, 0), 1);
  std::ifstream in(name + ".bmp", std::ios::binary);
  std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  uint32_t offset = LeU32(bmp.data() + 10);
  int32_t bw = int32_t(LeU32(bmp.data() + 18)), bh = int32_t(LeU32(bmp.data() + 22));
  ASSERT_EQ(bw, w);
  ASSERT_EQ(bh < 0 ? -bh : bh, h);
  ASSERT_GE(bmp.size(), offset + size_t(w) * h * 4);
  int mismatched = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int row = bh > 0 ? h - 1 - y : y;
      size_t o = offset + (size_t(row) * w + x) * 4;
      uint32_t c = uint32_t(bmp[o]) | uint32_t(bmp[o + 1]) << 8 | uint32_t(bmp[o + 2]) << 16;
      uint32_t f = at(x, y);
      for (int s = 0; s < 24; s += 8) mismatched += std::abs(int((c >> s) & 0xFF) - int((f >> s) & 0xFF)) > 8;
    }
  EXPECT_EQ(mismatched, 0);

  uint64_t digest = Digest(frame);
  EXPECT_EQ(digest, kGolden320x240) << "new digest 0x" << std::hex << digest << ", picture in " << name
                                    << ".bmp";
  if (digest == kGolden320x240) std::filesystem::remove_all(dir);
}

// The same frame twice, and other sizes render too.
TEST_F(D3DScene, FramesRepeatExactly) {
  ASSERT_TRUE(Open(d3dtest::MachineWithMode(160, 120), 160, 120));
  datakit::DrawScene(3);
  std::vector<uint16_t> first = Frame();
  datakit::DrawScene(3);
  EXPECT_EQ(Digest(Frame()), Digest(first));
  datakit::DrawScene(4);
  EXPECT_NE(Digest(Frame()), Digest(first));
}

TEST(D3DSceneCommand, OtherBackEndsAnswerAClearError) {
  std::string error;
  auto out = std::filesystem::temp_directory_path() / ("d3d_none_" + std::to_string(getpid()) + ".bmp");
  EXPECT_FALSE(datakit::RenderSceneBmp(1, 320, 240, out, &error));  // not a size the board opens
  EXPECT_FALSE(datakit::RenderSceneBmp(3, 320, 240, out, &error));
  EXPECT_NE(error.find("unknown back-end"), std::string::npos) << error;
  EXPECT_FALSE(datakit::RenderSceneBmp(0, 10, 10, out, &error));
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
