// The 2D drawing layer: regions, device contexts on surfaces and memory bitmaps, blits,
// pattern fills, text; and the display layer's colour-keyed copies and off-screen surfaces
// out of video memory.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ddraw.h"
#include "platform/gdi.h"

namespace {

using gdi::Rect;

// Copies the rectangles into a vector, so a whole region can be compared with a literal list in
// one expectation. The order is the one the region stores.
std::vector<Rect> RectsOf(const gdi::Region* r) {
  return std::vector<Rect>(gdi::RegionRects(r), gdi::RegionRects(r) + gdi::RegionRectCount(r));
}

// Adds up width times height per rectangle. The sum equals the covered area only while a region's
// rectangles don't overlap, so the area checks below also fail if a union keeps the shared part
// twice.
int Area(const gdi::Region* r) {
  int a = 0;
  for (const Rect& x : RectsOf(r)) a += x.Width() * x.Height();
  return a;
}

TEST(GdiRegion, CombineUnionIntersectDifference) {
  gdi::Region* a = gdi::CreateRectRgn(0, 0, 10, 10);
  gdi::Region* b = gdi::CreateRectRgn(5, 5, 15, 15);
  gdi::Region* r = gdi::CreateRectRgn(0, 0, 0, 0);
  // The destination must already exist, so r starts as an empty region and each combine replaces
  // its contents. Two 10x10 squares sharing a 5x5 corner give 100 + 100 - 25 = 175.
  EXPECT_EQ(gdi::CombineRgn(r, a, b, gdi::kCombineOr), gdi::kRegionComplex);
  EXPECT_EQ(Area(r), 175);
  EXPECT_TRUE(gdi::PtInRegion(r, 12, 12));
  // This point is inside the union's bounding box but in neither square, so a test against the box
  // alone would get it wrong.
  EXPECT_FALSE(gdi::PtInRegion(r, 12, 2));
  EXPECT_EQ(gdi::CombineRgn(r, a, b, gdi::kCombineAnd), gdi::kRegionSimple);
  EXPECT_EQ(RectsOf(r), (std::vector<Rect>{{5, 5, 10, 10}}));
  EXPECT_EQ(gdi::CombineRgn(r, a, b, gdi::kCombineDiff), gdi::kRegionComplex);
  EXPECT_EQ(Area(r), 75);
  EXPECT_EQ(gdi::CombineRgn(r, a, a, gdi::kCombineDiff), gdi::kRegionNull);
  Rect box;
  // The difference above left r empty, so the union is built again; the box, corner and equality
  // checks below rely on it.
  gdi::CombineRgn(r, a, b, gdi::kCombineOr);
  gdi::GetRgnBox(r, &box);
  EXPECT_EQ(box, (Rect{0, 0, 15, 15}));
  gdi::Region* same = gdi::CreateRectRgn(0, 0, 15, 15);
  gdi::Region* corners = gdi::CreateRectRgn(0, 0, 0, 0);
  // The 15x15 box minus the union leaves two 5x5 corners: 225 - 175 = 50.
  gdi::CombineRgn(corners, same, r, gdi::kCombineDiff);
  EXPECT_EQ(Area(corners), 50);
  EXPECT_FALSE(gdi::EqualRgn(r, same));
  // Here corners is both a source and the destination, so its old rectangles have to be read
  // before they are replaced.
  gdi::CombineRgn(corners, r, corners, gdi::kCombineOr);
  EXPECT_TRUE(gdi::EqualRgn(corners, same));
  // Repeated unions of neighbours stay few rectangles.
  gdi::Region* strip = gdi::CreateRectRgn(0, 0, 1, 10);
  for (int x = 1; x < 100; ++x) {
    gdi::Region* piece = gdi::CreateRectRgn(x, 0, x + 1, 10);
    gdi::CombineRgn(strip, strip, piece, gdi::kCombineOr);
    gdi::DeleteRegion(piece);
  }
  // The 100 unit-wide pieces share edges and have equal heights, so they must merge into the
  // single rectangle 0..100; without merging there would be 100.
  EXPECT_EQ(gdi::RegionRectCount(strip), 1u);
  for (gdi::Region* g : {a, b, r, same, corners, strip}) gdi::DeleteRegion(g);
  // Comes last so that the forced failure hits the creation below and not one the test still
  // needs.
  gdi::InjectRegionFailures(1);
  EXPECT_EQ(gdi::CreateRectRgn(0, 0, 1, 1), nullptr);
}

TEST(GdiDc, PixelsClipOriginAndMonoToColour) {
  gdi::Bitmap* screen = gdi::CreateScreenBitmap(32, 32);
  gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectBitmap(dc, screen);
  gdi::FillRect(dc, {0, 0, 32, 32}, 0xFFFFFF);
  EXPECT_EQ(gdi::GetPixel(dc, 3, 3), 0xFFFFFFu);  // white reads back as white in 5-6-5
  EXPECT_EQ(gdi::GetPixel(dc, 32, 3), gdi::kInvalidColour);
  // A clip of two squares and an origin.
  gdi::Region* clip = gdi::CreateRectRgn(0, 0, 8, 8);
  gdi::Region* more = gdi::CreateRectRgn(16, 16, 24, 24);
  gdi::CombineRgn(clip, clip, more, gdi::kCombineOr);
  gdi::SelectClipRgn(dc, clip);
  gdi::SetViewportOrg(dc, 4, 4);
  // With the origin at 4,4 this covers 4..32, and the clip cuts it to 4..8 and 16..24 on each
  // axis. The clip doesn't move with the origin: if it did, its first square would reach 12 and
  // the pixel at 10,10 would be painted.
  gdi::FillRect(dc, {0, 0, 28, 28}, 0x0000FF);
  // Origin and clip are reset so the reads below use plain bitmap coordinates.
  gdi::SetViewportOrg(dc, 0, 0);
  gdi::SelectClipRgn(dc, nullptr);
  EXPECT_EQ(gdi::GetPixel(dc, 5, 5), 0x0000FFu);
  EXPECT_EQ(gdi::GetPixel(dc, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(gdi::GetPixel(dc, 20, 20), 0x0000FFu);
  EXPECT_EQ(gdi::GetPixel(dc, 2, 2), 0xFFFFFFu);  // before the origin's offset
  // A 1-bit mask into colour: 0 bits take the text colour, 1 bits the background colour.
  gdi::Bitmap* mono = gdi::CreateMonoBitmap(4, 1, true);
  // Clears one bit, at x 1; the others stay 1 and act as background.
  gdi::SetMonoPixel(mono, 1, 0, 0);
  gdi::DC* mdc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectBitmap(mdc, mono);
  gdi::SetTextColor(dc, 0x000000);
  gdi::SetBkColor(dc, 0xFFFFFF);
  gdi::FillRect(dc, {0, 30, 4, 31}, 0x00FF00);
  // The mask is turned into colours first and then ORed with the green already there: white OR
  // green gives white at x 0, black OR green leaves green at x 1.
  gdi::BitBlt(dc, 0, 30, 4, 1, mdc, 0, 0, gdi::kSrcPaint);
  EXPECT_EQ(gdi::GetPixel(dc, 0, 30), 0xFFFFFFu);
  EXPECT_EQ(gdi::GetPixel(dc, 1, 30), 0x00FF00u);
  // Invert over an ellipse leaves the corners.
  gdi::FillRect(dc, {0, 0, 32, 32}, 0x000000);
  gdi::PatBlt(dc, {0, 0, 32, 32}, gdi::kDstInvert, true);
  EXPECT_EQ(gdi::GetPixel(dc, 16, 16), 0xFFFFFFu);
  EXPECT_EQ(gdi::GetPixel(dc, 0, 0), 0x000000u);
  // Stretch doubles each pixel.
  gdi::FillRect(dc, {0, 0, 2, 1}, 0x0000FF);
  gdi::SetPixel(dc, 1, 0, 0x00FF00);
  // Source and target are the same bitmap, but the areas don't overlap. Columns 10 and 11 come
  // from source x 0, columns 12 and 13 from x 1.
  gdi::StretchBlt(dc, 10, 10, 4, 2, dc, 0, 0, 2, 1, gdi::kSrcCopy);
  EXPECT_EQ(gdi::GetPixel(dc, 11, 11), 0x0000FFu);
  EXPECT_EQ(gdi::GetPixel(dc, 12, 10), 0x00FF00u);
  gdi::DeleteDC(mdc);
  gdi::DeleteBitmap(mono);
  gdi::DeleteDC(dc);
  gdi::DeleteBitmap(screen);
  gdi::DeleteRegion(clip);
  gdi::DeleteRegion(more);
}

// Positions and sizes at the ends of the 32-bit range: the part on the target is drawn, the rest
// is not, and no corner sum overflows.
TEST(GdiDc, StretchAndBlitWithFarPositionsAndHugeSizes) {
  gdi::Bitmap* screen = gdi::CreateScreenBitmap(16, 16);
  gdi::Bitmap* picture = gdi::CreateScreenBitmap(4, 4);
  gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
  gdi::DC* sdc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectBitmap(dc, screen);
  gdi::SelectBitmap(sdc, picture);
  gdi::FillRect(sdc, {0, 0, 4, 4}, 0x0000FF);
  // The one green pixel, in the top right corner, shows which source column a copy really read.
  gdi::SetPixel(sdc, 3, 0, 0x00FF00);
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  // Target rectangle, source rectangle, then the pixel to probe. In the fourth case INT32_MIN +
  // INT32_MAX is -1, so the area ends left of column 0. In the fifth, target column 0 lies 3 into
  // the copy and so shows source column 3, the green one.
  struct Case {
    int32_t x, y, w, h, sx, sy, sw, sh;
    int32_t px, py;
    gdi::Colour want;  // at (px, py) afterwards
  } cases[] = {
      {kMax - 2, 0, 100, 4, 0, 0, 100, 4, 0, 0, 0x000000},     // far right: nothing
      {5, 0, kMax, 1, 0, 0, 4, 1, 15, 0, 0x0000FF},            // stretched over the whole row
      {0, 2, 4, 1, kMax - 1, 0, 4, 1, 1, 2, 0x000000},         // source far right: nothing
      {kMin, 4, kMax, 1, 0, 0, 4, 1, 0, 4, 0x000000},          // ends before the target
      {-3, 6, 4, 1, 0, 0, 4, 1, 0, 6, 0x00FF00},               // partly off the left edge
      {0, kMax - 1, 16, 16, 0, 0, 4, 4, 0, 15, 0x000000},      // far below
  };
  for (const Case& c : cases) {
    // Clears the target each round, so that a pixel drawn by an earlier case can't satisfy a later
    // one.
    gdi::FillRect(dc, {0, 0, 16, 16}, 0x000000);
    // The call reports success even when no part of the copy lands on the target.
    EXPECT_EQ(gdi::StretchBlt(dc, c.x, c.y, c.w, c.h, sdc, c.sx, c.sy, c.sw, c.sh, gdi::kSrcCopy), 1) << c.x;
    EXPECT_EQ(gdi::GetPixel(dc, c.px, c.py), c.want) << c.x << "," << c.y;
  }
  gdi::DeleteDC(sdc);
  gdi::DeleteDC(dc);
  gdi::DeleteBitmap(picture);
  gdi::DeleteBitmap(screen);
}

TEST(GdiText, MeasureDrawAndEllipsis) {
  gdi::Font* f = gdi::CreateFont(-16, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 2, 0, "DejaVu Sans");
  ASSERT_NE(f, nullptr);
  // A font object can exist without a file behind it, and the measurements below need a real face.
  if (std::string(gdi::FontFilePath(f)).empty()) GTEST_SKIP() << "no font on this machine";
  gdi::Bitmap* screen = gdi::CreateScreenBitmap(200, 40);
  gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectBitmap(dc, screen);
  gdi::SelectFont(dc, f);
  gdi::TextMetrics tm;
  ASSERT_TRUE(gdi::GetTextMetrics(dc, &tm));
  // A negative height asks for the character height without internal leading, so the full line
  // height is at least 16.
  EXPECT_GE(tm.height, 16);
  gdi::Size one, two;
  gdi::GetTextExtent(dc, "W", 1, &one);
  gdi::GetTextExtent(dc, "WW", 2, &two);
  EXPECT_EQ(two.cx, 2 * one.cx);
  int fit = 0;
  int32_t pos[4];
  // The limit is one pixel more than two letters need, so the third doesn't fit. The positions are
  // still filled for all four characters, beyond the fit count, so the array needs room for each.
  gdi::GetTextExtentEx(dc, "WWWW", 4, one.cx * 2 + 1, &fit, pos, nullptr);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(pos[3], 4 * one.cx);
  // Windows-1252: 0x80 is the euro sign and has a glyph of its own.
  EXPECT_EQ(gdi::CodePoint1252(0x80), 0x20ACu);
  gdi::Size euro;
  gdi::GetTextExtent(dc, "\x80", 1, &euro);
  EXPECT_GT(euro.cx, 0);
  // Drawing marks pixels in the text colour inside the rectangle only.
  gdi::FillRect(dc, {0, 0, 200, 40}, 0xFFFFFF);
  gdi::SetBkMode(dc, gdi::kTransparent);
  gdi::SetTextColor(dc, 0x000000);
  Rect r{10, 0, 60, 40};
  // Twelve letters are far wider than the 50-pixel rectangle, so the text has to be shortened to
  // stay inside. The length -1 means the string runs to its terminator.
  gdi::DrawText(dc, "WWWWWWWWWWWW", -1, &r, gdi::kDtSingleLine | gdi::kDtVCenter | gdi::kDtEndEllipsis);
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (gdi::GetPixel(dc, x, y) == 0) (x >= 10 && x < 60 ? inside : outside)++;
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  Rect calc{0, 0, 40, 0};
  // Only measures: the text is broken at spaces to fit 40 pixels, and the returned height must
  // cover at least two lines.
  int h = gdi::DrawText(dc, "aa bb cc dd", -1, &calc, gdi::kDtWordBreak | gdi::kDtCalcRect);
  EXPECT_GE(h, 2 * tm.height);
  gdi::DeleteDC(dc);
  gdi::DeleteBitmap(screen);
  gdi::DeleteFont(f);
}

// A width narrows the glyphs to that average ('x') width at the same height; 0 keeps the face's.
TEST(GdiText, WidthNarrowsTheGlyphsAtTheSameHeight) {
  gdi::Font* own = gdi::CreateFont(-16, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 2, 0, "DejaVu Sans");
  ASSERT_NE(own, nullptr);
  if (std::string(gdi::FontFilePath(own)).empty()) GTEST_SKIP() << "no font on this machine";
  gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectFont(dc, own);
  gdi::TextMetrics base;
  gdi::Size wide;
  ASSERT_TRUE(gdi::GetTextMetrics(dc, &base));
  gdi::GetTextExtent(dc, "Formation", 9, &wide);
  // The first round asks for the face's own average width, which must change nothing beyond
  // rounding; the others narrow to three quarters and a half.
  for (int32_t average : {base.averageWidth, base.averageWidth * 3 / 4, base.averageWidth / 2}) {
    SCOPED_TRACE(average);
    gdi::Font* f = gdi::CreateFont(-16, average, 0, 0, 400, 0, 0, 0, 1, 0, 0, 2, 0, "DejaVu Sans");
    ASSERT_NE(f, nullptr);
    gdi::SelectFont(dc, f);
    gdi::TextMetrics tm;
    gdi::Size size;
    ASSERT_TRUE(gdi::GetTextMetrics(dc, &tm));
    gdi::GetTextExtent(dc, "Formation", 9, &size);
    EXPECT_NEAR(tm.averageWidth, average, 1);
    EXPECT_EQ(tm.height, base.height);
    // The text width should shrink in the same ratio as the average width. The tolerance of 6.5
    // allows half a pixel of rounding for each of the nine characters, plus 2.
    EXPECT_NEAR(double(size.cx), double(wide.cx) * average / base.averageWidth, 9.0 * 0.5 + 2);
    // Selects the first font again before deleting f, so the device context isn't left holding a
    // deleted font.
    gdi::SelectFont(dc, own);
    gdi::DeleteFont(f);
  }
  gdi::DeleteDC(dc);
  gdi::DeleteFont(own);
}

TEST(DisplayKeyedBlit, KeyedPlainAndStretchedCopiesAndOffscreenVideoFailure) {
  dd::DisplayScript script = dd::DisplayDefaultScript();
  script.drivers[0].failOffscreenVideo = 1;
  dd::DisplaySetScript(script);
  dd::DrawObject* draw = nullptr;
  ASSERT_EQ(dd::DisplayCreate(nullptr, &draw), dd::kOk);
  dd::SurfaceDesc sd;
  sd.flags = dd::kSdCaps | dd::kSdWidth | dd::kSdHeight;
  sd.width = 4;
  sd.height = 2;
  sd.caps = dd::kScOffscreen | dd::kScVideoMemory;
  dd::Surface* src = nullptr;
  EXPECT_EQ(draw->CreateSurface(sd, &src), dd::kErrOutOfVideoMemory);
  ASSERT_EQ(draw->CreateSurface(sd, &src), dd::kOk);  // only the next one failed
  sd.width = 8;
  sd.height = 4;
  dd::Surface* dst = nullptr;
  ASSERT_EQ(draw->CreateSurface(sd, &dst), dd::kOk);
  // The fill differs from both source colours, so a pixel the keyed copy skipped can be told from
  // one it wrote.
  dst->Blt(nullptr, nullptr, nullptr, dd::kBltColourFill, 0x1111);
  src->Blt(nullptr, nullptr, nullptr, dd::kBltColourFill, 0xF81F);
  // Left, top, right, bottom with the last two exclusive: a single pixel at 1,0.
  int32_t one[4] = {1, 0, 2, 1};
  src->Blt(one, nullptr, nullptr, dd::kBltColourFill, 0x07E0);
  // Both ends of the range are equal, so just this one colour is left out of keyed copies.
  dd::ColourKey key{0xF81F, 0xF81F};
  src->SetColourKey(dd::kColourKeySrcBlt, &key);
  int32_t to[4] = {0, 0, 4, 2};
  ASSERT_EQ(dst->Blt(to, src, nullptr, dd::kBltKeySrc, 0), dd::kOk);
  // The 4x2 source fills 8x2 here, doubled across and unchanged in height, below the plain copy in
  // rows 0 and 1.
  int32_t stretched[4] = {0, 2, 8, 4};
  ASSERT_EQ(dst->Blt(stretched, src, nullptr, dd::kBltKeySrc, 0), dd::kOk);
  dd::SurfaceDesc d;
  ASSERT_EQ(dst->Lock(&d, 0), dd::kOk);
  // The pitch counts bytes and may exceed the 16 that a row of pixels takes, so rows are stepped
  // by it. The pointer is good only until Unlock.
  auto at = [&](int x, int y) {
    uint16_t v;
    std::memcpy(&v, d.memory + y * d.pitch + x * 2, 2);
    return v;
  };
  EXPECT_EQ(at(0, 0), 0x1111);  // keyed out
  EXPECT_EQ(at(1, 0), 0x07E0);
  EXPECT_EQ(at(2, 2), 0x07E0);  // stretched: source x 1 covers destination 2..3
  EXPECT_EQ(at(3, 2), 0x07E0);
  EXPECT_EQ(at(4, 2), 0x1111);
  dst->Unlock();
  dst->Release();
  src->Release();
  draw->Release();
  // Puts the default script back, so the changed one doesn't carry over into tests that run later
  // in the same process.
  dd::DisplaySetScript(dd::DisplayDefaultScript());
}

}  // namespace
