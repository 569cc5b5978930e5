// GUI bitmaps, region files, masks, cells and drawing, the cache, and the image controls.
#include <cstring>
#include <map>

#include "app/res.h"
#include "platform/ddraw.h"
#include "gui_fixture.h"

using namespace guitest;
using datakit::Bmp24;
using datakit::NamedCell;

namespace {

// Appends the low byte first whatever the byte order of the host: 0xDEADBEEF becomes EF BE AD DE.
void Le32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// A region file written by hand: the count, then 40-byte records.
std::vector<uint8_t> HandRegion() {
  std::vector<uint8_t> v;
  Le32(v, 4);
  // A record is 4 name bytes, a filler word and four x, y points, 4 + 4 + 32 = 40 bytes. The
  // parser should take the corners from points 0 and 2, so the other points and the filler hold
  // values that would show up at once in a wrong rectangle.
  auto record = [&](const char name[4], int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    v.insert(v.end(), name, name + 4);
    Le32(v, 0xDEADBEEF);
    for (int32_t p : {x0, y0, x1, y1, x2, y2, -7777, 8888}) Le32(v, uint32_t(p));
  };
  record("NORM", 1, 2, 99, 99, 11, 12);
  record("NORM", 5, 5, 0, 0, 6, 6);
  // Names shorter than four characters are padded with zero bytes, and the table must list this
  // one as "TL" without them.
  record("TL\0\0", 0, 0, -500000, 7, 4, 4);
  record("SEL1", 10, 20, 123456, -99999, 30, 40);
  return v;
}

// Four records give three cells, since NORM occurs twice.
TEST(GuiRegionFile, HandWrittenTable) {
  std::vector<uint8_t> v = HandRegion();
  std::map<std::string, GuiRect> cells;
  std::string error;
  ASSERT_TRUE(GuiParseRegionFile(v.data(), v.size(), &cells, &error)) << error;
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells["NORM"], (GuiRect{1, 2, 11, 12}));  // the first record of a name wins
  EXPECT_EQ(cells["TL"], (GuiRect{0, 0, 4, 4}));
  EXPECT_EQ(cells["SEL1"], (GuiRect{10, 20, 30, 40}));  // points 1 and 3 are not read
  // A count beyond the file is refused (it was trusted).
  v[0] = 5;
  // Five records would need 4 + 5 * 40 = 204 bytes, and the file has 164.
  EXPECT_FALSE(GuiParseRegionFile(v.data(), v.size(), &cells, &error));
  // Three bytes cannot even hold the count.
  EXPECT_FALSE(GuiParseRegionFile(v.data(), 3, &cells, &error));
}

