// Fuzz target: the GUI's ".RGN" cell files and BMP reads. Data that starts with "BM" goes to the
// BMP read (header checks, then the bitmap and the white mask), anything else to the region
// file reader, whose cells are then drawn onto a small picture.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "gui/guibitmap.h"
#include "platform/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* body = data;
  size_t n = size;
  if (n < 2 || body[0] != 'B' || body[1] != 'M') {
    std::map<std::string, GuiRect> cells;
    std::string error;
    if (!GuiParseRegionFile(body, n, &cells, &error)) return 0;
    // The cells as a small picture's, drawn every way the controls draw them: the corners a
    // file gives reach the width, corner and tiling sums of the drawing.
    static gdi::Bitmap* screen = gdi::CreateScreenBitmap(48, 40);
    static gdi::DC* dc = [] {
      gdi::DC* d = gdi::CreateCompatibleDC(nullptr);
      gdi::SelectBitmap(d, screen);
      return d;
    }();
    GuiBitmap picture;
    GuiBitmapConstructBlank(&picture, 24, 20, 0, 16);
    if (picture.cells) *picture.cells = cells;
    const GuiRect dests[] = {{0, 0, 48, 40}, {-7, 3, 30, 90}, {40, 30, 41, 31}};
    for (const GuiRect& d : dests) {
      for (int i = 0; i < 12; ++i) {
        GuiDrawStateCell(&picture, dc, &d, i, 0);
        GuiDrawStateCell(&picture, dc, &d, i, kGuiDrawStretch);
        GuiDrawStateCell(&picture, dc, &d, i, kGuiDrawTile);
      }
      for (int style = 0; style < 4; ++style) GuiDrawFrameStyle(&picture, dc, &d, style, 0);
      GuiDrawThreePart(&picture, dc, &d, 0, 0);
      GuiDrawThreePart(&picture, dc, &d, 1, 0);
      GuiDrawPositionCell(&picture, dc, &d, 3, 0);
      GuiRect inner = d;
      GuiShrinkToFrameInterior(&picture, &inner, 1);
      GuiShrinkToThreePartFill(&picture, &inner, 0);
    }
    GuiBitmapDestroy(&picture);
    return 0;
  }
  std::string error;
  if (!GuiCheckBmpFile(body, n, &error)) return 0;
  uint32_t offset = uint32_t(body[10]) | uint32_t(body[11]) << 8 | uint32_t(body[12]) << 16 | uint32_t(body[13]) << 24;
  const uint8_t* header = body + 14;
  gdi::Bitmap* b = gdi::CreateBitmapFromBmp(header, offset - 14, body + offset, n - offset);
  gdi::DeleteBitmap(b);
  GuiBitmap bitmap;
  bitmap.cells = nullptr;
  GuiBitmapBuildMask(&bitmap, header, offset - 14, body + offset, n - offset);
  gdi::DeleteBitmap(bitmap.mask);
  return 0;
}
