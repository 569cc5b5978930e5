// GUI bitmaps: reading BMP files with their ".RGN" cells, the white-pixel mask, blank
// bitmaps, pixel queries and the cell look-ups.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "app/mem.h"
#include "app/res.h"
#include "frontend/display.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "platform/ddraw.h"

// The position in this table is the index that GuiDrawStateCell and GuiDrawStateCellInFlight take,
// so a new order would change what they draw. The last six are also looked up by their literal
// names as the ends and the fill of three-part bars.
const char* const GuiStateCellNames[12] = {"NORM", "SEL",  "DIS",  "CHCK", "SLCK", "DSCK",
                                           "MINV", "MINH", "FILV", "FILH", "MAXV", "MAXH"};
// The row is the frame style and the column the piece: left, right, top, bottom, the four corners,
// fill. Callers use the column as a number and fall back to row 0 in the same column, so the rows
// must keep one order. No name may exceed four characters, or GuiFindBitmapRect refuses it.
const char* const GuiFrameCellNames[4][9] = {
    {"LEFT", "RGHT", "TOP", "BTTM", "TL", "TR", "BL", "BR", "FILL"},
    {"LEF1", "RGT1", "TOP1", "BTM1", "TL1", "TR1", "BL1", "BR1", "FIL1"},
    {"LEF2", "RGT2", "TOP2", "BTM2", "TL2", "TR2", "BL2", "BR2", "FIL2"},
    {"LEF3", "RGT3", "TOP3", "BTM3", "TL3", "TR3", "BL3", "BR3", "FIL3"},
};