TEST(GuiBmpFile, HeaderFieldsAreCheckedAgainstTheFile) {
  // Three pixels take 9 bytes, padded to 12 in the file, so the two rows occupy 24 bytes there
  // although the picture itself holds 18.
  Bmp24 p{3, 2, std::vector<uint8_t>(18, 0x80)};
  std::vector<uint8_t> good = datakit::EncodeBmp24(p);
  std::string error;
  EXPECT_TRUE(GuiCheckBmpFile(good.data(), good.size(), &error)) << error;
  // Each case overwrites one header field, low byte first, in a fresh copy of the good file, so
  // that a refusal can come only from that field. The last case asks for a height of 3, which
  // needs 36 bytes of rows where 24 are stored.
  struct Case {
    size_t offset;
    uint32_t value;
    const char* what;
  } cases[] = {{10, 4000, "bits offset"}, {2, 100000, "file size"}, {18, 0, "width"}, {22, 9000, "height"},
               {28, 7, "depth"}, {14, 9999, "info size"}, {22, 3, "rows beyond the file"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < 4 && c.offset + i < bad.size(); ++i) bad[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
    if (c.offset == 28) bad[30] = 0, bad[31] = 0;
    EXPECT_FALSE(GuiCheckBmpFile(bad.data(), bad.size(), &error)) << c.what;
  }
  // Rows padded to four bytes: a file cut inside the last row's padding is refused.
  EXPECT_FALSE(GuiCheckBmpFile(good.data(), good.size() - 1, &error));
}

TEST_F(GuiTest, MaskTakesOnlyPureWhite) {
  // The first pixel misses white by one step in a single channel, the closest a colour can come
  // and still have to stay opaque.
  Bmp24 p{2, 1, {254, 255, 255, 255, 255, 255}};
  AddBitmap("maskpair.bmp", p, {});
  GuiBitmap* b = GuiBitmapCacheAcquire("maskpair.bmp", kGuiBmpMask);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->mask, nullptr);
  uint32_t c = 0;
  // With 1 as the last argument the pixel is read from the mask instead of the picture: white
  // there means opaque, black transparent.
  ASSERT_TRUE(GuiBitmapGetPixel(b, &c, 0, 0, 1));
  EXPECT_EQ(c, 0xFFFFFFu);  // 254: opaque
  ASSERT_TRUE(GuiBitmapGetPixel(b, &c, 1, 0, 1));
  EXPECT_EQ(c, 0u);  // 255: transparent
  // The picture is two pixels wide, so x = 2 is already outside and the call reports failure.
  EXPECT_FALSE(GuiBitmapGetPixel(b, &c, 2, 0, 1));
  GuiBitmapCacheRelease(b);
  // Without any white there is no mask.
  Bmp24 q{2, 1, {10, 20, 30, 254, 254, 254}};
  AddBitmap("nowhite.bmp", q, {});
  b = GuiBitmapCacheAcquire("nowhite.bmp", kGuiBmpMask);
  ASSERT_NE(b, nullptr);
  // A null mask is thus a normal result of kGuiBmpMask, and code that uses the mask has to allow
  // for it.
  EXPECT_EQ(b->mask, nullptr);
  GuiBitmapCacheRelease(b);
}

TEST_F(GuiTest, CellLookupsIgnoreCaseAndRefuseLongNames) {
  Bmp24 p{8, 8, std::vector<uint8_t>(192, 0x40)};
  std::vector<uint8_t> rgn = HandRegion();
  AddBitmap("cells.bmp", p, {});
  // The bitmap is added without cells and the hand-written table is put beside it under the same
  // base name. The file must be written and mounted before the bitmap is acquired, as the cells
  // are expected to be there from then on.
  datakit::WriteFile(GuiEnvironment::Root() / "DATA" / "cells.RGN", rgn.data(), rgn.size());
  ResMountPattern("DATA\\cells.RGN");
  GuiBitmap* b = GuiBitmapCacheAcquire("cells.bmp", kGuiBmpMask);
  ASSERT_NE(b, nullptr);
  GuiRect r;
  EXPECT_TRUE(GuiFindBitmapRect(b, "tl", &r));
  EXPECT_TRUE(GuiFindBitmapRect(b, "Norm", &r));
  EXPECT_EQ(r, (GuiRect{1, 2, 11, 12}));
  // Five characters are one more than a cell name can have. The lookup must fail rather than cut
  // the name to NORM, which exists.
  EXPECT_FALSE(GuiFindBitmapRect(b, "NORMX", &r));
  // A failed lookup also empties the rectangle, so the NORM corners from the call before do not
  // linger in it.
  EXPECT_EQ(r, GuiRect{});
  GuiBitmapCacheRelease(b);
}

