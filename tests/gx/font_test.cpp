// Bitmap fonts: glyph sheets measured into glyph records, text measured and printed.
#include <gtest/gtest.h>

#include <string>

#include "texsupport.h"

namespace {

using datakit::Bmp8;
using texsupport::AddFile;
using texsupport::Dev;

// Runs the callback with stderr captured and returns what it wrote there. GXDebugLineCount is a
// global that outlives one capture, so it goes back to zero first and each captured run starts
// from the same count.
std::string Captured(const std::function<void()>& run) {
  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  run();
  return testing::internal::GetCapturedStderr();
}

class Font : public texsupport::TexContext {
 protected:
  // Draws a frame one texel thick in palette entry 1 around a w x h interior; (x0, y0) is the
  // corner of the frame, not of the interior. A 7 x 5 box at column 0 covers columns 0 to 8, so a
  // box placed at column 8 shares that edge with it.
  static void Box(Bmp8& b, int x0, int y0, int w, int h) {
    for (int i = 0; i <= w + 1; ++i) b.At(x0 + i, y0) = b.At(x0 + i, y0 + h + 1) = 1;
    for (int j = 0; j <= h + 1; ++j) b.At(x0, y0 + j) = b.At(x0 + w + 1, y0 + j) = 1;
  }
  GXFont font_{};
};

TEST_F(Font, MeasuresTheKitSheetAndLoadsItAsATexture) {
  AddFile("q5font.bmp", datakit::MakeFontSheet(256, 1, 256));
  Create();
  const GXFont& f = C().defaultFont;
  EXPECT_EQ(std::string(f.name), "q5font");
  EXPECT_EQ(f.height, 9.0f);
  EXPECT_EQ(f.quadHeight, 9.0f);
  EXPECT_EQ(f.spacing, 1.0f);
  EXPECT_EQ(f.baselineOffset, 2.0f);
  ASSERT_NE(f.texture, &C().nullTexture);
  EXPECT_EQ(f.texture->format.code, GX_FMT_ARGB1555);
  // 'A' (65) is box 65: 36 boxes a row, boxes 7 x 10 texels apart.
  const GXGlyph& a = f.glyphs[65];
  EXPECT_EQ(a.advance, 6.0f);
  EXPECT_EQ(a.quadWidth, 6.0f);
  EXPECT_EQ(a.x, 29 * 7 + 1.0f);
  EXPECT_EQ(a.y, 11.0f);
  // Glyph edges are stored at texel centres: the glyph starts at texel 204 and is 6 wide, which
  // gives 204.5 / 256 on the left and 210.5 / 256 on the right.
  EXPECT_FLOAT_EQ(a.left, (204 + 0.5f) / 256);
  EXPECT_FLOAT_EQ(a.top, (11 + 0.5f) / 256);
  EXPECT_FLOAT_EQ(a.right, (210 + 0.5f) / 256);
  EXPECT_FLOAT_EQ(a.bottom, (20 + 0.5f) / 256);
  // The glyph's texels in the font's texture: white ink, keyed background.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 6; ++x) {
      uint32_t texel = GXTextureGetTexel(f.texture, 204 + x, 11 + y);
      EXPECT_EQ(texel, datakit::FontInk('A', x, y) ? 0xFFFFFFFFu : 0x00FF00FFu) << x << "," << y;
    }
  // Spacing counts after the last character too: (6 + 1) + (6 + 1) = 14, not 13.
  EXPECT_EQ(GXTextWidth(&f, "AW"), 14.0f);
  EXPECT_EQ(GXTextWidth(&f, ""), 0.0f);
  EXPECT_EQ(GXCharWidth(&f, 200), 7.0f);
  EXPECT_EQ(GXFontHeight(&f), 9.0f);
}

TEST_F(Font, GlyphsOfAnotherHeightAreDroppedButUseTheirCode) {
  Bmp8 sheet = datakit::MakeBmp8(32, 32, {0x00FF00FF, 0x00808080, 0x00FFFFFF}, 0);
  Box(sheet, 0, 0, 7, 5);
  Box(sheet, 8, 0, 6, 7);
  Box(sheet, 15, 0, 4, 5);
  AddFile("three.bmp", sheet);
  Create();
  int result = 0;
  std::string log = Captured([&] { result = GXLoadFont(&font_, "three", 1.0f, 0.0f, GX_FMT_ARGB1555, 0x103); });
  // GXLoadFont answers -1 for success, even with a glyph dropped, and 1 for the failures in the
  // next test.
  EXPECT_EQ(result, -1);
  EXPECT_NE(log.find("Warning! ASCII char of non-uniform height dropped from file."), std::string::npos) << log;
  EXPECT_EQ(font_.height, 5.0f);
  EXPECT_EQ(font_.glyphs[0].advance, 7.0f);
  // The second box is 7 high against the 5 set by the first, so its record stays zero. It still
  // uses up code 1, which makes the third box code 2, with its interior one texel inside the frame
  // at column 15.
  EXPECT_EQ(font_.glyphs[1].advance, 0.0f);
  EXPECT_EQ(font_.glyphs[1].right, 0.0f);
  EXPECT_EQ(font_.glyphs[2].advance, 4.0f);
  EXPECT_EQ(font_.glyphs[2].x, 16.0f);
  EXPECT_EQ(font_.glyphs[3].advance, 0.0f);
  EXPECT_EQ(GXTextWidth(&font_, "\x02\x02"), 10.0f);
}