namespace {

// Built byte by byte, so the pointer needs no alignment: 28 00 00 00 gives 40. The casts come
// before the shifts to keep a high top byte out of a signed int.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Cells are stored and looked up through this function, which makes their names match in either
// case. The cast is needed because toupper is undefined for negative char values.
std::string UpperName(const char* s, size_t max) {
  std::string out;
  for (size_t i = 0; s[i] && i < max; ++i) out += char(std::toupper(static_cast<unsigned char>(s[i])));
  return out;
}

// The file name without folder and extension.
std::string BaseName(const char* name) {
  // "DATA\Panel.bmp" gives "Panel". The folder is cut first, so that a dot in a folder name is not
  // taken for the start of the extension.
  std::string s = name;
  size_t cut = s.find_last_of("\\/:");
  if (cut != std::string::npos) s = s.substr(cut + 1);
  size_t dot = s.find_last_of('.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  return s;
}

bool FileExists(const char* name) {
  // The length is tested before the copy, since a name cut to fit the cursor could find a
  // different file.
  if (!ResCreated() || std::strlen(name) > kResNameMax) return false;
  ResFindCursor cursor;
  std::snprintf(cursor.name, sizeof cursor.name, "%s", name);
  return ResFindNode(&cursor) != nullptr;
}

// Empties the bitmap so that it can be filled again. The cell map itself stays allocated; only
// GuiBitmapDestroy deletes it. The fields must hold valid or null pointers, so this may not run on
// raw memory.
void Reset(GuiBitmap* b) {
  gdi::DeleteBitmap(b->mask);
  b->mask = nullptr;
  if (b->surface) b->surface->Release();
  b->surface = nullptr;
  gdi::DeleteBitmap(b->bitmap);
  b->bitmap = nullptr;
  b->info = GuiBitmapInfo{};
  b->fileName[0] = 0;
  b->textureName[0] = 0;
  // The map can be null, because the constructors allocate it without throwing.
  if (b->cells) b->cells->clear();
}

}  // namespace

// ---- Formats ------------------------------------------------------------------------------------

bool GuiParseRegionFile(const uint8_t* data, size_t size, std::map<std::string, GuiRect>* cells,
                        std::string* error) {
  // The layout is a 4-byte count followed by records of 40 bytes each.
  if (!data || size < 4) {
    if (error) *error = "region file shorter than its count";
    return false;
  }
  // The count is compared with a quotient, so no product can overflow. A file of 84 bytes holds
  // (84 - 4) / 40 = 2 records, and a count of 3 is refused before any cell is stored.
  uint32_t count = Le32(data);
  // Mended: the count was trusted, reading records past the end of the file.
  if (count > (size - 4) / 40) {
    if (error) *error = "region file names " + std::to_string(count) + " cells but holds " + std::to_string((size - 4) / 40);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* r = data + 4 + size_t(i) * 40;
    // The fifth byte stays zero and ends a name that fills all four.
    char name[5] = {};
    std::memcpy(name, r, 4);
    // The corners are read as left and top at bytes 8 and 12, right and bottom at 24 and 28; the
    // other bytes of the record after the name are skipped.
    GuiRect rect{int32_t(Le32(r + 8)), int32_t(Le32(r + 12)), int32_t(Le32(r + 24)), int32_t(Le32(r + 28))};
    // Mended: a cell's corners were taken whatever they were; one near the ends of the 32-bit
    // range overflowed the width, height and corner sums of every drawing of it. A cell that
    // reaches beyond kGuiCellLimit (four times the largest picture) is left out.
    auto far = [](int32_t v) { return v < -kGuiCellLimit || v > kGuiCellLimit; };
    // One corner out of range drops this cell alone. Reading goes on, so a good file can yield
    // fewer cells than its count.
    if (far(rect.left) || far(rect.top) || far(rect.right) || far(rect.bottom)) continue;
    std::string key = UpperName(name, 4);
    // The first record of a name wins over later duplicates. A null map makes the call a check
    // only.
    if (cells && !cells->count(key)) (*cells)[key] = rect;
  }
  return true;
}

// Lets through only uncompressed files whose palette and pixel rows lie inside the data. The order
// matters: each test makes the reads and sums after it valid, and the first one that fails gives
// the reason.
bool GuiCheckBmpFile(const uint8_t* data, size_t size, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  // These 54 bytes cover all the fields read below; the last of them ends at byte 50.
  if (!data || size < 14 + 40) return fail("shorter than a BMP header");
  if (data[0] != 'B' || data[1] != 'M') return fail("not a BMP file");
  uint32_t fileSize = Le32(data + 2), offset = Le32(data + 10);
  const uint8_t* h = data + 14;
  uint32_t infoSize = Le32(h);
  // A stated size smaller than the data is accepted, so trailing bytes do no harm.
  if (fileSize > size) return fail("header's file size beyond the file");
  if (infoSize < 40 || infoSize > size - 14) return fail("info header size out of range");
  int32_t width = int32_t(Le32(h + 4)), height = int32_t(Le32(h + 8));
  uint16_t planes = Le16(h + 12), depth = Le16(h + 14);
  uint32_t compression = Le32(h + 16), used = Le32(h + 32);
  if (planes != 1) return fail("planes other than 1");
  // A negative height marks rows stored from the top down. The limits also keep the later negation
  // and products small.
  if (width <= 0 || width > 8192 || height == 0 || height < -8192 || height > 8192) return fail("dimensions out of range");
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return fail("unknown depth");
  if (compression != 0) return fail("compressed pixels");
  // Up to 8 bits a pixel there is a palette of 4 bytes an entry, and a used count of 0 means the
  // full table: depth 8 gives 256 * 4 = 1024 bytes.
  uint64_t palette = depth <= 8 ? uint64_t(used ? used : (1u << depth)) * 4 : 0;
  if (depth <= 8 && (used ? used : (1u << depth)) > 256) return fail("palette too large");
  // With a 40-byte info header and a full 8-bit palette the smallest offset accepted is 14 + 40 +
  // 1024 = 1078.
  if (offset < 14 + uint64_t(infoSize) + palette || offset > size) return fail("pixel offset out of range");
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
  // 32 bytes.
  uint64_t stride = ((uint64_t(width) * depth + 31) / 32) * 4;
  uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
  if (offset + stride * rows > size) return fail("pixel rows (padded to 4 bytes) beyond the file");
  return true;
}

// ---- Construction -----------------------------------------------------------------------------

void GuiBitmapConstruct(GuiBitmap* b, const char* fileName, uint32_t flags) {
  // Constructs in place on the caller's memory. It must not hold a live bitmap, whose surface and
  // handles would be lost. The result of the load is dropped; GuiBitmapHasPixels tells afterwards
  // whether there is anything to draw.
  new (b) GuiBitmap;
  // Without memory the map stays null, and the bitmap then works as one without cells.
  b->cells = new (std::nothrow) std::map<std::string, GuiRect>;
  GuiBitmapLoad(b, fileName, flags);
}

void GuiBitmapConstructBlank(GuiBitmap* b, int32_t width, int32_t height, uint32_t flags, int32_t bpp) {
  new (b) GuiBitmap;
  b->cells = new (std::nothrow) std::map<std::string, GuiRect>;
  GuiBitmapCreate(b, width, height, flags, bpp);
}

// Frees what the bitmap holds but not the block it stands in: a pool block still has to go back
// through PoolFreeFixed, after this call.
void GuiBitmapDestroy(GuiBitmap* b) {
  if (!b) return;
  Reset(b);
  delete b->cells;
  b->cells = nullptr;
}

size_t GuiBitmapCellCount(const GuiBitmap* b) { return b && b->cells ? b->cells->size() : 0; }
// A mask alone does not count, and after a sizes-only load the answer is false.
bool GuiBitmapHasPixels(const GuiBitmap* b) { return b && (b->surface || b->bitmap); }

// Merges the cells of a region file into the bitmap's own. Names already present keep their
// rectangle. A missing or malformed file answers 0 and leaves the cells untouched, because parsing
// goes into a local map first.
int GuiBitmapReadRegions(GuiBitmap* b, const char* name) {
  ResFile file;
  ResFileOpen(&file, PoolGUIGeneral, name, 1);
  if (!file.data) return 0;
  std::map<std::string, GuiRect> cells;
  bool ok = GuiParseRegionFile(file.data, file.size, &cells, nullptr);
  ResFileClose(&file);
  if (!ok) return 0;
  if (b->cells)
    for (auto& [k, v] : cells)
      if (!b->cells->count(k)) (*b->cells)[k] = v;
  return 1;
}

// Makes a one-bit mask in which pure white pixels are 0, the value BlitMasked needs to let the
// destination show. Only 24-bit pixels are taken; other depths answer 0 and get no mask.
int GuiBitmapBuildMask(GuiBitmap* b, const uint8_t* h, size_t headerBytes, const uint8_t* bits, size_t bitsBytes) {
  if (!h || headerBytes < 40) return 0;
  int32_t width = int32_t(Le32(h + 4)), height = int32_t(Le32(h + 8));
  if (Le16(h + 14) != 24 || width <= 0) return 0;
  bool topDown = height < 0;
  int32_t rows = topDown ? -height : height;
  size_t stride = ((size_t(width) * 24 + 31) / 32) * 4;
  if (rows <= 0 || stride * size_t(rows) > bitsBytes) return 0;
  gdi::Bitmap* mask = gdi::CreateMonoBitmap(width, rows, true);
  if (!mask) return 0;
  bool anyWhite = false;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = bits + stride * size_t(y);
    // Files normally store the bottom row first: with 3 rows, file row 0 is image row 2.
    int32_t imageY = topDown ? y : rows - 1 - y;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + size_t(x) * 3;
      // All three channels must be 255; a pixel of 254 stays part of the picture.
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
        gdi::SetMonoPixel(mask, x, imageY, 0);
        anyWhite = true;
      }
    }
  }
  // A picture without white needs no mask. Leaving it out also lets GuiBlitBitmapToSurface use the
  // direct surface copy.
  if (!anyWhite) {
    gdi::DeleteBitmap(mask);
    return 0;
  }
  // The old mask goes only once the new one is complete.
  gdi::DeleteBitmap(b->mask);
  b->mask = mask;
  return 1;
}