// Cells whose corners lie near the ends of the 32-bit range are left out of the table: drawing
// them overflowed the width and the corner sums.
TEST_F(GuiTest, FarOffCellsAreLeftOutAndDrawNothing) {
  // With these ends NORM would be kMax + 10 wide and SEL 4 - kMin high, and neither fits in 32
  // bits. CHCK is just one past the limit and SLCK exactly on it, which pins down where the table
  // stops accepting corners.
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  AddBitmap("farcells.bmp", Bmp24{8, 8, std::vector<uint8_t>(192, 0x40)},
            {{"NORM", {-10, 0, kMax, 4}}, {"SEL", {0, kMin, 4, 4}}, {"DIS", {0, 0, 4, 4}},
             {"CHCK", {kGuiCellLimit + 1, 0, 4, 4}}, {"SLCK", {-kGuiCellLimit, 0, kGuiCellLimit, 4}}});
  GuiBitmap* b = GuiBitmapCacheAcquire("farcells.bmp", kGuiBmpMask);
  ASSERT_NE(b, nullptr);
  GuiRect r;
  EXPECT_FALSE(GuiFindBitmapRect(b, "NORM", &r));
  EXPECT_FALSE(GuiFindBitmapRect(b, "SEL", &r));
  EXPECT_FALSE(GuiFindBitmapRect(b, "CHCK", &r));
  EXPECT_TRUE(GuiFindBitmapRect(b, "DIS", &r));
  EXPECT_TRUE(GuiFindBitmapRect(b, "SLCK", &r));  // at the limit: kept
  gdi::Bitmap* screen = gdi::CreateScreenBitmap(16, 16);
  gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectBitmap(dc, screen);
  GuiRect dest{2, 2, 14, 14};
  // Goes through the states with several cells absent. The drawing has to cope with each missing
  // cell, both at natural size and, below, stretched.
  for (int state = 0; state < 5; ++state) GuiDrawStateCell(b, dc, &dest, state, 0);
  GuiDrawStateCell(b, dc, &dest, 4, kGuiDrawStretch);
  // State 0 has no NORM cell to draw, and the return value of 0 says that nothing was drawn.
  EXPECT_EQ(GuiDrawStateCell(b, dc, &dest, 0, 0), 0);
  // The DC goes first, so that the bitmap is no longer selected into one when it is deleted.
  gdi::DeleteDC(dc);
  gdi::DeleteBitmap(screen);
  GuiBitmapCacheRelease(b);
}

TEST_F(GuiTest, CacheSharesByNameAndRereadsAfterRelease) {
  GuiBitmap* a = GuiBitmapCacheAcquire("listbox.BMP", kGuiBmpMask);
  // The names differ only in case, yet both calls must return the same object with a use count of
  // 2.
  GuiBitmap* b = GuiBitmapCacheAcquire("LISTBOX.bmp", kGuiBmpMask);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->useCount, 2u);
  // Release returns 0 while another user remains and 1 when the last one lets go. Even the first
  // release takes the entry out of the lookup, so the next acquire of that name loads a new object
  // while the old one stays valid for its remaining user.
  EXPECT_EQ(GuiBitmapCacheRelease(a), 0);
  GuiBitmap* c = GuiBitmapCacheAcquire("listbox.BMP", kGuiBmpMask);
  EXPECT_NE(c, a);  // read anew while the first lives on
  EXPECT_EQ(a->useCount, 1u);
  EXPECT_EQ(GuiBitmapCacheRelease(a), 1);
  // With kGuiBmpSizesOnly a missing file still yields an object. Without the flag the result is
  // null, as the next check shows.
  GuiBitmap* sizes = GuiBitmapCacheAcquire("missing.bmp", kGuiBmpSizesOnly);
  EXPECT_NE(sizes, nullptr);
  EXPECT_EQ(GuiBitmapCacheAcquire("missing2.bmp", 0), nullptr);
  // c and sizes are never released: clearing the cache (session close) destroys them.
}

TEST_F(GuiTest, LongNamesAreRefused) {
  // Makes a name of 42 characters with the extension. The bitmap is constructed directly, not
  // through the cache, to show that a refused name leaves an object without pixels that can still
  // be destroyed.
  std::string name(38, 'a');
  name += ".bmp";
  GuiBitmap b;
  GuiBitmapConstruct(&b, name.c_str(), 0);
  EXPECT_FALSE(GuiBitmapHasPixels(&b));
  GuiBitmapDestroy(&b);
}

// A source of 10 × 10 with a distinct colour per pixel.
Bmp24 Numbered(int w, int h) {
  // Red is x * 24 and green y * 24, so pixel (3, 2) gets 0x483040. Width and height must not
  // exceed 11: at 11 * 24 = 264 a channel would run over into the next one.
  Bmp24 p{w, h, std::vector<uint8_t>(size_t(w * h * 3))};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Fill(x, y, x + 1, y + 1, uint32_t((x * 24) << 16 | (y * 24) << 8 | 0x40));
  return p;
}

