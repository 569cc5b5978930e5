// The emulated 3D board behind the graphics layer's board back-end: one or two texture units
// with their own texture memory, texture download of mip levels and palettes, chroma key,
// colour, alpha and texture combine units, depth buffer functions and bias, fog tables, a
// linear frame-buffer lock and buffer swaps into the main window through SDL2. Drawing is
// done by the software rasteriser (platform/raster.h).
//
// The board is reached the way a run-time library is: `GlideLibraryOpen` opens it by file
// name and `GlideLibrarySymbol` looks entry points up by their decorated export names
// ("_grDrawTriangle@12"). Tests choose what the board looks like (texture units, texture
// address ranges, board type) and can hide an entry point or the whole library.
//
// Numbers passed to the entry points (units, combine functions, factors, compare functions,
// blend factors, formats, levels of detail) are the board's own constants listed below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster.h"
#include "platform/window.h"

// ---- records passed to the entry points ---------------------------------------------------

// A screen vertex: position, depth values, colour (0..255 floats) and, per texture unit,
// texture coordinates pre-multiplied by 1/w (texture space 0..256 across the texture).
struct GlideVertex {
  float x, y, z;
  float r, g, b;
  float ooz;
  float a;
  float oow;
  struct {
    float sow, tow, oow;
  } tmu[2];
};

// A square mip chain: levels of detail from `largeLod` (bigger) down to `smallLod`.
struct GlideTexInfo {
  int32_t smallLod;
  int32_t largeLod;
  int32_t aspect;
  int32_t format;
  void* data;
};

// Per-board configuration as the hardware query reports it. Boards of type 0 and 3 report
// their texel-unit count in the first layout, type 1 in the second.
struct GlideBoardInfo {
  int32_t type;
  struct {
    int32_t frameBufferMegabytes;
    int32_t revision;
    int32_t texelUnits;
  } layoutA;
  struct {
    int32_t frameBufferMegabytes;
    int32_t texelUnits;
  } layoutB;
};

struct GlideHardwareInfo {
  int32_t boardCount;
  GlideBoardInfo boards[4];
};

// Filled by a frame-buffer lock.
struct GlideLfbInfo {
  int32_t size;  // set by the caller to sizeof(GlideLfbInfo)
  void* pixels;
  int32_t stride;     // bytes from one row to the next
  int32_t writeMode;  // 0: 16-bit 5-6-5
  int32_t origin;     // 0: upper left
};

// ---- constants --------------------------------------------------------------------------