// Only the first listed driver is asked; with no shell display or no driver the answer is false.
static bool DisplayIs555() {
  if (!ShellDisplay.draw) return false;
  return dd::DisplayGetScript().drivers.empty() ? false : dd::DisplayGetScript().drivers.front().rgb555;
}

int GuiBitmapLoad(GuiBitmap* b, const char* fileName, uint32_t flags) {
  // Done before any test, so that a failed load does not leave the previous picture behind.
  Reset(b);
  if (!fileName || !*fileName) return 0;
  // Mended: a longer name overran the 40-character texture name ("3d" and the name).
  if (std::strlen(fileName) > kGuiBitmapFileNameMax) return 0;
  ResFile file;
  ResFileOpen(&file, PoolGUIGeneral, fileName, 1);
  if (!file.data) return 0;
  // Mended: the header's offset, size, dimensions, depth and row padding were trusted.
  if (!GuiCheckBmpFile(file.data, file.size, nullptr)) {
    ResFileClose(&file);
    return 0;
  }
  const uint8_t* bits = nullptr;
  uint32_t bitsSize = 0;
  const uint8_t* header = ResBmpPixels(&file, &bits, &bitsSize);
  if (!header) {
    ResFileClose(&file);
    return 0;
  }
  // The header bytes run up to the pixels and so include the palette.
  size_t headerBytes = size_t(bits - header);
  std::snprintf(b->fileName, sizeof b->fileName, "%s", fileName);
  // Read from the file's own bytes, so it does not depend on the display's format. The result is
  // ignored: a bitmap without a mask is drawn as a plain copy.
  if (flags & kGuiBmpMask) GuiBitmapBuildMask(b, header, headerBytes, bits, bitsSize);
  int32_t height = int32_t(Le32(header + 8));
  b->info.type = 0;
  b->info.width = int32_t(Le32(header + 4));
  b->info.height = height < 0 ? -height : height;
  b->info.planes = 1;
  b->info.bitsPixel = Le16(header + 14);
  bool ok = true;
  // A sizes-only load stops short of the pixels, but still gets its texture name and cells below.
  if (!(flags & kGuiBmpSizesOnly)) {
    b->bitmap = gdi::CreateBitmapFromBmp(header, headerBytes, bits, bitsSize, DisplayIs555());
    ok = b->bitmap != nullptr;
    if (ok) {
      gdi::BitmapInfo bi;
      gdi::GetBitmapInfo(b->bitmap, &bi);
      b->info.widthBytes = bi.widthBytes;
      b->info.bits = bi.bits;
    }
    if (ok && (flags & kGuiBmpSurface)) {
      // The pixels move from the bitmap to a surface through a temporary blank of the same size.
      // If that fails, the bitmap keeps its pixels as they are and the load still succeeds.
      GuiBitmap temp;
      GuiBitmapConstructBlank(&temp, b->info.width, b->info.height, flags & ~kGuiBmpSizesOnly, b->info.bitsPixel);
      GuiRect dest{0, 0, b->info.width, b->info.height};
      // The opaque flag bypasses the mask, so that the key-coloured pixels reach the surface too
      // and the colour key can act on them later.
      if (temp.surface && GuiBlitBitmapToSurface(b, temp.surface, &dest, nullptr, kGuiDrawOpaque, nullptr)) {
        b->surface = temp.surface;
        // The surface now belongs to b; without this line GuiBitmapDestroy below would release it.
        temp.surface = nullptr;
        gdi::DeleteBitmap(b->bitmap);
        b->bitmap = nullptr;
        // The pointer led into the bitmap just deleted.
        b->info.bits = nullptr;
      }
      GuiBitmapDestroy(&temp);
    }
  }
  ResFileClose(&file);
  if (!ok) {
    b->fileName[0] = 0;
    return 0;
  }
  // The look-up keeps the extension and the stored name drops it: for "panel.bmp" the file is
  // "3dpanel.bmp" and the texture "3dpanel". With no such file the name stays empty, and
  // GuiDrawBitmapInFlight draws nothing.
  std::string texture = std::string("3d") + fileName;
  if (FileExists(texture.c_str())) {
    std::string name = "3d" + BaseName(fileName);
    std::snprintf(b->textureName, sizeof b->textureName, "%s", name.c_str());
  }
  // "panel.bmp" looks for "panel.RGN"; a missing region file does not fail the load.
  std::string rgn = BaseName(fileName) + ".RGN";
  GuiBitmapReadRegions(b, rgn.c_str());
  return 1;
}