TEST_F(GuiTest, TilingTenByTenOverTwentyFiveByFifteen) {
  AddBitmap("tile10.bmp", Numbered(10, 10), {});
  GuiBitmap* b = GuiBitmapCacheAcquire("tile10.bmp", 0);
  ASSERT_NE(b, nullptr);
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // Gives the surroundings of the destination a known, even colour, so that drawing past its edges
  // can be seen.
  gdi::FillRect(dc, {0, 0, 60, 40}, 0x123456);
  // The destination is 25 by 15 pixels: two and a half tiles across and one and a half down, so
  // tiles are cut at the right and at the bottom.
  GuiRect dest{5, 5, 30, 20};
  EXPECT_EQ(GuiDrawBitmap(b, dc, &dest, nullptr, kGuiDrawTile), 1);
  gdi::DC* src = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectBitmap(src, b->bitmap);
  // The tiling starts at the destination's corner, not at the surface's origin: pixel (17, 16)
  // must show source pixel (2, 1).
  for (int y = 5; y < 20; ++y)
    for (int x = 5; x < 30; ++x) ASSERT_EQ(gdi::GetPixel(dc, x, y), gdi::GetPixel(src, (x - 5) % 10, (y - 5) % 10)) << x << "," << y;
  // Right and bottom are exclusive, so (30, 10) and (10, 20) are the first pixels outside. They
  // are compared with a distant pixel of the same fill, which holds whatever colour the surface
  // kept for it.
  EXPECT_EQ(gdi::GetPixel(dc, 30, 10), gdi::GetPixel(dc, 50, 30));  // nothing beyond the destination
  EXPECT_EQ(gdi::GetPixel(dc, 10, 20), gdi::GetPixel(dc, 50, 30));
  gdi::DeleteDC(src);
  GuiReleaseSurfaceDC(dc);
  GuiBitmapCacheRelease(b);
}

TEST_F(GuiTest, PositionCellsSelHexAndDisabledFallbacks) {
  Bmp24 p{40, 10, std::vector<uint8_t>(1200)};
  p.Fill(0, 0, 10, 10, 0xFF0000);
  p.Fill(10, 0, 20, 10, 0x00FF00);
  p.Fill(20, 0, 30, 10, 0x0000FF);
  // The colours tell the cells apart: SELA is red, DIS green and SEL1 blue.
  AddBitmap("posa.bmp", p, {{"SELA", {0, 0, 10, 10}}, {"DIS", {10, 0, 20, 10}}, {"SEL1", {20, 0, 30, 10}}});
  AddBitmap("posb.bmp", p, {{"SEL1", {20, 0, 30, 10}}});
  GuiBitmap* a = GuiBitmapCacheAcquire("posa.bmp", 0);
  GuiBitmap* b = GuiBitmapCacheAcquire("posb.bmp", 0);
  ASSERT_TRUE(a && b);
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  GuiRect d{0, 0, 10, 10};
  // The position is written as a hexadecimal digit after SEL, so position 10 looks for SELA.
  ASSERT_TRUE(GuiDrawPositionCell(a, dc, &d, 10, 0));
  EXPECT_EQ(gdi::GetPixel(dc, 5, 5), 0x0000FFu);  // red is 0x0000FF as a GDI colour
  // Position 0 draws DIS where the bitmap has it.
  ASSERT_TRUE(GuiDrawPositionCell(a, dc, &d, 0, 0));
  EXPECT_EQ(gdi::GetPixel(dc, 5, 5), 0x00FF00u);
  // This bitmap has no DIS cell, so position 0 falls back to SEL1. Its blue, 0x0000FF in the
  // picture, reads as 0xFF0000 from the DC.
  ASSERT_TRUE(GuiDrawPositionCell(b, dc, &d, 0, 0));
  EXPECT_EQ(gdi::GetPixel(dc, 5, 5), 0xFF0000u);
  GuiReleaseSurfaceDC(dc);
  GuiBitmapCacheRelease(a);
  GuiBitmapCacheRelease(b);
}

