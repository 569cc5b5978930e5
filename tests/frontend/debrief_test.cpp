// The debriefing's statistics lines drawn into their columns.
#include <algorithm>

#include "frontend/debrief.h"
#include "gui/gui_fixture.h"
#include "platform/gdi.h"

namespace {

using guitest::GuiTest;

// A statistics line wider than its column stays on one font-1 line inside the column (the
// credit line beside the planes, 110 pixels wide); word-wrapped, it took two lines.
TEST_F(GuiTest, AStatisticsLineStaysOnOneLineInItsColumn) {
  const char* text = "By This Pilot: 0.00";
  GuiRect pageRect{0, 0, 500, 120};
  GuiWindow* page = GuiCreateWindow(GuiGetRootWindow(), &pageRect, GuiWindowProc, -1, 0, nullptr, 1);
  ASSERT_NE(page, nullptr);
  const int32_t line = GuiGetFontHeight(1);
  const DebriefRect column{300, 40, 300 + 110, 40};
  ASSERT_GT(GuiGetTextWidth(page->font, text), column.right - column.left);
  gdi::Bitmap* screen = gdi::CreateScreenBitmap(500, 120);
  gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectBitmap(dc, screen);
  // Ink rows and columns of a drawing.
  auto ink = [&](bool oneLine, DebriefRect* r, int32_t box[4]) {
    gdi::FillRect(dc, {0, 0, 500, 120}, 0xFFFFFF);
    if (oneLine) DebriefDrawTextLine(dc, page, r, text);
    else DebriefDrawText(dc, page, r, text);
    box[0] = 500, box[1] = 120, box[2] = -1, box[3] = -1;
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 500; ++x)
        if (gdi::GetPixel(dc, x, y) != 0xFFFFFF) {
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
  };
  int32_t box[4];
  DebriefRect wrapped = column;
  ink(false, &wrapped, box);
  EXPECT_EQ(wrapped.bottom - wrapped.top, 2 * line);
  DebriefRect r = column;
  ink(true, &r, box);
  EXPECT_EQ(r.bottom, column.top + line);
  ASSERT_GE(box[2], 0) << "nothing drawn";
  EXPECT_GE(box[0], column.left);
  EXPECT_LT(box[2], column.right);
  EXPECT_GE(box[1], column.top);
  EXPECT_LT(box[3], column.top + line);
  // It is narrowed, not cut: the ink spans most of the column.
  EXPECT_GE(box[2] - box[0] + 1, (column.right - column.left) * 3 / 4);
  gdi::DeleteDC(dc);
  gdi::DeleteBitmap(screen);
}

}  // namespace
