// The graphics layer's back-end on the 3D board (platform/glide.h): library binding and
// set-up, the texture-memory manager with its block lists, the texture slots and the other
// slots. Private to the graphics layer; tests use it.
#pragma once

#include <cstdint>

#include "gx/gx.h"
#include "platform/glide.h"

// The back-end's sub-record of the context (eight words on the original board; three used).
struct GXGlideRecord {
  int32_t specularPass;        // 1 in blend modes 0 and 1: draws run the specular pass
  int32_t windowStatus;        // status word of the window-open request (2 once open)
  const uint32_t* lastPalette; // palette last downloaded, null for none
  int32_t spare[5];
};

// The entry points the back-end calls, typed, once the library is bound.
struct GXGlideEntries {
#define GX_GLIDE_ENTRY(name, bytes, result, params) glidefn::name* name;
  GLIDE_BOARD_ENTRIES(GX_GLIDE_ENTRY)
#undef GX_GLIDE_ENTRY
};
extern GXGlideEntries GXGlide;

constexpr int kGXGlideEntryCount = 120;
// The decorated export names, in table order.
extern const char* const GXGlideEntryNames[kGXGlideEntryCount];

// ---- loader and set-up ----------------------------------------------------------------

int GXLoadGlideLibrary();
int GXShutdownGlide(GXC* context);
int GXSetDefaultsGlide();
// Successful starts not yet shut down; the library is bound while it is above 0.
int GXGlideUseCount();
// How the start asks the window thread to open the board's window (tests replace it).
extern int (*GXGlideModeRequest)(GXModeRequest* request);
// Sends a window-open request of the given size; on success stores its status and sets the
// board's defaults. 1 on success.
int GXGlideOpenDisplay(int width, int height);

// ---- texture memory -------------------------------------------------------------------

constexpr uint32_t kGlideTexBoundary = 0x200000;  // 2 MB
constexpr int kGlideTexBlocks = 1000;
constexpr int kGlideTexMemFull = 0x3000000;

struct GlideTexBlock {
  uint32_t start;
  uint32_t sizeAndFlag;  // size in bits 1..31 (a multiple of 8 while in use), bit 0: in use
  uint32_t Size() const { return sizeAndFlag & ~1u; }
  bool InUse() const { return (sizeAndFlag & 1u) != 0; }
};

struct GlideTexMemUnit {
  int32_t blockCount;
  int32_t current;  // which list is valid
  int32_t live;     // blocks in use
  uint32_t low, high;
  GlideTexBlock lists[2][kGlideTexBlocks];
};

GlideTexMemUnit* GlideTexMemUnitOf(int unit);
void GlideTexMemInit(int unitCount);
void GlideTexMemResetUnit(int unit);
int GlideTexMemFindFit(int unit, uint32_t size);
void GlideTexMemCompact(int unit);
// -1 on success; kGlideTexMemFull when no block can be found (outputs untouched).
int GlideTexMemAlloc(uint32_t* start, int32_t* glideUnit, int32_t* unitIndex, int request, uint32_t size);
void GlideTexMemFree(int unit, uint32_t address);
void GlideTexMemClear();

// ---- texture slots --------------------------------------------------------------------

// The back-end part of a texture record.
struct GXTextureGlide {
  uint32_t start;
  int32_t glideUnit;
  GlideTexInfo info;  // data: the system-memory image of the whole chain
  uint32_t* palette;  // 256 entries 0x00RRGGBB, or null
  int32_t chromaMode;
  uint32_t chromaColour;
};

int GXGlideFormatOfCode(int code);
int GXGlideLodOfCode(int sizeCode);
// Keeps render state 13 (largest texture size) within what the board holds.
void GXGlideClampTextureSize();

GXTexture* GXCreateTextureFromBMPGlide(const char* name, GXImage* source, int formatCode, uint32_t flags, int two,
                                       const void* mainFile, size_t mainBytes, const void* alphaFile,
                                       size_t alphaBytes);
int GXFreeTextureGlide(GXTexture* texture);
int GXLockTextureGlide(GXImage* image, GXTexture* texture, int access, int level);
int GXUpdateTexturePaletteGlide(GXTexture* texture, const uint32_t* entries, int count);
int GXSetTextureColourKeyGlide(GXTexture* texture, uint32_t colour);
int GXLoadVideoTextureGlide(GXTexture* texture, int first, int last);
int GXEvictTextureGlide(GXTexture* texture);
int GXDeleteTextureGlide(GXTexture* texture);
int GXSetTextureGlide(GXTexture* texture);

// ---- other slots ----------------------------------------------------------------------

int GXApplyStatesGlide(int force);
int GXTextureFormatOfKindGlide(int kind, int fallback);
int GXFlipGlide();
int GXCloseDisplayGlide();
int GXReopenDisplayGlide();
int GXClearGlide(uint32_t colour, int buffers);
int GXBeginFrameGlide(int left, int top, int right, int bottom);
int GXEndFrontBufferDrawGlide(int buffer);
int GXSetFogGlide(int mode, float red, float green, float blue, float start, float end, float density);
int GXDrawTrianglesGlide(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXDrawLinesGlide(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXDrawPointsGlide(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXLockFBGlide(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int access);
int GXUnlockFBGlide(GXFrameBufferLock* lock);
int GXReadFBGlide(GXFrameBufferLock* lock, int column, int row, int bytes, void* destination);
int GXWriteFBGlide(GXFrameBufferLock* lock, int column, int row, int bytes, const void* source);

// Screen x or y as the board receives it (snapped by render state 15).
float GXGlideSnap(float v);
// The blend mode last applied (alpha forcing and the specular pass follow it).
int GXGlideBlendMode();
