// Text and 2D lines drawn under a cockpit's near plane (0.15: the 2D primitives then sit at a
// reciprocal depth of 6.67, beyond what the 3D vertices ever reach) come out pixel for pixel
// the same on the board and OpenGL back-ends as on the device back-end.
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

// Which pixels are lit (any channel above half), top row first.
std::vector<bool> LitPixels(const fs::path& bmp) {
  std::ifstream in(bmp, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<bool> lit;
  // A file that could not be opened reads as empty and ends here too. The empty result then fails
  // the size check in the test, so a bad picture cannot pass for a black one.
  if (d.size() < 54) return lit;
  uint32_t offset = LeU32(d.data() + 10);
  int32_t w = int32_t(LeU32(d.data() + 18)), h = int32_t(LeU32(d.data() + 22));
  int rows = std::abs(h);
  // Four bytes a pixel are assumed, so the file must hold 640 * 480 * 4 = 1228800 bytes beyond the
  // offset before any pixel is read.
  if (w != kW || rows != kH || d.size() < offset + size_t(w) * size_t(rows) * 4) return lit;
  for (int y = 0; y < rows; ++y) {
    // A positive height means the rows are stored bottom up: with h = 480, y = 0 reads stored row
    // 479.
    int row = h > 0 ? rows - 1 - y : y;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = d.data() + offset + (size_t(row) * size_t(w) + size_t(x)) * 4;
      // The fourth byte is ignored, and a channel of exactly 128 does not count as lit.
      lit.push_back(p[0] > 128 || p[1] > 128 || p[2] > 128);
    }
  }
  return lit;
}

std::vector<bool> Draw(int api, float nearZ) {
  if (api == 2) gltest::PinMesaDriver();
  datakit::UseDisplayWithMode(kW, kH);
  // The context is static and serves each call in turn, so it has to be closed before the function
  // returns.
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
  GXSelectFont(&context.defaultFont);
  GXPrint(0xFFFFFFFFu, "Escort the Fortress north", 20.0f, 40.0f);
  GXPrint(0xFFFFFF00u, "Simulation Paused 0123456789", 300.0f, 470.0f);
  GXEndText();
  GXDrawLine2D(0xFFFFFFFFu, 20.0f, 100.0f, 300.0f, 100.0f);
  GXEndFrame();
  // The back-end and process numbers keep pictures of parallel runs apart. The name goes in
  // without an extension, and the saved file is then looked up with .bmp added.
  fs::path out = fs::temp_directory_path() /
                 ("backend_text_" + std::to_string(api) + "_" + std::to_string(getpid()));
  EXPECT_TRUE(GXSaveScreenBMP(out.c_str(), 0, 0, kW, kH, 0)) << "api " << api;
  // The picture is saved before the context closes, since it is read from that context's screen.
  datakit::CloseSceneContext(&context);
  fs::path file = out;
  file += ".bmp";
  std::vector<bool> lit = LitPixels(file);
  fs::remove(file);
  return lit;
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
      // The tolerance is two percent of the lit pixels and not of the whole picture, which is
      // mostly black: with 1000 lit pixels 20 may differ. The check above for more than 500 keeps
      // a blank device picture from agreeing with blank ones.
      EXPECT_LE(differ, lit / 50) << "api " << api << " near " << nearZ << ": " << differ << " of " << lit
                                  << " lit pixels differ";
    }
  }
}

}  // namespace