namespace glideboard {

enum : int32_t { kTmu0 = 0, kTmu1 = 1 };
enum : int32_t { kBufferFront = 0, kBufferBack = 1 };
// Compare functions.
enum : int32_t { kCmpNever = 0, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpAlways };
// Blend factors.
enum : int32_t {
  kBlendZero = 0, kBlendSrcAlpha = 1, kBlendSrcColour = 2, kBlendDstAlpha = 3, kBlendOne = 4,
  kBlendOneMinusSrcAlpha = 5, kBlendOneMinusSrcColour = 6, kBlendOneMinusDstAlpha = 7, kBlendAlphaSaturate = 15
};
// Combine functions, factors, local and other sources.
enum : int32_t { kFuncZero = 0, kFuncLocal = 1, kFuncLocalAlpha = 2, kFuncScaleOther = 3, kFuncBlend = 7 };
enum : int32_t {
  kFactorZero = 0, kFactorLocal = 1, kFactorOtherAlpha = 2, kFactorLocalAlpha = 3, kFactorTextureAlpha = 4,
  kFactorDetail = 4, kFactorOne = 8
};
enum : int32_t { kLocalIterated = 0, kLocalConstant = 1 };
enum : int32_t { kOtherIterated = 0, kOtherTexture = 1, kOtherConstant = 2 };
// Depth buffer modes.
enum : int32_t { kDepthDisable = 0, kDepthZ = 1, kDepthW = 2 };
// Texture formats.
enum : int32_t { kTexP8 = 0x5, kTexArgb8332 = 0x8, kTexRgb565 = 0xA, kTexArgb1555 = 0xB, kTexArgb4444 = 0xC };
// Levels of detail: 0 is 256 texels a side, 8 is 1.
enum : int32_t { kLod256 = 0, kLod1 = 8 };
enum : int32_t { kAspect1x1 = 3 };
enum : int32_t { kMipLevelsBoth = 3 };
enum : int32_t { kTablePalette = 2 };
enum : int32_t { kFogDisable = 0, kFogWithTable = 2 };
enum : int32_t { kFogTableSize = 64 };
enum : int32_t { kClampWrap = 0, kClampClamp = 1 };
enum : int32_t { kFilterPoint = 0, kFilterBilinear = 1 };
enum : int32_t { kMipDisable = 0, kMipNearest = 1 };
enum : int32_t { kLfbReadOnly = 0, kLfbWriteOnly = 1, kLfbWriteMode565 = 0, kLfbWriteModeAny = 0xFF };

// ---- what the board looks like (tests choose) --------------------------------------------

struct Config {
  bool libraryPresent = true;
  int boardCount = 1;
  int boardType = 0;   // 0, 1 or 3
  int texelUnits = 2;  // as the board reports it; the board has min(2, this) units
  uint32_t texMin[2] = {0, 0};
  uint32_t texMax[2] = {0x200000, 0x200000};
  int failWindowOpens = 0;  // the next this many window opens fail
};

// Replaces the configuration: the library's presence counts at the next open, the units and
// their memory at the next start (grGlideInit), the window failures at once.
void Configure(const Config& config);
const Config& CurrentConfig();
// Hides an entry point from the symbol lookup (empty name: shows them all again).
void HideEntry(const std::string& decoratedName);

// ---- observation (tests) ----------------------------------------------------------------

// Every entry-point call as a line "name arg arg ..." while logging is on.
void SetLogging(bool on);
std::vector<std::string>& Log();
int LibraryOpens();   // successful opens since the process began
int LibraryCloses();
bool WindowOpen();
int WindowWidth();
int WindowHeight();
int SwapCount();
// The colour buffer (0 front, 1 back) as a rasteriser target; empty while no window is open.
raster::ColourTarget ColourBuffer(int buffer);
// Texture memory of a unit (texMax bytes; addresses below texMin are never written).
const std::vector<uint8_t>& TextureMemory(int tmu);
const uint32_t* Palette(int tmu);
float LastFogDensity();
// The vertices of the last primitive drawn (one, two or three of them).
const GlideVertex* LastPrimitive();

}  // namespace glideboard

// ---- the library ------------------------------------------------------------------------

struct GlideLibrary;
using GlideEntry = void (*)();

// Opens the board's library by file name ("Glide2x.dll", any case); null when it is absent.
GlideLibrary* GlideLibraryOpen(const char* fileName);
// The entry point of a decorated export name, or null.
GlideEntry GlideLibrarySymbol(GlideLibrary* library, const char* decoratedName);
void GlideLibraryClose(GlideLibrary* library);

