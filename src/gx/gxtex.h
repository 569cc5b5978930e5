// Textures of the graphics layer: pixel formats and their codes, texture records, the
// texture list and stack, the residency cache, BMP reading and pixel conversion, texture
// images, bitmap fonts, screen capture and the built-in sphere meshes.
//
// Every routine here works on the current graphics context (gx.h) unless it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gx/gx.h"

// GXPixelFormat, GXTexture, GXGlyph and GXFont are declared with the context in gx.h.

// Pixel format codes; the same numbers name texture kinds (the format a caller asks for).
enum : int32_t {
  GX_FMT_RGB332 = 3,
  GX_FMT_RGB555 = 5,
  GX_FMT_RGB565 = 6,
  GX_FMT_RGB888 = 7,
  GX_FMT_RGB888X = 8,  // 8-8-8 in 32 bits
  GX_FMT_PAL4 = 17,
  GX_FMT_PAL8 = 18,
  GX_FMT_ARGB1555 = 37,
  GX_FMT_ARGB8332 = 67,
  GX_FMT_ARGB4444 = 68,
  GX_FMT_ARGB8888 = 71,
  GX_FMT_KIND73 = 73,  // a kind only: no device format carries it
};

// Load flags of the texture loaders.
enum : uint32_t {
  GX_TEXLOAD_MIPMAPPED = 0x200,
  GX_TEXLOAD_UNIT0 = 0x1000,
  GX_TEXLOAD_UNIT1 = 0x2000,
};

constexpr int GX_TEXTURE_STACK_DEPTH = GX_STACK_DEPTH;
constexpr int GX_TEXTURE_NAME_LEN = 24;  // 23 characters and the terminator

// An image passed between the texture steps: a source image from the BMP files, or a
// locked level of a texture.
struct GXImage {
  uint8_t* pixels;       // first stored row
  uint8_t* alphaPixels;  // one byte per pixel, rows of `width`, or null
  uint32_t palette[256]; // 0xAARRGGBB
  int32_t bottomUp;
  int32_t width, height;
  int32_t pitch;
  GXPixelFormat format;
};

// A texture list: a skip list of texture records keyed by name (byte order, case matters).
struct GXTextureListNode {
  GXTexture* texture;
  int32_t level;
  GXTextureListNode* next[1];  // `level` links (the head has the list's maximum)
};
struct GXTextureList {
  int32_t maxLevel;
  uint32_t count;
  uint32_t bytes;
  GXTextureListNode* head;
};

// ---- BMP files --------------------------------------------------------------------------

struct BMPFileHeader {
  uint16_t type;  // "BM"
  uint32_t size;
  uint16_t reserved1, reserved2;
  uint32_t offBits;
};

struct BMPInfoHeader {
  uint32_t size;
  int32_t width, height;
  uint16_t planes, bitCount;
  uint32_t compression, sizeImage;
  int32_t xPelsPerMeter, yPelsPerMeter;
  uint32_t clrUsed, clrImportant;
};

constexpr uint16_t BMP_TYPE = 0x4D42;
constexpr size_t BMP_FILE_HEADER_SIZE = 14;
constexpr size_t BMP_INFO_HEADER_SIZE = 40;

// Each reader checks every field against `end`, moves the cursor behind its part and answers
// 1 when the part is accepted, else 0.
int BMP_BitmapFileHeader(BMPFileHeader* header, const uint8_t** cursor, const uint8_t* end);
int BMP_BitmapInfoHeader(BMPInfoHeader* header, const uint8_t** cursor, const uint8_t* end);
int BMP_BitmapPalette(uint32_t palette[256], const BMPInfoHeader* info, const uint8_t** cursor,
                      const uint8_t* end);
// Bytes of the colour table behind the DIB header at `dib` (`size` bytes available).
uint32_t BMP_PaletteSize(const uint8_t* dib, size_t size);

