// The sky's sprite textures: each with an alpha map of its size, clear at its corners so that no
// sprite shows a square edge; the one-bit forms keyed, the others graded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "datakit/lib/datakit.h"
#include "datakit/lib/textures.h"
#include "gx/gxtex.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(SkyTextures, EachHasAnAlphaMapClearAtItsCorners) {
  fs::path root = testsupport::UniqueTempDir("skytex");
  datakit::Layout l = datakit::MakeLayout(root);
  for (const auto& f : datakit::Formats())
    if (f.name == "skytextures") f.write(l);
  std::vector<std::string> names = datakit::SkyTextureNames();
  // The count is pinned: adding a texture to the list or taking one away means changing it here
  // too.
  ASSERT_EQ(names.size(), 11u);
  for (const std::string& name : names) {
    std::vector<uint8_t> colour = datakit::ReadFile(l.data / (name + ".bmp"));
    std::vector<uint8_t> alpha = datakit::ReadFile(l.data / (name + "a.bmp"));
    BMPPicture c{}, a{};
    ASSERT_EQ(BMPReadPicture(&c, colour.data(), colour.size()), 0) << name;
    ASSERT_EQ(BMPReadPicture(&a, alpha.data(), alpha.size()), 0) << name;
    ASSERT_EQ(c.width, a.width) << name;
    ASSERT_EQ(c.height, a.height) << name;
    // y counts from the top: in a bottom-up picture of height 64, y 0 is stored row 63. The result
    // is a palette index, not a colour.
    auto at = [](const BMPPicture& p, int x, int y) {
      int row = p.bottomUp ? p.height - 1 - y : y;
      return p.rows[static_cast<size_t>(row) * p.width + x];
    };
    int w = a.width, h = a.height;
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
      EXPECT_EQ(a.palette[at(a, x, y)] & 0xFF, 0u) << name << " corner " << x << "," << y;
    bool oneBit = name.find("1bit") != std::string::npos;
    int graded = 0, opaque = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        // The low byte of the palette entry is the alpha: 0 is clear, 255 opaque, and the values
        // between count as graded.
        uint32_t v = a.palette[at(a, x, y)] & 0xFF;
        graded += v > 0 && v < 255;
        opaque += v == 255;
        // Index 0 is the key in the one-bit colour pictures, so it must stand wherever the alpha
        // is clear. The size checks above let x and y serve for both pictures.
        if (oneBit && v == 0) EXPECT_EQ(at(c, x, y), 0) << name << ": the key where clear";
      }
    if (oneBit) {
      EXPECT_EQ(graded, 0) << name;
      EXPECT_GT(opaque, w * h / 2) << name;
    } else {
      // On a 64 by 64 picture this asks for more than 409 graded pixels of 4,096.
      EXPECT_GT(graded, w * h / 10) << name;
    }
  }
  fs::remove_all(root);
}

}  // namespace