int GuiBitmapCreate(GuiBitmap* b, int32_t width, int32_t height, uint32_t flags, int32_t bpp) {
  Reset(b);
  b->info.width = width;
  b->info.height = height;
  b->info.bitsPixel = uint16_t(bpp);
  b->info.planes = 1;
  // The answer is 0 here although the sizes are set, so 0 does not by itself mean a failure.
  if (flags & kGuiBmpSizesOnly) return 0;
  if (flags & kGuiBmpSurface) {
    if (!ShellDisplay.draw || width <= 0 || height <= 0) return 0;
    // The request names no pixel format, so info.bitsPixel holds the depth asked for, not one read
    // back from the surface.
    dd::SurfaceDesc desc;
    desc.flags = dd::kSdCaps | dd::kSdWidth | dd::kSdHeight;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    dd::Surface* s = nullptr;
    // Starts as an error, so that the system memory attempt runs both when video memory was not
    // asked for and when it was refused.
    dd::Result r = dd::kErrGeneric;
    if (flags & kGuiBmpVideo) {
      desc.caps = dd::kScOffscreen | dd::kScVideoMemory;
      r = ShellDisplay.draw->CreateSurface(desc, &s);
    }
    if (r != dd::kOk) {
      desc.caps = dd::kScOffscreen | dd::kScSystemMemory;
      r = ShellDisplay.draw->CreateSurface(desc, &s);
    }
    if (r != dd::kOk || !s) return 0;
    // The colour key has to be a raw pixel value of this surface, so the colour is converted
    // first. White is the transparent colour unless magenta is asked for.
    uint32_t key = GuiColorToSurfacePixel(s, (flags & kGuiBmpMagenta) ? 0xFF00FF : 0xFFFFFF);
    dd::ColourKey ck{key, key};
    s->SetColourKey(dd::kColourKeySrcBlt, &ck);
    b->surface = s;
    return 1;
  }
  b->bitmap = gdi::CreateDibSection(width, height, bpp);
  if (!b->bitmap) return 0;
  gdi::BitmapInfo bi;
  gdi::GetBitmapInfo(b->bitmap, &bi);
  b->info.widthBytes = bi.widthBytes;
  b->info.bits = bi.bits;
  return 1;
}