TEST_F(Font, BadSheetsLogAndLeaveTheFontEmpty) {
  // Every pixel is entry 0, so there is no second colour that could be a box frame.
  AddFile("blank.bmp", datakit::MakeBmp8(16, 16, {0x00FF00FF}, 0));
  std::vector<uint8_t> cut = datakit::EncodeBmp8(datakit::MakeFontSheet(64, 1, 20));
  // Byte 28 of a BMP file is the low byte of its bits-per-pixel field, so the header now disagrees
  // with the eight-bit data behind it.
  cut[28] = 4;  // four bits a pixel
  Dev().files["fourbit.bmp"] = cut;
  Create();
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"blank", "Can't find frame color!  Blank bmp file?  Can't build a font!"},
      {"fourbit", "BMP_BitmapInfoHeader() failed on file 'fourbit'."},
      {"nowhere", "GXLoadFont() failed: Unable to find font file 'nowhere.bmp'"},
  };
  for (const Case& c : cases) {
    int result = 0;
    std::string log = Captured([&] { result = GXLoadFont(&font_, c.name, 1.0f, 0.0f, GX_FMT_ARGB1555, 0x103); });
    EXPECT_EQ(result, 1) << c.name;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(font_.height, 0.0f);
    EXPECT_EQ(font_.glyphs[65].advance, 0.0f);
  }
}

}  // namespace

namespace {

TEST_F(Font, PrintsQuadsInBatchesOfEightOnTheBaseline) {
  AddFile("q5font.bmp", datakit::MakeFontSheet(256, 1, 256));
  Create();
  GXBeginFrame(0, 0, 639, 479);
  GXFont& f = C().defaultFont;
  GXSelectFont(&f);
  EXPECT_EQ(C().selectedFont, &f);
  EXPECT_EQ(GXGetState(GX_RS_BLEND), 1u);
  GXPrint(0xFFFFFFFF, "AWAWAWAWA", 10.0f, 100.0f);
  GXEndText();
  EXPECT_EQ(C().selectedFont, nullptr);
  EXPECT_EQ(GXGetState(GX_RS_BLEND), 0u);
  // Nine characters make one full batch of eight quads (8 x 6 = 48 indices) and one of a single
  // quad (6 indices). The count is taken after GXEndText, when the partly filled batch is out as
  // well.
  ASSERT_EQ(Dev().batches.size(), 2u);
  const texsupport::DrawnBatch& first = Dev().batches[0];
  EXPECT_EQ(first.texture, "q5font");
  ASSERT_EQ(first.indices.size(), 48u);
  ASSERT_EQ(Dev().batches[1].indices.size(), 6u);
  // Triangles (top-left, bottom-right, bottom-left) and (top-left, top-right, bottom-right).
  const GXGlyph& a = f.glyphs[65];
  const GXGlyph& w = f.glyphs[87];
  // Looks a vertex up through the index list, so the test depends on the order of the triangle
  // corners and not on how the vertices are stored.
  auto corner = [&](int i) { return first.vertices[first.indices[static_cast<size_t>(i)]]; };
  GXScreenVertex tl = corner(0), br = corner(1), bl = corner(2), tr = corner(4);
  EXPECT_EQ(tl.x, 10.0f);
  EXPECT_EQ(tl.y, 89.0f);  // bottom 100 - 2, top 9 above it
  EXPECT_EQ(br.x, 16.0f);
  EXPECT_EQ(br.y, 98.0f);
  EXPECT_EQ(bl.x, 10.0f);
  EXPECT_EQ(tr.y, 89.0f);
  EXPECT_FLOAT_EQ(tl.u, a.left);
  EXPECT_FLOAT_EQ(tl.v, a.top);
  EXPECT_FLOAT_EQ(br.u, a.right);
  EXPECT_FLOAT_EQ(br.v, a.bottom);
  EXPECT_EQ(tl.colour0, 0xFFFFFFFFu);
  // The second character starts one texel of spacing after the first.
  GXScreenVertex next = first.vertices[first.indices[6]];
  EXPECT_EQ(next.x, 17.0f);
  EXPECT_FLOAT_EQ(next.u, w.left);
  // The whole string's width, and the last batch's one quad where the ninth character goes.
  EXPECT_EQ(GXTextWidth(&f, "AWAWAWAWA"), 63.0f);
  // Eight characters of 6 + 1 texels come before the ninth, which puts it at 10 + 56 = 66.
  EXPECT_EQ(Dev().batches[1].vertices[Dev().batches[1].indices[0]].x, 10.0f + 8 * 7);
}

TEST_F(Font, TextCrossingTheViewportIsClipped) {
  AddFile("q5font.bmp", datakit::MakeFontSheet(256, 1, 256));
  Create();
  GXBeginFrame(0, 0, 639, 479);
  GXSelectFont(&C().defaultFont);
  GXPrint(0xFFFFFFFF, "WWWW", 630.0f, 100.0f);
  GXEndText();
  // Without a batch the loop below would check nothing and pass. The second W starts at 637 and
  // crosses the edge at 639; the third and fourth start beyond it.
  ASSERT_FALSE(Dev().batches.empty());
  for (const auto& b : Dev().batches)
    for (uint16_t i : b.indices) EXPECT_LE(b.vertices[i].x, 639.0f);
}

}  // namespace