TEST_F(GuiTest, MaskCellHalvesDecideClicks) {
  // The MASK cell's upper half is white (takes clicks), its lower half black.
  Bmp24 p{40, 20, std::vector<uint8_t>(2400)};
  p.Fill(0, 0, 20, 20, 0x3050A0);
  p.Fill(20, 0, 40, 10, 0xFFFFFF);
  p.Fill(20, 10, 40, 20, 0x000000);
  AddBitmap("halves.bmp", p, {{"NORM", {0, 0, 20, 20}}, {"MASK", {20, 0, 40, 20}}});
  GuiRect r{100, 100, 120, 120};
  GuiPushButton* b = GuiCreateBitmapButton(root, &r, 5, 0, nullptr, "halves.bmp");
  ASSERT_NE(b, nullptr);
  GuiRunFrame();
  // imageCell is relative to the button, so screen points need the button's corner added as well.
  // Offsets 3 and 15 fall in the white and the black half of the 20 rows.
  GuiRect cell = b->imageCell;
  int32_t x = b->rect.left + cell.left + 10;
  EXPECT_EQ(GuiMaskHitTest(b, x, b->rect.top + cell.top + 3), 1);
  EXPECT_EQ(GuiMaskHitTest(b, x, b->rect.top + cell.top + 15), 0);
  // Clears what creating the button and the first frame logged, so that the counts below cover the
  // clicks alone.
  Log().clear();
  Click(x, b->rect.top + cell.top + 15);
  GuiRunFrame();
  // A click on the black half must send no command at all, though it lies inside the button's
  // rectangle.
  EXPECT_EQ(Count(-32768, kGuiCommand), 0);
  Click(x, b->rect.top + cell.top + 3);
  GuiRunFrame();
  // The count is still 1 in total, since the log was not cleared between the two clicks.
  EXPECT_EQ(Count(-32768, kGuiCommand), 1);
}

TEST_F(GuiTest, SwitchHotCellsStopAtTheFirstMissingNumber) {
  Bmp24 p{30, 10, std::vector<uint8_t>(900, 0x50)};
  // There is no HIT3, so reading ends after HIT2 and HIT4 never becomes a hot cell.
  AddBitmap("hot124.bmp", p,
            {{"SEL1", {0, 0, 30, 10}}, {"HIT1", {0, 0, 10, 10}}, {"HIT2", {5, 0, 20, 10}}, {"HIT4", {20, 0, 30, 10}}});
  GuiRect r{200, 200, 230, 210};
  GuiSwitch* s = GuiCreateSwitch(root, &r, 8, 0, nullptr, "hot124.bmp");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->hotCells, nullptr);
  EXPECT_EQ(s->hotCells->size(), 2u);
  GuiRunFrame();
  // The switch starts at x = 200, so this is x = 7 within it: inside HIT1 (0 to 10) and also
  // inside HIT2 (5 to 20).
  Mouse(9, 200 + 7, 205);  // overlapping cells 1 and 2: the higher number wins
  Mouse(1, 200 + 7, 205);
  GuiRunFrame();
  EXPECT_EQ(s->checked, 2);
  Mouse(9, 200 + 25, 205);  // only cell 4 is there: never read
  GuiRunFrame();
  EXPECT_EQ(s->checked, 2);
  Mouse(2, 200 + 25, 205);
  GuiRunFrame();
}

// The owner rebuilds its panel when the switch moves: the switch is destroyed inside the
// command it sends, and nothing of it is read afterwards.
int32_t DestroysSender(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  Log().push_back({w->id, message});
  if (message == kGuiCommand && b) GuiDestroyWindow(reinterpret_cast<GuiWindow*>(b));
  return GuiWindowProc(w, message, a, b);
}

