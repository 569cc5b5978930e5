// Fuzz target: the GUI's ".RGN" cell files and BMP reads. Data that starts with "BM" goes to the
// BMP read (header checks, then the bitmap and the white mask), anything else to the region
// file reader.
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
    GuiParseRegionFile(body, n, &cells, &error);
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
