// Screen capture to 32-bit BMP files through the frame-buffer slots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/tempdir.h"
#include "texsupport.h"
#include "platform/bytes.h"

namespace {

namespace fs = std::filesystem;
using texsupport::Dev;


// Gives each test a fresh context and its own directory for the captured files. The base set-up
// runs first, and the directory goes last in tear-down, after the base has finished.
class Capture : public texsupport::TexContext {
 protected:
  void SetUp() override {
    TexContext::SetUp();
    dir_ = testsupport::UniqueTempDir("capture");
    Create();
  }
  void TearDown() override {
    TexContext::TearDown();
    fs::remove_all(dir_);
  }
  // Stores the pixel lowest byte first in rows of fbWidth pixels. Call SetFrameBuffer before it,
  // since the pixel size and width come from there. Coordinates are not checked.
  void SetPixel(int x, int y, uint32_t v) {
    int bytes = Dev().fbFormat.bytesPerPixel;
    for (int k = 0; k < bytes; ++k)
      Dev().fb[(static_cast<size_t>(y) * Dev().fbWidth + x) * bytes + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  fs::path dir_;
};

TEST_F(Capture, WritesA32BitFileBottomRowFirst) {
  texsupport::SetFrameBuffer(8, 4, GX_FMT_RGB565);
  SetPixel(0, 3, 0xF800);  // bottom row: red, green
  SetPixel(1, 3, 0x07E0);
  SetPixel(0, 0, 0x001F);  // top row: blue
  std::string name = (dir_ / "screen000").string();
  // The function adds the .bmp extension itself, so the name is passed without one.
  ASSERT_EQ(GXSaveScreenBMP(name.c_str(), 0, 0, 8, 4, 0), 1);
  std::vector<unsigned char> f = datakit::ReadFile(name + ".bmp");
  ASSERT_EQ(f.size(), 54u + 8 * 4 * 4);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(LeU32(f.data() + 2), f.size());
  EXPECT_EQ(LeU32(f.data() + 10), 54u);
  EXPECT_EQ(LeU32(f.data() + 14), 40u);
  EXPECT_EQ(LeU32(f.data() + 18), 8u);
  EXPECT_EQ(LeU32(f.data() + 22), 4u);
  EXPECT_EQ(f[26] | f[27] << 8, 1);
  EXPECT_EQ(f[28] | f[29] << 8, 32);
  EXPECT_EQ(LeU32(f.data() + 30), 0u);
  EXPECT_EQ(LeU32(f.data() + 54), 0x00FF0000u);       // blue, green, red, 0 in memory order
  EXPECT_EQ(LeU32(f.data() + 58), 0x0000FF00u);
  // A row takes 8 * 4 = 32 bytes, so the fourth stored row starts at 54 + 96 = 150.
  EXPECT_EQ(LeU32(f.data() + 54 + 3 * 32), 0x000000FFu);  // the top row comes last
  EXPECT_EQ(Dev().locksHeld, 0);
  // One read per row, with the lock given back at the end.
  EXPECT_EQ(Dev().reads, 4);
}

TEST_F(Capture, ReadsARectangleOfA32BitDisplayWithoutSwappingChannels) {
  texsupport::SetFrameBuffer(8, 4, GX_FMT_ARGB8888);
  SetPixel(2, 2, 0x00123456);
  SetPixel(4, 1, 0x00ABCDEF);
  std::string name = (dir_ / "screen001").string();
  // The right and bottom edges are exclusive: 2 to 5 and 1 to 3 give 3 by 2 pixels.
  ASSERT_EQ(GXSaveScreenBMP(name.c_str(), 2, 1, 5, 3, 0), 1);
  std::vector<unsigned char> f = datakit::ReadFile(name + ".bmp");
  ASSERT_EQ(f.size(), 54u + 3 * 2 * 4);
  EXPECT_EQ(LeU32(f.data() + 18), 3u);
  EXPECT_EQ(LeU32(f.data() + 22), 2u);
  EXPECT_EQ(LeU32(f.data() + 54), 0x00123456u);
  // Pixel (4, 1) is in the upper row, stored second, at column 2: 1 * 3 + 2 = 5.
  EXPECT_EQ(LeU32(f.data() + 54 + 5 * 4), 0x00ABCDEFu);
}

TEST_F(Capture, StopsWhenTheFrameBufferWillNotLock) {
  texsupport::SetFrameBuffer(8, 4, GX_FMT_RGB565);
  Dev().lockFails = true;
  std::string name = (dir_ / "screen002").string();
  EXPECT_EQ(GXSaveScreenBMP(name.c_str(), 0, 0, 8, 4, 0), 0);
  // The lock must succeed before the file is created, so a failure leaves nothing on disk.
  EXPECT_FALSE(fs::exists(name + ".bmp"));
  EXPECT_EQ(Dev().reads, 0);
}

}  // namespace
