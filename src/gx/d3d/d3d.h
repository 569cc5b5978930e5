// The graphics layer's back-end on the display device layer (platform/ddraw.h): set-up,
// slots, texture slots and the capability tests. Private to the graphics layer; tests use it.
#pragma once

#include <cstdint>

#include "gx/gx.h"
#include "platform/ddraw.h"

// One display driver as enumerated.
struct GXDriverInfoDX {
  char name[80];
  char description[80];
  dd::DriverCaps hardwareCaps;
  dd::DriverCaps emulationCaps;
  dd::Guid id;      // meaningful when not primary
  int32_t primary;  // 1: the primary display driver, which has no identifier
  int32_t failed;
};

// One 3D device as enumerated.
struct GXDeviceInfoDX {
  char name[80];
  char description[80];
  dd::DeviceDesc desc;
  dd::Guid id;
  int32_t hardware;
  int32_t textureVideoMemory;
  int32_t failed;
};

struct GXDisplayModeDX {
  int32_t width, height, bitCount, zero;
};

// The back-end's sub-record of the context.
struct DX {
  int32_t width, height, depth;
  const dd::Guid* driverId;
  dd::Guid driverIdStorage;
  WindowHandle window;
  dd::DrawObject* lpDD;
  dd::Engine3D* lpD3D;
  dd::Device* lpD3DDevice;
  dd::Viewport* lpViewport;
  dd::Material* lpBackgroundMaterial;
  int32_t exclusive;
  uint32_t modulateBlend, modulateAlphaBlend;
  uint32_t opaqueSrcBlend, translucentSrcBlend, opaqueDestBlend, translucentDestBlend;
  float colourKeyScale;
  int32_t useTextureLoad;
  dd::Surface* lpFrontBuffer;
  dd::Surface* lpFrontBufferSurface;
  dd::Surface* lpBackBuffer;
  dd::Surface* lpBackBufferSurface;
  dd::Surface* lpZBuffer;
  GXDriverInfoDX driver;
  GXDeviceInfoDX device;
  GXPixelFormat backBufferFormat;
  dd::SurfaceDesc textureFormatDescs[GX_MAX_FORMATS];
};

// The back-end part of a texture record.
struct GXTextureDX {
  dd::SurfaceDesc surfaceDesc;
  dd::Palette* lpPalette;
  dd::Surface* lpSystemSurface;
  dd::Surface* lpSystemTexture;
  dd::Surface* lpVideoSurfaceDX;
  dd::Surface* lpVideoTextureDX;
  dd::ColourKey colourKey;  // both all ones without a key
};

// Pixel formats.
dd::Result GXGetSurfaceDesc(dd::SurfaceDesc* out, dd::Surface* surface);
int GXPixelFormatFromDD(GXPixelFormat* out, const dd::SurfaceDesc* desc);

// Set-up.
int GXInitD3DDriver(GXC* context, int width, int height, int depth, const dd::Guid* driverId);
int GXShutdownDX(GXC* context);
int GXOpenDriverDX(DX* dx, GXDriverInfoDX* driver);
int GXCreateSurfacesDX(DX* dx);
int GXClearBuffersDX(DX* dx);
int GXCreateViewportDX(DX* dx);
void GXDefaultStatesDX(DX* dx);
void GXReleaseSurfacesDX(DX* dx);
void GXReleaseDX(DX* dx);
// The way the set-up asks the window thread for a display mode (tests replace it).
extern int (*GXModeRequestDX)(GXModeRequest* request);

// Slots.
int GXFlipDX();
int GXCloseDisplayDX();
int GXReopenDisplayDX();
int GXClearDX(uint32_t colour, int flags);
int GXBeginFrameDX(int left, int top, int right, int bottom);
int GXEndFrameDX();
int GXSetFogDX(int mode, float red, float green, float blue, float start, float end, float density);
int GXApplyStatesDX(int force);
int GXApplyStatesColourKeyDX(int force);
int GXApplyStatesFixedBlendDX(int force);
int GXApplyStatesBlendKeyDX(int force);
int GXApplyStatesSoftwareDX(int force);
int GXDrawTrianglesDX(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXDrawPointsDX(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXDrawLinesDX(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXTextureFormatOfKindDX(int kind, int fallback);
int GXTextureFormatOfKindSoftDX(int kind, int fallback);
int GXLockFBDX(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int access);
int GXUnlockFBDX(GXFrameBufferLock* lock);
int GXWriteFBDX(GXFrameBufferLock* lock, int column, int row, int bytes, const void* source);
int GXReadFBDX(GXFrameBufferLock* lock, int column, int row, int bytes, void* destination);
int GXReadFB(uint32_t* colour, int x, int y);
int GXRestoreSurfacesDX();
int GXEndFrontBufferDrawDX(int buffer);
// Milliseconds `GXReadFB` waits before reading (10; tests set 0).
extern int GXReadFBDelayMs;

// Texture slots.
GXTexture* GXCreateTextureFromBMPDX(const char* name, GXImage* source, int formatCode, uint32_t flags, int two,
                                    const void* mainFile, size_t mainBytes, const void* alphaFile,
                                    size_t alphaBytes);
int GXUpdateTexturePalette(GXTexture* texture, const uint32_t* colours, int count);
int GXSetTextureColourKeyDX(GXTexture* texture, uint32_t colour);
int GXLockTextureDX(GXImage* image, GXTexture* texture, int mode, int levelCode);
int GXUnLockTextureDX(GXTexture* texture, int levelCode);
int GXLoadVideoTextureDX(GXTexture* texture, int first, int last);
int GXEvictTextureDX(GXTexture* texture);
int GXDeleteTextureDX(GXTexture* texture);
int GXSetTextureDX(GXTexture* texture);
int GXRebuildSystemTextureDX(GXTexture* texture);

// Capability tests.
int GXSetDefaultsDX();
void GXTestStatesDX();
void GXTestQuadDX(GXScreenVertex v[4], uint16_t idx[6], const uint32_t diffuse[4], const uint32_t specular[4],
                  float left, float top, float right, float bottom);
// The 13-bit signature of the capability words.
int GXCapabilitySignatureDX(const GXC* context);
