// The 2D drawing layer of the GUI: rectangle regions, device contexts on 16-bit display
// surfaces and on memory bitmaps (screen-format bitmaps, 16/24/32-bit DIB sections and 1-bit
// masks), fills, frames, lines, pattern and bit-block transfers, and TrueType text through
// FreeType. Texts are 8-bit Windows-1252. Colours are 0x00BBGGRR words.
//
// A face asked for by name resolves to an added font file of that family, then to the file
// paired with the face (SetFaceFile), then to what fontconfig offers for the name.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dd {
class Surface;
}

namespace gdi {

using Colour = uint32_t;  // 0x00BBGGRR
constexpr Colour kInvalidColour = 0xFFFFFFFFu;

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};
struct Point {
  int32_t x = 0, y = 0;
};
struct Size {
  int32_t cx = 0, cy = 0;
};

Rect IntersectRects(const Rect& a, const Rect& b);  // empty (all 0) when they do not meet
Rect UnionRects(const Rect& a, const Rect& b);      // bounding box; an empty one is ignored

// ---- Regions ---------------------------------------------------------------------------

struct Region;
enum RegionKind : int { kRegionError = 0, kRegionNull = 1, kRegionSimple = 2, kRegionComplex = 3 };
enum CombineMode : int { kCombineAnd = 1, kCombineOr = 2, kCombineXor = 3, kCombineDiff = 4, kCombineCopy = 5 };

Region* CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);  // null on failure
Region* CreateRectRgnIndirect(const Rect& r);
void DeleteRegion(Region* region);  // harmless for null
// dest = a (mode) b; dest may be a or b. Answers the kind of the result.
int CombineRgn(Region* dest, const Region* a, const Region* b, int mode);
int OffsetRgn(Region* region, int32_t dx, int32_t dy);
int GetRgnBox(const Region* region, Rect* out);  // kind; the box is empty for an empty region
int SetRectRgn(Region* region, const Rect& r);
bool RectInRegion(const Region* region, const Rect& r);  // any part of r lies in it
bool PtInRegion(const Region* region, int32_t x, int32_t y);
bool EqualRgn(const Region* a, const Region* b);
bool RegionEmpty(const Region* region);
size_t RegionRectCount(const Region* region);
const Rect* RegionRects(const Region* region);  // the disjoint rectangles that make it up

// Failure injection for tests: the next `count` region creations fail.
void InjectRegionFailures(int count);

// ---- Bitmaps ---------------------------------------------------------------------------

struct Bitmap;
// A 1-bit bitmap filled with 1 bits (or 0 when `fill` is false).
Bitmap* CreateMonoBitmap(int32_t width, int32_t height, bool fill);
// A bitmap in the display's 16-bit format (5-6-5, or 5-5-5 when `rgb555`).
Bitmap* CreateScreenBitmap(int32_t width, int32_t height, bool rgb555 = false);
// A DIB section of 1, 16 (5-5-5 as a DIB), 24 or 32 bits per pixel, zero-filled; null for
// another depth or a size outside 1..8192.
Bitmap* CreateDibSection(int32_t width, int32_t height, int32_t bitsPerPixel);
// A screen bitmap from a BMP's info header and bits; null when the header is not one this layer
// reads (width, height, planes, depth 1/4/8/16/24/32 uncompressed, palette and bits inside the
// sizes given).
Bitmap* CreateBitmapFromBmp(const uint8_t* infoHeader, size_t headerBytes, const uint8_t* bits, size_t bitsBytes,
                            bool rgb555 = false);
void DeleteBitmap(Bitmap* bitmap);  // harmless for null; a bitmap selected into a DC is deselected first
struct BitmapInfo {
  int32_t width = 0, height = 0, widthBytes = 0, bitsPerPixel = 0;
  uint8_t* bits = nullptr;  // top row first
};
bool GetBitmapInfo(const Bitmap* bitmap, BitmapInfo* out);
// Sets a 1-bit bitmap's pixel (bit 0 or 1).
void SetMonoPixel(Bitmap* bitmap, int32_t x, int32_t y, int bit);

// ---- Fonts -----------------------------------------------------------------------------

struct Font;
// Adds the fonts of a TrueType file; answers the number added (0 on failure). A file may be
// added more than once; each add needs its remove.
int AddFontResource(const char* path);
int RemoveFontResource(const char* path);  // 1 when the file was added
// Pairs a face name with a file name (compared without case, folder ignored) of an added font.
void SetFaceFile(const char* face, const char* fileName);
// Height below 0: character height; above 0: cell height; 0: 16. Width above 0: the average
// character's width (the face's glyphs narrowed or widened to it); 0: the face's own. Weight
// 700 and more emboldens a face that is not bold itself.
Font* CreateFont(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                 uint32_t italic, uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                 uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* face);
void DeleteFont(Font* font);
// The file a font was loaded from (empty when no file could be found: the font then draws
// nothing and measures 0).
const char* FontFilePath(const Font* font);