TEST_F(GuiTest, SwitchDestroyedByTheCommandItSends) {
  Bmp24 p{30, 10, std::vector<uint8_t>(900, 0x50)};
  AddBitmap("hot12.bmp", p, {{"SEL1", {0, 0, 30, 10}}, {"HIT1", {0, 0, 10, 10}}, {"HIT2", {10, 0, 20, 10}}});
  GuiRect pr{190, 190, 260, 230};
  GuiWindow* owner = GuiCreateWindow(root, &pr, DestroysSender, 60, 0, nullptr, 1);
  // Child rectangles are relative to the owner: 190 + 10 puts the switch at (200, 200) on the
  // screen, and the mouse at x = 215 is over HIT2 (10 to 20).
  GuiRect r{10, 10, 40, 20};
  GuiSwitch* s = GuiCreateSwitch(owner, &r, 8, 0, nullptr, "hot12.bmp");
  ASSERT_NE(s, nullptr);
  GuiRunFrame();
  Log().clear();
  Mouse(9, 200 + 15, 205);  // the second cell
  Mouse(1, 200 + 15, 205);
  Mouse(2, 200 + 15, 205);
  GuiRunFrame();
  // Exactly one command may arrive. The mouse messages that follow the destruction must not reach
  // the switch again.
  EXPECT_EQ(Count(60, kGuiCommand), 1);
  // The window behind s is expected to be gone by now, so the pointer is only handed to
  // GuiIsWindowAlive and no field is read through it.
  EXPECT_FALSE(GuiIsWindowAlive(s));
}

TEST_F(GuiTest, ToggleButtonLooks) {
  GuiRect r{10, 10, 60, 40};
  GuiPushButton* b = GuiCreateBitmapButton(root, &r, 9, kGuiStyleToggle, nullptr, "toggle.bmp");
  ASSERT_NE(b, nullptr);
  GuiRunFrame();
  // Aims at the middle of the image rather than of the button, since the image need not fill the
  // 50 by 30 rectangle.
  int32_t x = b->rect.left + (b->imageCell.left + b->imageCell.right) / 2;
  int32_t y = b->rect.top + (b->imageCell.top + b->imageCell.bottom) / 2;
  Click(x, y);
  GuiRunFrame();
  EXPECT_EQ(b->checked, 1);
  // Checked and pressed draws SLCK; checked and disabled DSCK: the pixel at the centre is the
  // check mark over a darker or grey face.
  GuiRect slck, dsck;
  ASSERT_TRUE(GuiFindBitmapRect(b->bitmap, "SLCK", &slck));
  ASSERT_TRUE(GuiFindBitmapRect(b->bitmap, "DSCK", &dsck));
  // Disabling keeps checked at 1, and the two together select the DSCK cell.
  GuiSetState(b, kGuiStateDisabled, 1);
  GuiRunFrame();
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  uint32_t want = 0;
  // The expected colour is taken from the bitmap at the same offset (4, 14) within the cell, so
  // the test does not depend on the colours in toggle.bmp.
  GuiBitmapGetPixel(b->bitmap, &want, dsck.left + 4, dsck.top + 14, 0);
  EXPECT_EQ(gdi::GetPixel(dc, b->rect.left + b->imageCell.left + 4, b->rect.top + b->imageCell.top + 14), want);
  GuiReleaseSurfaceDC(dc);
}

TEST_F(GuiTest, CaptionRightOfImageWithoutAnchorWidensTheButton) {
  // Only 10 by 10 pixels, far too small for image and caption, so the final width must come from
  // the contents.
  GuiRect r{10, 10, 20, 20};
  GuiPushButton* b = GuiCreateBitmapButton(root, &r, 10, kGuiStyleTextRight, "A rather long caption", "ButBlk.bmp");
  GuiRunFrame();
  GuiRect norm;
  GuiFindBitmapRect(b->bitmap, "NORM", &norm);
  EXPECT_EQ(b->imageCell.left, 0);
  // The image keeps its natural width at the left edge, and the button grows to that width plus
  // the caption's plus 2 pixels.
  EXPECT_EQ(b->rect.Width(), norm.Width() + GuiGetTextWidth(2, "A rather long caption") + 2);
}