// ---- the entry points the board implements ----------------------------------------------
//
// X(name, argument bytes of the decorated name, result type, parameter list). The board
// answers every other exported name with a routine that does nothing.
#define GLIDE_BOARD_ENTRIES(X)                                                                            \
  X(grAlphaBlendFunction, 16, void, (int32_t rgbSrc, int32_t rgbDst, int32_t alphaSrc, int32_t alphaDst))   \
  X(grAlphaCombine, 20, void, (int32_t func, int32_t factor, int32_t local, int32_t other, int32_t invert)) \
  X(grAlphaTestFunction, 4, void, (int32_t func))                                                         \
  X(grAlphaTestReferenceValue, 4, void, (int32_t value))                                                  \
  X(grBufferClear, 12, void, (uint32_t colour, int32_t alpha, int32_t depth))                             \
  X(grBufferSwap, 4, void, (int32_t interval))                                                            \
  X(grChromakeyMode, 4, void, (int32_t mode))                                                             \
  X(grChromakeyValue, 4, void, (uint32_t colour))                                                         \
  X(grClipWindow, 16, void, (uint32_t minX, uint32_t minY, uint32_t maxX, uint32_t maxY))                 \
  X(grColorCombine, 20, void, (int32_t func, int32_t factor, int32_t local, int32_t other, int32_t invert)) \
  X(grColorMask, 8, void, (int32_t rgb, int32_t alpha))                                                   \
  X(grConstantColorValue, 4, void, (uint32_t colour))                                                     \
  X(grDepthBiasLevel, 4, void, (int32_t level))                                                           \
  X(grDepthBufferFunction, 4, void, (int32_t func))                                                       \
  X(grDepthBufferMode, 4, void, (int32_t mode))                                                           \
  X(grDepthMask, 4, void, (int32_t on))                                                                   \
  X(grDitherMode, 4, void, (int32_t mode))                                                                \
  X(grDrawLine, 8, void, (const GlideVertex* a, const GlideVertex* b))                                    \
  X(grDrawPoint, 4, void, (const GlideVertex* a))                                                         \
  X(grDrawTriangle, 12, void, (const GlideVertex* a, const GlideVertex* b, const GlideVertex* c))         \
  X(grFogColorValue, 4, void, (uint32_t colour))                                                          \
  X(grFogMode, 4, void, (int32_t mode))                                                                   \
  X(grFogTable, 4, void, (const uint8_t* table))                                                          \
  X(grGlideInit, 0, void, ())                                                                             \
  X(grGlideShutdown, 0, void, ())                                                                         \
  X(grLfbLock, 24, int32_t,                                                                               \
    (int32_t type, int32_t buffer, int32_t writeMode, int32_t origin, int32_t pixelPipeline, GlideLfbInfo* info)) \
  X(grLfbUnlock, 8, int32_t, (int32_t type, int32_t buffer))                                              \
  X(grRenderBuffer, 4, void, (int32_t buffer))                                                            \
  X(grSstQueryHardware, 4, int32_t, (GlideHardwareInfo * info))                                           \
  X(grSstSelect, 4, void, (int32_t board))                                                                \
  X(grSstWinClose, 0, void, ())                                                                           \
  X(grSstWinOpen, 28, int32_t,                                                                            \
    (WindowHandle window, int32_t resolution, int32_t refresh, int32_t colourFormat, int32_t origin,      \
     int32_t colourBuffers, int32_t auxBuffers))                                                          \
  X(grTexClampMode, 12, void, (int32_t tmu, int32_t s, int32_t t))                                        \
  X(grTexCombine, 28, void,                                                                               \
    (int32_t tmu, int32_t rgbFunc, int32_t rgbFactor, int32_t alphaFunc, int32_t alphaFactor,             \
     int32_t rgbInvert, int32_t alphaInvert))                                                             \
  X(grTexDetailControl, 16, void, (int32_t tmu, int32_t lodBias, int32_t scale, float maximum))           \
  X(grTexDownloadMipMapLevel, 32, void,                                                                   \
    (int32_t tmu, uint32_t start, int32_t thisLod, int32_t largeLod, int32_t aspect, int32_t format,      \
     int32_t evenOdd, const void* data))                                                                  \
  X(grTexDownloadTable, 12, void, (int32_t tmu, int32_t type, const void* data))                          \
  X(grTexFilterMode, 12, void, (int32_t tmu, int32_t minFilter, int32_t magFilter))                       \
  X(grTexLodBiasValue, 8, void, (int32_t tmu, float bias))                                                \
  X(grTexMaxAddress, 4, uint32_t, (int32_t tmu))                                                          \
  X(grTexMinAddress, 4, uint32_t, (int32_t tmu))                                                          \
  X(grTexMipMapMode, 12, void, (int32_t tmu, int32_t mode, int32_t lodBlend))                             \
  X(grTexSource, 16, void, (int32_t tmu, uint32_t start, int32_t evenOdd, const GlideTexInfo* info))      \
  X(grTexTextureMemRequired, 8, uint32_t, (int32_t evenOdd, const GlideTexInfo* info))                    \
  X(guFogGenerateExp, 8, void, (uint8_t * table, float density))                                          \
  X(guFogGenerateExp2, 8, void, (uint8_t * table, float density))

// The function type of each implemented entry point: glidefn::grDrawTriangle and so on.
namespace glidefn {
#define GLIDE_FN_TYPE(name, bytes, result, params) using name = result params;
GLIDE_BOARD_ENTRIES(GLIDE_FN_TYPE)
#undef GLIDE_FN_TYPE
}  // namespace glidefn