// A palettised BMP read whole from a buffer: the three parts checked and the rows found.
struct BMPPicture {
  BMPFileHeader file;
  BMPInfoHeader info;
  uint32_t palette[256];
  const uint8_t* rows;  // behind the colour table
  int32_t width, height;
  int32_t bottomUp;
};
// 0 on success; otherwise 1, 2 or 3 for the part that failed (file header, info header,
// colour table), or 4 when the pixel rows do not fit in the buffer behind the colour table.
int BMPReadPicture(BMPPicture* picture, const uint8_t* data, size_t size);

// ---- pixel conversion ------------------------------------------------------------------

uint32_t GXConvertColourToFormat(const GXPixelFormat* format, uint32_t argb);
uint32_t GXConvertPixels(const GXPixelFormat* format, uint32_t pixel);
void GXPackPixels(void* out, const GXPixelFormat* format, int count, const uint8_t* red, int redStride,
                  const uint8_t* green, int greenStride, const uint8_t* blue, int blueStride,
                  const uint8_t* alpha, int alphaStride);
void GXPackPixels8(void* out, const GXPixelFormat* f, int count, const uint8_t* r, int rs, const uint8_t* g,
                   int gs, const uint8_t* b, int bs, const uint8_t* a, int as);
void GXPackPixels16(void* out, const GXPixelFormat* f, int count, const uint8_t* r, int rs, const uint8_t* g,
                    int gs, const uint8_t* b, int bs, const uint8_t* a, int as);
void GXPackPixels24(void* out, const GXPixelFormat* f, int count, const uint8_t* r, int rs, const uint8_t* g,
                    int gs, const uint8_t* b, int bs, const uint8_t* a, int as);
void GXPackPixels32(void* out, const GXPixelFormat* f, int count, const uint8_t* r, int rs, const uint8_t* g,
                    int gs, const uint8_t* b, int bs, const uint8_t* a, int as);
int GXCountBits(uint32_t mask);
int GXLowestBit(uint32_t mask);  // 32 for a zero mask

// Fills a format description from its channel masks (or palette bits) and classifies it:
// answers the format code, 0 when the layout has none.
int GXDescribePixelFormat(GXPixelFormat* format, int bitsPerPixel, int paletteBits, uint32_t redMask,
                          uint32_t greenMask, uint32_t blueMask, uint32_t alphaMask);
// The standard layout of a format code (3, 5, 6, 7, 8, 17, 18, 37, 67, 68, 71); 0 for others.
int GXStandardPixelFormat(GXPixelFormat* format, int code);

// ---- texture records, list and stack ---------------------------------------------------

void GXChooseTextureFormats();
void GXFindFormatIndex(const GXPixelFormat* list, int count, int* index, int code);
int GXTextureSizeCode(int width);
int GXTextureSizeOfCode(int code);
int GXCheckLevelCode(int code);
uint32_t GXTextureBytes(const GXTexture* texture, int sizeCode, int mipmapped);
GXTexture* GXCreateTextureRecord(const char* name, int kind, uint32_t flags, int sizeCode);
GXTexture* GXTextureLoadBMP(const char* name, int kind, uint32_t flags);
GXTexture* GXLoadTexture(const char* name, int kind, uint32_t flags);
GXTexture* GXPushTextureByName(const char* name, int kind, uint32_t flags);
GXTexture* GXFindTexture(const char* name);
GXTexture* GXPushTexture(GXTexture* texture);
GXTexture* GXPushNullTexture();
void GXPopTexture();
void GXReplaceTexture(GXTexture* texture);
GXTexture* GXCurrentTexture();
void GXResetTextureStack();
void GXCreateNullTexture();
void GXTextureDeleteAll();
int GXTextureFreeAll();

GXTextureList* GXTextureListCreate(int maxLevel);
GXTextureListNode* GXTextureListFind(GXTextureList* list, const char* name);
GXTextureListNode* GXTextureListInsert(GXTextureList* list, GXTexture* texture);
void GXTextureListRemove(GXTextureList* list, GXTexture* texture);
void GXTextureListDestroy(GXTextureList* list);
inline GXTextureListNode* GXTextureListFirst(const GXTextureList* list) { return list->head->next[0]; }

// ---- residency cache and texels --------------------------------------------------------

