// The 3D display start-up of a flight, and the front end's display-mode and pixel-format
// helpers.
#include "flight/gfxstart.h"

#include <cstdio>

#include "app/app.h"
#include "app/config.h"
#include "app/mem.h"
#include "app/res.h"
#include "platform/ddraw.h"
#include "render/sceneview.h"
#include "sky/clouds.h"
#include "sky/sky.h"
#include "sky/vfx.h"
#include "views/input.h"
#include "views/view.h"

GXC GfxContext;
GXFont GfxFontReadout;
GXFont GfxFontMap;
int GfxScreenWidth = 0, GfxScreenHeight = 0;
int GfxScreenSizeOverride[2] = {0, 0};
GfxDisplayMode GfxModeTable[kGfxModeCapacity];
int GfxModeCount = 0;

namespace {

// Host services of the graphics layer: its memory from the "Q5GX" pool, its files through the
// resource file system.
void* GfxHostAlloc(size_t size) { return PoolQ5GX ? PoolAlloc(PoolQ5GX, size, 0) : nullptr; }
void GfxHostFree(void* block) {
  if (block) PoolFree(block);
}
void* GfxHostReadFile(size_t* size, const char* name) {
  uint32_t bytes = 0;
  void* data = ResLoadFile(name, &bytes, PoolFILM, 1);
  if (size) *size = data ? bytes : 0;
  return data;
}
void GfxHostSpare() {}

int CreateContext(int api, uint32_t flags) {
  return GXCreateContext(&GfxContext, GfxHostAlloc, GfxHostFree, GfxHostReadFile, GfxHostFree, GfxHostSpare,
                         MainWindow, api, flags, GfxScreenWidth, GfxScreenHeight, 16, 0);
}

// The bit number of the lowest set bit of a non-empty mask.
int LowestBit(uint32_t mask) {
  int n = 0;
  while (!(mask & 1u)) mask >>= 1, n++;
  return n;
}

}  // namespace

bool GfxScreenSizeOf(int resolution, int* width, int* height) {
  switch (resolution) {
    case 0: *width = 640, *height = 480; return true;
    case 1: *width = 800, *height = 600; return true;
    case 2: *width = 1024, *height = 768; return true;
    case 90: *width = 960, *height = 720; return true;
    default: return false;
  }
}

bool GfxFirstAttempt(int api3D, int* api, uint32_t* deviceFlags) {
  switch (api3D) {
    case 0: return false;
    case 2: *api = 0, *deviceFlags = 0x12; return true;
    case 3: *api = 1, *deviceFlags = 0; return true;
    case 5: *api = 2, *deviceFlags = 1; return true;
    default: *api = 0, *deviceFlags = 0x0a; return true;
  }
}

int GfxStart() {
  GfxScreenWidth = GfxScreenHeight = 0;
  SceneViewState = SceneViewStateRecord{};
  SceneDisplayReset();
  int resolution = ConfigValues.resolution;
  if (GfxScreenSizeOverride[0] > 0 && GfxScreenSizeOverride[1] > 0) {
    GfxScreenWidth = GfxScreenSizeOverride[0];
    GfxScreenHeight = GfxScreenSizeOverride[1];
  } else if (!GfxScreenSizeOf(resolution, &GfxScreenWidth, &GfxScreenHeight)) {
    // Held to 640 x 480: a resolution code outside the table would ask the graphics layer for
    // a display of 0 x 0.
    std::fprintf(stderr, "Resolution %d is not known; the flight opens at 640 x 480\n", resolution);
    GfxScreenWidth = 640, GfxScreenHeight = 480;
  }
  ViewResetAll(GfxScreenWidth, GfxScreenHeight);
  ViewMarkChanged(0);
  JoystickButtonsClear();
  ViewUpdateMain();
  PoolQ5GX = PoolCreate(0);
  int api = 0;
  uint32_t flags = 0;
  int api3D = ConfigValues.api3D;
  if (!GfxFirstAttempt(api3D, &api, &flags))
    ErrorExit("Software rendering not supported.  Please view README.TXT for instructions.");
  if (!CreateContext(api, flags)) {
    if (api3D == 1 || !CreateContext(0, 0x0a)) return 0;
  }
  GXLoadFont(&GfxFontReadout, "aafont", 0, 0, 68, 259);
  GXLoadFont(&GfxFontMap, "MAP4", 0, 0, 37, 259);
  float g = ConfigValues.gamma;
  GXSetGamma(g, g, g, 1.0f);
  VfxInit();
  CloudReset();
  SkyResetFlight();
  return 1;
}

void GfxAddMode(uint16_t width, uint16_t height, uint16_t bitsPerPixel) {
  if (GfxModeCount >= kGfxModeCapacity) return;
  GfxModeTable[GfxModeCount++] = {width, height, bitsPerPixel};
}

int GfxFindMode(uint16_t width, uint16_t height, uint16_t bitsPerPixel) {
  for (int i = 0; i < GfxModeCount && i < kGfxModeCapacity; i++) {
    const GfxDisplayMode& m = GfxModeTable[i];
    if (m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel) return i;
  }
  return -1;
}

bool GfxReadPixelFormat(const dd::Surface* surface, GfxPixelFormat* out) {
  if (!surface || !out) return false;
  dd::SurfaceDesc desc;
  desc.flags = dd::kSdPixelFormat;
  if (surface->GetSurfaceDesc(&desc) != dd::kOk) return false;
  const uint32_t masks[3] = {desc.format.blueMask, desc.format.greenMask, desc.format.redMask};
  // Held to false for a surface without a colour mask (a palettized one): the lowest set bit
  // of an empty mask would never be found.
  for (uint32_t m : masks)
    if (m == 0) return false;
  uint8_t* maxima[3] = {&out->blueMax, &out->greenMax, &out->redMax};
  uint8_t* reductions[3] = {&out->blueReduction, &out->greenReduction, &out->redReduction};
  uint8_t* positions[3] = {&out->bluePosition, &out->greenPosition, &out->redPosition};
  for (int i = 0; i < 3; i++) {
    int position = LowestBit(masks[i]);
    *positions[i] = static_cast<uint8_t>(position);
    *maxima[i] = static_cast<uint8_t>(masks[i] >> position);
    *reductions[i] = *maxima[i] == 31 ? 3 : 2;
  }
  return true;
}