TEST_F(GuiTest, FrameFallsBackToStyleZeroCellsAndSevenCellsStretch) {
  Bmp24 p{24, 24, std::vector<uint8_t>(24 * 24 * 3)};
  p.Fill(0, 0, 24, 24, 0x00FF00);
  p.Fill(8, 8, 16, 16, 0xFF0000);
  std::vector<NamedCell> nine;
  const char* n[9] = {"LEFT", "RGHT", "TOP", "BTTM", "TL", "TR", "BL", "BR", "FILL"};
  // The 24 by 24 picture is cut into a grid of 8 by 8 cells: corners and edges are green, the
  // middle one, FILL, is red.
  const GuiRect rects[9] = {{0, 8, 8, 16}, {16, 8, 24, 16}, {8, 0, 16, 8}, {8, 16, 16, 24}, {0, 0, 8, 8},
                            {16, 0, 24, 8}, {0, 16, 8, 24}, {16, 16, 24, 24}, {8, 8, 16, 16}};
  for (int i = 0; i < 9; ++i) nine.push_back({n[i], rects[i]});
  AddBitmap("nine.bmp", p, nine);
  GuiBitmap* b = GuiBitmapCacheAcquire("nine.bmp", 0);
  ASSERT_NE(b, nullptr);
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  // The panel is 60 by 40, so (130, 120) is its centre and lies in the fill, while x = 101 lies
  // within the left edge, 8 pixels wide.
  GuiRect r{100, 100, 160, 140};
  EXPECT_EQ(GuiDrawPanelFrame(b, dc, &r, 1, 0), 1);  // style 1 missing: style 0 drawn
  EXPECT_EQ(gdi::GetPixel(dc, 130, 120), 0x0000FFu);  // fill
  EXPECT_EQ(gdi::GetPixel(dc, 101, 120), 0x00FF00u);  // left edge
  GuiReleaseSurfaceDC(dc);
  GuiBitmapCacheRelease(b);
}