struct TextMetrics {
  int32_t height = 0, ascent = 0, descent = 0, averageWidth = 0, maxWidth = 0;
};

// ---- Device contexts -------------------------------------------------------------------

struct DC;
// A device context on a 16-bit surface (the surface stays locked while any of its contexts
// is out); null when the surface is not 16-bit or cannot be locked.
DC* GetSurfaceDC(dd::Surface* surface);
int ReleaseSurfaceDC(dd::Surface* surface, DC* dc);  // 1 when given back
// A memory context (no bitmap until one is selected); `like` may be null.
DC* CreateCompatibleDC(const DC* like);
void DeleteDC(DC* dc);
Bitmap* SelectBitmap(DC* dc, Bitmap* bitmap);  // answers the previous one
Font* SelectFont(DC* dc, Font* font);          // answers the previous one
// Copies the region as the clip (device coordinates); null removes the clip. Answers the kind.
int SelectClipRgn(DC* dc, const Region* region);
int GetClipBox(const DC* dc, Rect* out);
// Origin: logical (0, 0) lies at device (x, y).
void SetViewportOrg(DC* dc, int32_t x, int32_t y, Point* previous = nullptr);
Point GetViewportOrg(const DC* dc);
Colour SetTextColor(DC* dc, Colour colour);
Colour SetBkColor(DC* dc, Colour colour);
enum BkMode : int { kTransparent = 1, kOpaque = 2 };
int SetBkMode(DC* dc, int mode);  // previous mode, 0 on failure
int GetBkMode(const DC* dc);
Colour GetTextColor(const DC* dc);
Colour GetBkColor(const DC* dc);
Size DeviceSize(const DC* dc);  // size of what it draws on

// Drawing (logical coordinates, clipped to the clip region and the target).
int FillRect(DC* dc, const Rect& r, Colour colour);
int FrameRect(DC* dc, const Rect& r, Colour colour);  // 1-pixel border
int Polyline(DC* dc, const Point* points, int count, Colour pen);
enum RasterOp : uint32_t {
  kSrcCopy = 0x00CC0020,
  kSrcPaint = 0x00EE0086,  // OR
  kSrcAnd = 0x008800C6,
  kSrcInvert = 0x00660046,  // XOR
  kDstInvert = 0x00550009,
  kWhiteness = 0x00FF0062,
  kBlackness = 0x00000042,
};
// kWhiteness, kBlackness or kDstInvert over the rectangle, or over its inscribed ellipse.
int PatBlt(DC* dc, const Rect& r, uint32_t rop, bool ellipse = false);
// Copies between contexts. A 1-bit source into a colour destination maps 0 bits to the
// destination's text colour and 1 bits to its background colour; a colour source into a 1-bit
// destination gives 1 where the source equals the source context's background colour.
int BitBlt(DC* dest, int32_t x, int32_t y, int32_t w, int32_t h, const DC* src, int32_t sx, int32_t sy, uint32_t rop);
int StretchBlt(DC* dest, int32_t x, int32_t y, int32_t w, int32_t h, const DC* src, int32_t sx, int32_t sy,
               int32_t sw, int32_t sh, uint32_t rop);
Colour GetPixel(const DC* dc, int32_t x, int32_t y);  // kInvalidColour outside
Colour SetPixel(DC* dc, int32_t x, int32_t y, Colour colour);

// Text.
bool GetTextExtent(const DC* dc, const char* text, int count, Size* out);
// Characters that fit in `maxWidth` (out fit, may be null) and the end offset of each of the
// first `count` characters (out positions, `count` entries, may be null).
bool GetTextExtentEx(const DC* dc, const char* text, int count, int32_t maxWidth, int* fit, int32_t* positions,
                     Size* out);
bool GetTextMetrics(const DC* dc, TextMetrics* out);
enum DrawTextFormat : uint32_t {
  kDtLeft = 0, kDtCenter = 1, kDtRight = 2, kDtTop = 0, kDtVCenter = 4, kDtBottom = 8, kDtWordBreak = 0x10,
  kDtSingleLine = 0x20, kDtNoClip = 0x100, kDtCalcRect = 0x400, kDtNoPrefix = 0x800,
  kDtPathEllipsis = 0x4000, kDtEndEllipsis = 0x8000,
};
// Draws (or with kDtCalcRect measures into r) the text; answers the height drawn. A count
// below 0 takes the text to its terminator.
int DrawText(DC* dc, const char* text, int count, Rect* r, uint32_t format);
int TextOut(DC* dc, int32_t x, int32_t y, const char* text, int count);

// 16-bit pixel conversions of the display format (5-6-5, or 5-5-5).
uint16_t ColourTo16(Colour c, bool rgb555 = false);
Colour ColourFrom16(uint16_t p, bool rgb555 = false);
// Windows-1252 to Unicode.
uint32_t CodePoint1252(unsigned char c);

}  // namespace gdi