void GXTextureCacheBind(int force);
void GXTextureAge();
int GXTextureEvictOne(GXTexture* texture);
void GXTextureEvictBestFit(uint32_t bytesNeeded, float frameThreshold, float heatThreshold);
void GXTextureEvictMatching(int force, float frameThreshold, float heatThreshold);
void GXPutLockedPixel(GXImage* image, int x, int y, uint32_t value);
uint32_t GXGetLockedPixel(const GXImage* image, int x, int y);
int GXTexturePutPixel(GXTexture* texture, int x, int y, uint32_t value);
uint32_t GXTextureGetTexel(GXTexture* texture, int x, int y);
uint32_t GXBlitToTexture(GXTexture* texture, float u, float v);

// ---- texture images --------------------------------------------------------------------

// The check every back-end's create slot runs first: reads "<name>.bmp" (and "<name>a.bmp"
// when `alpha` is given) and fills the source image. 1 on success, 0 (logged) on failure.
// The alpha file's pixels are turned into grey levels in place: both buffers are the
// loader's own (host read-file callback) and stay alive until the levels are filled.
int GXTextureImageFromBMP(const char* name, GXImage* source, const void* main, size_t mainSize,
                          const void* alpha, size_t alphaSize);
void GXAlphaToGrey(uint8_t* pixels, size_t count, const uint32_t palette[256]);
void GXConvertLevel(GXImage* dest, int dx, int dy, const GXImage* source, int sx, int sy, int width,
                    int height);
void GXConvertIndexed(GXImage* dest, int dx, int dy, const GXImage* source, int sx, int sy, int width,
                      int height);
void GXConvertPaletted(GXImage* dest, int dx, int dy, const GXImage* source, int sx, int sy, int width,
                       int height);
void GXConvertDirect(GXImage* dest, int dx, int dy, const GXImage* source, int sx, int sy, int width,
                     int height);

// ---- bitmap fonts ----------------------------------------------------------------------

int GXLoadFont(GXFont* font, const char* name, float spacing, float baselineOffset, int kind, uint32_t flags);
void GXSelectFont(GXFont* font);
void GXSelectFontMode(GXFont* font, int blendMode, int filter);
void GXPrint(uint32_t argb, const char* text, float x, float y);
void GXPrintAtPoint(const float position[4], uint32_t argb, const char* text);
void GXEndText();
float GXTextWidth(const GXFont* font, const char* text);
float GXFontHeight(const GXFont* font);
float GXCharWidth(const GXFont* font, unsigned char c);

// ---- screen capture --------------------------------------------------------------------

// Saves the frame-buffer rectangle (x0, y0)-(x1, y1), exclusive at right and bottom, as
// "<name>.bmp", a 32-bit BMP file. 1 when the file was written, else 0.
int GXSaveScreenBMP(const char* name, int x0, int y0, int x1, int y1, int lockMode);
uint32_t* GXFrameToRGB32(int width, int height, const uint8_t* pixels, const GXPixelFormat* format);
int GXCaptureToDIBSection(void* window, const uint32_t* pixels, int firstLine, int width, int height);
// A packed bitmap (info header, colour table, pixels) of the capture's bitmap, or null; the
// caller frees it with GXDIBFree. `size` receives its byte count.
uint8_t* GXDIBFromBitmap(int compression, int bitCount, size_t* size);
void GXDIBFree(uint8_t* dib);
uint16_t GXDIBNumColors(const uint8_t* header);

// ---- sphere meshes and triangle planes --------------------------------------------------

constexpr int GX_SPHERE_MAX_VERTICES = 1000;
constexpr int GX_SPHERE_MAX_INDICES = 4000;

void GXBuildSphereMeshes();
void GXDrawSphereMesh(int level);
void GXLightSphereMesh(int level);
void GXDrawLitSphereMesh(int level);
void GXDrawColouredSphere(uint32_t argb, float x, float y, float z, float radius);
int GXSphereVertexCount(int level);
int GXSphereIndexCount(int level);
const GXVertex* GXSphereVertices(int level);
const uint16_t* GXSphereIndices(int level);
void GXTrianglePlanes(float* faces, const GXVertex* vertices, const uint16_t* indices, int indexCount);
