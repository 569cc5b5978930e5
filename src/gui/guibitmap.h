// GUI bitmaps with their named cells (".RGN" files), the bitmap cache, and every way of
// drawing them: to a device context, to a display surface, and through the graphics layer in
// flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "gui/gui.h"

namespace dd {
class Surface;
}

// Load flags.
constexpr uint32_t kGuiBmpSurface = 1;
constexpr uint32_t kGuiBmpVideo = 2;
constexpr uint32_t kGuiBmpSizesOnly = 4;
constexpr uint32_t kGuiBmpMagenta = 8;
constexpr uint32_t kGuiBmpMask = 16;
// GuiDrawBitmap flags.
constexpr uint32_t kGuiDrawStretch = 1;
constexpr uint32_t kGuiDrawTile = 2;
constexpr uint32_t kGuiDrawOpaque = 4;
constexpr uint32_t kGuiDrawWhite = 8;
constexpr uint32_t kGuiDrawInvert = 16;
constexpr uint32_t kGuiDrawEllipse = 32;

constexpr size_t kGuiBitmapNameMax = 40;
constexpr size_t kGuiBitmapFileNameMax = 37;  // so that "3d" and the name fit 40 characters

struct GuiBitmapInfo {
  int32_t type = 0, width = 0, height = 0, widthBytes = 0;
  uint16_t planes = 0, bitsPixel = 0;
  void* bits = nullptr;
};

struct GuiBitmap {
  char fileName[kGuiBitmapNameMax] = {};
  char textureName[kGuiBitmapNameMax] = {};
  dd::Surface* surface = nullptr;
  gdi::Bitmap* bitmap = nullptr;
  GuiBitmapInfo info;
  std::map<std::string, GuiRect>* cells = nullptr;  // upper-case name → rectangle
  gdi::Bitmap* mask = nullptr;
  uint32_t useCount = 0;
};

// The state and frame cell names.
extern const char* const GuiStateCellNames[12];
extern const char* const GuiFrameCellNames[4][9];

// Construction and lifetime.
void GuiBitmapConstruct(GuiBitmap* bitmap, const char* fileName, uint32_t flags);
void GuiBitmapConstructBlank(GuiBitmap* bitmap, int32_t width, int32_t height, uint32_t flags, int32_t bitsPerPixel);
void GuiBitmapDestroy(GuiBitmap* bitmap);
int GuiBitmapLoad(GuiBitmap* bitmap, const char* fileName, uint32_t flags);
int GuiBitmapCreate(GuiBitmap* bitmap, int32_t width, int32_t height, uint32_t flags, int32_t bitsPerPixel);
int GuiBitmapReadRegions(GuiBitmap* bitmap, const char* regionFileName);
int GuiBitmapBuildMask(GuiBitmap* bitmap, const uint8_t* infoHeader, size_t headerBytes, const uint8_t* bits,
                       size_t bitsBytes);
size_t GuiBitmapCellCount(const GuiBitmap* bitmap);
bool GuiBitmapHasPixels(const GuiBitmap* bitmap);

// ".RGN" contents: the cells a region file names, first record of a name winning. False, with
// the reason, when the count does not match the file's size. Names are upper-cased. A record
// with a corner coordinate beyond +-kGuiCellLimit is skipped.
constexpr int32_t kGuiCellLimit = 32768;
bool GuiParseRegionFile(const uint8_t* data, size_t size, std::map<std::string, GuiRect>* cells,
                        std::string* error);
// The BMP checks of a GUI read: the info header, the bits offset and size, the dimensions,
// the depth and the row padding against the file. False with the reason.
bool GuiCheckBmpFile(const uint8_t* data, size_t size, std::string* error);

// Queries.
int GuiFindBitmapRect(const GuiBitmap* bitmap, const char* name, GuiRect* out);
int GuiBitmapGetPixel(const GuiBitmap* bitmap, uint32_t* colour, int32_t x, int32_t y, int fromMask);
int GuiShrinkToFrameInterior(const GuiBitmap* bitmap, GuiRect* rect, int frameStyle);
int GuiShrinkToThreePartFill(const GuiBitmap* bitmap, GuiRect* rect, int orientation);
uint32_t GuiColorToSurfacePixel(dd::Surface* surface, uint32_t colour);

// Drawing to a device context.
int GuiDrawBitmap(GuiBitmap* bitmap, gdi::DC* dc, const GuiRect* dest, const GuiRect* source, uint32_t flags);
int GuiDrawStateCell(GuiBitmap* bitmap, gdi::DC* dc, const GuiRect* dest, int stateIndex, uint32_t flags);
int GuiDrawPositionCell(GuiBitmap* bitmap, gdi::DC* dc, const GuiRect* dest, int position, uint32_t flags);
int GuiDrawBitmapFrame(GuiBitmap* bitmap, gdi::DC* dc, const GuiRect* rect, const char* topLeft,
                       const char* topRight, const char* bottomLeft, const char* bottomRight, const char* topEdge,
                       const char* leftEdge, const char* bottomEdge, const char* rightEdge, const char* fill,
                       uint32_t flags);
int GuiDrawFrameStyle(GuiBitmap* bitmap, gdi::DC* dc, const GuiRect* rect, int frameStyle, uint32_t flags);
int GuiDrawThreePart(GuiBitmap* bitmap, gdi::DC* dc, const GuiRect* rect, int orientation, uint32_t flags);
// Draws a named cell at its own size with its top-left at (x, y); 0 when it is missing.
int GuiDrawCellAt(GuiBitmap* bitmap, gdi::DC* dc, const char* name, int32_t x, int32_t y, uint32_t flags);

// Drawing to a display surface.
int GuiBlitBitmapToSurface(GuiBitmap* bitmap, dd::Surface* dest, const GuiRect* destRect, const GuiRect* source,
                           uint32_t flags, const gdi::Region* clip);
int GuiScrollBitmapPixels(GuiBitmap* bitmap, int32_t dx, int32_t dy);
// Cuts dest to the clip box and source by the same fractions.
void GuiClipBlitRects(GuiRect* dest, GuiRect* source, const gdi::Region* clip);

// Drawing in flight (rectangles in GUI pixels).
int GuiDrawBitmapInFlight(GuiBitmap* bitmap, const float rect[4], const GuiRect* source, float depth);
int GuiDrawStateCellInFlight(GuiBitmap* bitmap, const float rect[4], int stateIndex);
int GuiDrawPositionCellInFlight(GuiBitmap* bitmap, const float rect[4], int position);
int GuiDrawThreePartInFlight(GuiBitmap* bitmap, const float rect[4], int orientation);
int GuiDrawBitmapFrameInFlight(GuiBitmap* bitmap, const float rect[4], int frameStyle);

// The cache.
int GuiBitmapCacheOpen();
GuiBitmap* GuiBitmapCacheAcquire(const char* fileName, uint32_t flags);
int GuiBitmapCacheRelease(GuiBitmap* bitmap);
int GuiBitmapCacheClear();