// Finds the raw value of a colour by writing it to the top left pixel, reading the memory back and
// restoring the pixel. 0xFFFFFFFF is the answer on failure.
uint32_t GuiColorToSurfacePixel(dd::Surface* surface, uint32_t colour) {
  if (!surface) return 0xFFFFFFFFu;
  gdi::DC* dc = gdi::GetSurfaceDC(surface);
  if (!dc) return 0xFFFFFFFFu;
  gdi::Colour saved = gdi::GetPixel(dc, 0, 0);
  gdi::SetPixel(dc, 0, 0, colour);
  // The device context must go back before the lock, since the surface stays locked while one is
  // out.
  gdi::ReleaseSurfaceDC(surface, dc);
  dd::SurfaceDesc desc;
  dd::Result r = dd::kErrWasStillDrawing;
  // Mended: the lock was retried for as long as the surface answered "still drawing".
  for (int tries = 0; tries < 1000 && r == dd::kErrWasStillDrawing; ++tries) r = surface->Lock(&desc, 0);
  uint32_t value = 0xFFFFFFFFu;
  if (r == dd::kOk) {
    uint32_t word = 0;
    // No more than one row is read, as a very narrow surface can have a pitch below 4.
    std::memcpy(&word, desc.memory, std::min<size_t>(4, size_t(desc.pitch)));
    uint32_t bpp = desc.format.bitCount;
    // At 16 bits the mask is 0xFFFF, which removes the neighbouring pixel. A shift by 32 would be
    // undefined, so a 32-bit word is taken whole.
    value = bpp >= 32 ? word : word & ((1u << bpp) - 1);
    surface->Unlock();
  }
  // Runs even when the lock failed, since the pixel has been overwritten by then.
  if ((dc = gdi::GetSurfaceDC(surface)) != nullptr) {
    gdi::SetPixel(dc, 0, 0, saved);
    gdi::ReleaseSurfaceDC(surface, dc);
  }
  return value;
}