// A picture drawn to a surface through a clip of two rectangles whose box is narrower than the
// rectangle asked for (a map repainted beside a menu that has just opened over it): inside the
// clip each pixel comes from its own place in the picture, outside it nothing changes, with the
// copy of what lies outside the clip and without one (the pool gives none).
TEST_F(GuiTest, ClippedSurfaceDrawingKeepsToTheClip) {
  Bmp24 picture{100, 40, std::vector<uint8_t>(100 * 40 * 3)};
  // A step in x changes red by 8, enough to survive in a 16-bit pixel, so a picture shifted
  // sideways by a single column is noticed. Green counts the blocks of 32 columns and blue follows
  // y: pixel (33, 2) has red 8, green 32 and blue 8.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 100; ++x) picture.Fill(x, y, x + 1, y + 1, uint32_t((x % 32) * 8) << 16 | uint32_t(x / 32 * 32) << 8 | uint32_t(y * 4));
  AddBitmap("ClipDraw.bmp", picture, {});
  GuiBitmap b;
  GuiBitmapConstruct(&b, "ClipDraw.bmp", kGuiBmpSurface);
  ASSERT_NE(b.surface, nullptr);
  dd::Surface* dest = GuiSession.offscreen;
  ASSERT_NE(dest, nullptr);
  // Copies a surface into rows of 16-bit pixels. Rows lie pitch bytes apart, which may be more
  // than the width needs. If the lock fails the result is empty, and the check for 600 rows below
  // catches that.
  auto pixels = [](dd::Surface* s) {
    dd::SurfaceDesc d;
    std::vector<std::vector<uint16_t>> rows;
    if (s->Lock(&d, dd::kLockWait) != dd::kOk) return rows;
    for (uint32_t y = 0; y < d.height; ++y) {
      auto* row = reinterpret_cast<const uint16_t*>(d.memory + size_t(y) * size_t(d.pitch));
      rows.emplace_back(row, row + d.width);
    }
    s->Unlock();
    return rows;
  };
  const auto source = pixels(b.surface);
  // The two clip parts have the common box (220, 200) to (280, 230), against a destination of
  // (200, 200) to (300, 240). An error that measures the picture from the box instead of the
  // destination would shift it by 20 columns.
  const GuiRect destRect{200, 200, 300, 240}, inside[2] = {{220, 200, 240, 210}, {260, 220, 280, 230}};
  // Kept so that the pool can be taken away for the second round and put back straight after the
  // call. The pointer is global, and other drawing uses it too.
  auto* const pool = PoolGUICdib;
  for (bool copyOutside : {true, false}) {
    SCOPED_TRACE(copyOutside ? "with the copy of what lies outside" : "without it");
    int32_t all[4] = {0, 0, 800, 600};
    // Paints the whole surface in one value before each round, so that neither the previous round
    // nor an earlier test can supply correct pixels.
    ASSERT_EQ(dest->Blt(all, nullptr, nullptr, dd::kBltColourFill | dd::kBltWait, 0x1234), dd::kOk);
    gdi::Region* clip = gdi::CreateRectRgnIndirect(inside[0]);
    gdi::Region* second = gdi::CreateRectRgnIndirect(inside[1]);
    // The union is stored in clip itself, so the second region is no longer needed and can be
    // deleted at once.
    gdi::CombineRgn(clip, clip, second, gdi::kCombineOr);
    gdi::DeleteRegion(second);
    if (!copyOutside) PoolGUICdib = nullptr;
    GuiRect whole{0, 0, 100, 40};
    EXPECT_EQ(GuiBlitBitmapToSurface(&b, dest, &destRect, &whole, kGuiDrawOpaque, clip), 1);
    PoolGUICdib = pool;
    gdi::DeleteRegion(clip);
    const auto drawn = pixels(dest);
    ASSERT_EQ(drawn.size(), 600u);
    int wrong = 0;
    // The checked area reaches 10 pixels beyond the destination on every side, so spilled drawing
    // is found too.
    for (int32_t y = 190; y < 250; ++y)
      for (int32_t x = 190; x < 310; ++x) {
        bool in = false;
        for (const GuiRect& r : inside) in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        // Pixel (225, 205) lies in the first part and must equal source column 25 of row 5. Pixel
        // (250, 205) lies between the parts and must still be 0x1234. The source is indexed only
        // for points inside, where the differences cannot be negative.
        uint16_t want = in ? source[size_t(y - 200)][size_t(x - 200)] : uint16_t(0x1234);
        // Counts every wrong pixel but reports only the first three, to keep a broken blit from
        // flooding the output.
        if (drawn[size_t(y)][size_t(x)] != want && ++wrong <= 3)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << drawn[size_t(y)][size_t(x)] << " not " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
  GuiBitmapDestroy(&b);
}

TEST_F(GuiTest, VideoMemoryFullGivesSystemMemorySurface) {
  dd::DisplayScript script = dd::DisplayGetScript();
  // Makes the simulated driver refuse offscreen surfaces in video memory. It must be set before
  // the bitmap is constructed, as the surface is created there.
  script.drivers[0].failOffscreenVideo = 1;
  dd::DisplaySetScript(script);
  GuiBitmap b;
  GuiBitmapConstruct(&b, "ButRed.bmp", kGuiBmpSurface | kGuiBmpVideo);
  ASSERT_NE(b.surface, nullptr);
  dd::SurfaceDesc d;
  b.surface->GetSurfaceDesc(&d);
  // Video memory was asked for with kGuiBmpVideo, but the surface must land in system memory
  // instead of the construction failing.
  EXPECT_TRUE(d.caps & dd::kScSystemMemory);
  // A bitmap that lives on a surface keeps no GDI bitmap beside it.
  EXPECT_EQ(b.bitmap, nullptr);
  GuiBitmapDestroy(&b);
  // The script outlives the bitmap, so the refusal is switched off again for whatever creates
  // surfaces next.
  script.drivers[0].failOffscreenVideo = 0;
  dd::DisplaySetScript(script);
}

}  // namespace
