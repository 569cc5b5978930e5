// The board and OpenGL back-ends draw what the device back-end draws: text and 2D lines under
// a cockpit's near plane (0.15: the 2D primitives then sit at a reciprocal depth of 6.67,
// beyond what the 3D vertices ever reach) pixel for pixel, and the colours of textures with
// graded alpha within a few levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datakit/lib/scene.h"
#include "gx/gxtex.h"
#include "gx/opengl_driver.h"
#include "platform/bytes.h"

namespace {

namespace fs = std::filesystem;
constexpr int kW = 640, kH = 480;

// The frame's pixels as 0x00RRGGBB, top row first.
std::vector<uint32_t> ReadPicture(const fs::path& bmp) {
  std::ifstream in(bmp, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> rgb;
  if (d.size() < 54) return rgb;
  uint32_t offset = LeU32(d.data() + 10);
  int32_t w = int32_t(LeU32(d.data() + 18)), h = int32_t(LeU32(d.data() + 22));
  int rows = std::abs(h);
  if (w != kW || rows != kH || d.size() < offset + size_t(w) * size_t(rows) * 4) return rgb;
  for (int y = 0; y < rows; ++y) {
    int row = h > 0 ? rows - 1 - y : y;
    for (int x = 0; x < w; ++x)
      rgb.push_back(LeU32(d.data() + offset + (size_t(row) * size_t(w) + size_t(x)) * 4) & 0xFFFFFFu);
  }
  return rgb;
}

// Opens back-end `api`, runs `draw` in a frame cleared to black and answers the picture.
template <typename F>
std::vector<uint32_t> Frame(int api, float nearZ, F draw) {
  if (api == 2) gltest::PinMesaDriver();
  datakit::UseDisplayWithMode(kW, kH);
  static GXC context;
  std::string error;
  if (!datakit::OpenSceneContext(&context, api, kW, kH, 10, &error)) {
    ADD_FAILURE() << "api " << api << ": " << error;
    return {};
  }
  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  GXBeginFrame(0, 0, kW, kH);
  GXPerspective(0.77f, float(kW) / float(kH), nearZ, 5000.0f);
  GXClear(0xFF000000u, 3);
  context.SetFog(0, 0, 0, 0, 0, 0, 0);
  draw(context);
  GXEndFrame();
  fs::path out = fs::temp_directory_path() / ("backend_agree_" + std::to_string(api) + "_" + std::to_string(getpid()));
  EXPECT_TRUE(GXSaveScreenBMP(out.c_str(), 0, 0, kW, kH, 0)) << "api " << api;
  datakit::CloseSceneContext(&context);
  fs::path file = out;
  file += ".bmp";
  std::vector<uint32_t> picture = ReadPicture(file);
  fs::remove(file);
  return picture;
}

// Which pixels are lit (any channel above half).
std::vector<bool> Lit(const std::vector<uint32_t>& picture) {
  std::vector<bool> lit;
  for (uint32_t p : picture) lit.push_back((p & 0x808080u) != 0);
  return lit;
}

std::vector<bool> Draw(int api, float nearZ) {
  return Lit(Frame(api, nearZ, [](GXC& c) {
    GXSelectFont(&c.defaultFont);
    GXPrint(0xFFFFFFFFu, "Escort the Fortress north", 20.0f, 40.0f);
    GXPrint(0xFFFFFF00u, "Simulation Paused 0123456789", 300.0f, 470.0f);
    GXEndText();
    GXDrawLine2D(0xFFFFFFFFu, 20.0f, 100.0f, 300.0f, 100.0f);
  }));
}

TEST(BackEndText, TextAndLinesUnderANearPlaneShowAlikeOnEveryBackEnd) {
  for (float nearZ : {1.0f, 0.15f}) {
    std::vector<bool> device = Draw(0, nearZ);
    ASSERT_EQ(device.size(), size_t(kW * kH));
    size_t lit = 0;
    for (bool b : device) lit += b;
    ASSERT_GT(lit, 500u) << "the device back-end draws the text";
    for (int api : {1, 2}) {
      std::vector<bool> other = Draw(api, nearZ);
      ASSERT_EQ(other.size(), device.size()) << "api " << api;
      size_t differ = 0;
      for (size_t i = 0; i < device.size(); ++i) differ += device[i] != other[i];
      EXPECT_LE(differ, lit / 50) << "api " << api << " near " << nearZ << ": " << differ << " of " << lit
                                  << " lit pixels differ";
    }
  }
}

}  // namespace

namespace {

// A texture loaded as one with graded alpha (kind 67) keeps its colours on the board: stored
// in three bits of red and green and two of blue its light colours came out up to 63 levels
// brighter.
TEST(BackEndAgree, ColoursOfTexturesWithGradedAlphaStayClose) {
  auto draw = [](GXC&) {
    GXPushTextureByName("scenebox", 67, 3);
    GXDrawTexturedRect2D(0, 0, kW, kH, 0, 0, 32, 32, 1.0f);
    GXPopTexture();
  };
  std::vector<uint32_t> device = Frame(0, 1.0f, draw), board = Frame(1, 1.0f, draw);
  ASSERT_EQ(device.size(), size_t(kW * kH));
  ASSERT_EQ(board.size(), device.size());
  double total = 0;
  for (size_t i = 0; i < device.size(); ++i)
    for (int s = 0; s < 24; s += 8) total += std::abs(int((device[i] >> s) & 0xFF) - int((board[i] >> s) & 0xFF));
  double mean = total / double(device.size() * 3);
  EXPECT_GT(device[kW * kH / 2], 0x404040u) << "the texture is drawn";
  EXPECT_LT(mean, 16.0) << "board against device, levels a channel";
}

}  // namespace