// ---- Queries ---------------------------------------------------------------------------------------

int GuiFindBitmapRect(const GuiBitmap* b, const char* name, GuiRect* out) {
  // Cleared before the look-up: the three-part functions ignore the result and count on a missing
  // cell having zero width and height.
  if (out) *out = GuiRect{};
  // A longer name is refused rather than cut, so "LEFTX" does not find "LEFT".
  if (!b || !name || !b->cells || std::strlen(name) > 4) return 0;
  auto it = b->cells->find(UpperName(name, 4));
  if (it == b->cells->end()) return 0;
  if (out) *out = it->second;
  return 1;
}

// Answers 0 outside the picture, without the pixels or mask asked for, or when the read fails;
// colour is written only on success.
int GuiBitmapGetPixel(const GuiBitmap* b, uint32_t* colour, int32_t x, int32_t y, int fromMask) {
  if (!b || x < 0 || y < 0 || x >= b->info.width || y >= b->info.height) return 0;
  gdi::Colour c = gdi::kInvalidColour;
  if (fromMask) {
    if (!b->mask) return 0;
    gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
    gdi::SelectBitmap(dc, b->mask);
    c = gdi::GetPixel(dc, x, y);
    gdi::DeleteDC(dc);
  } else if (b->surface) {
    gdi::DC* dc = gdi::GetSurfaceDC(b->surface);
    if (!dc) return 0;
    c = gdi::GetPixel(dc, x, y);
    gdi::ReleaseSurfaceDC(b->surface, dc);
  } else if (b->bitmap) {
    gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
    gdi::SelectBitmap(dc, b->bitmap);
    c = gdi::GetPixel(dc, x, y);
    gdi::DeleteDC(dc);
  } else {
    return 0;
  }
  if (c == gdi::kInvalidColour) return 0;
  if (colour) *colour = c;
  return 1;
}

// Takes the piece of the style, else that of style 0, else 0, so a missing border takes no room.
static int32_t CellWidth(const GuiBitmap* b, int style, int position) {
  GuiRect r;
  if (GuiFindBitmapRect(b, GuiFrameCellNames[style][position], &r) || GuiFindBitmapRect(b, GuiFrameCellNames[0][position], &r))
    return r.Width();
  return 0;
}
static int32_t CellHeight(const GuiBitmap* b, int style, int position) {
  GuiRect r;
  if (GuiFindBitmapRect(b, GuiFrameCellNames[style][position], &r) || GuiFindBitmapRect(b, GuiFrameCellNames[0][position], &r))
    return r.Height();
  return 0;
}

int GuiShrinkToFrameInterior(const GuiBitmap* b, GuiRect* rect, int style) {
  // Below nine cells there cannot be a whole frame, and the rectangle is left as it was.
  if (!b || !rect || GuiBitmapCellCount(b) < 9) return 0;
  if (style < 0 || style > 3) style = 0;
  // With a left piece 4 wide and a right piece 6 wide, a rectangle from 0 to 100 becomes 4 to 94.
  // Nothing stops a small rectangle from turning inside out, so callers have to expect an empty
  // one.
  rect->left += CellWidth(b, style, 0);
  rect->right -= CellWidth(b, style, 1);
  rect->top += CellHeight(b, style, 2);
  rect->bottom -= CellHeight(b, style, 3);
  return 1;
}

// Leaves the part of a bar between its two end pieces; orientation 0 is vertical, anything else
// horizontal. Missing end cells take nothing off, and the answer is still 1.
int GuiShrinkToThreePartFill(const GuiBitmap* b, GuiRect* rect, int orientation) {
  if (!b || !rect) return 0;
  GuiRect minCell, maxCell;
  if (orientation == 0) {
    GuiFindBitmapRect(b, "MINV", &minCell);
    GuiFindBitmapRect(b, "MAXV", &maxCell);
    rect->top += minCell.Height();
    rect->bottom -= maxCell.Height();
  } else {
    GuiFindBitmapRect(b, "MINH", &minCell);
    GuiFindBitmapRect(b, "MAXH", &maxCell);
    rect->left += minCell.Width();
    rect->right -= maxCell.Width();
  }
  return 1;
}
