// The 3D display of a flight: its start-up (screen size, renderer, graphics context, fonts,
// gamma, effects), and the front end's display-mode look-up and pixel-format reading.
#pragma once

#include <cstdint>

#include "gx/gx.h"

namespace dd {
class Surface;
}

// The flight's one graphics context, and the two fonts loaded for every flight.
extern GXC GfxContext;
extern GXFont GfxFontReadout;  // "aafont": the 3D device readout
extern GXFont GfxFontMap;      // "MAP4"

// The chosen screen size (0 x 0 before the first start).
extern int GfxScreenWidth, GfxScreenHeight;

// A headless tool may ask for a screen size of its own; 0 x 0 (the default) takes the size of
// the Resolution setting.
extern int GfxScreenSizeOverride[2];

// The screen size of a Resolution code: 0 640 x 480, 1 800 x 600, 2 1024 x 768, 90 960 x 720.
// False for any other code.
bool GfxScreenSizeOf(int resolution, int* width, int* height);
// The first attempt of a 3DAPI setting: the graphics-layer API and its device flags. False for
// 3DAPI 0, which asks for software rendering.
bool GfxFirstAttempt(int api3D, int* api, uint32_t* deviceFlags);

// Opens the 3D display for a flight: 1 when open, 0 when no graphics context could be made.
int GfxStart();

// The display modes the front end's enumeration found: {width, height, bits per pixel}.
struct GfxDisplayMode {
  uint16_t width, height, bitsPerPixel;
};
constexpr int kGfxModeCapacity = 40;
extern GfxDisplayMode GfxModeTable[kGfxModeCapacity];
extern int GfxModeCount;
// Adds a mode to the table (the enumeration's callback); nothing once the table is full.
void GfxAddMode(uint16_t width, uint16_t height, uint16_t bitsPerPixel);
// The index of the first mode equal in all three values, or -1.
int GfxFindMode(uint16_t width, uint16_t height, uint16_t bitsPerPixel);

// The per-channel figures that turn 8-bit colours into a 16-bit surface's pixels. Spare bytes
// are never written.
struct GfxPixelFormat {
  uint8_t blueMax, greenMax, redMax, spare1;
  uint8_t blueReduction, greenReduction, redReduction, spare2;
  uint8_t bluePosition, greenPosition, redPosition;
};
// Reads the surface's colour masks into the record; false, with the record left as it was,
// when the surface's description cannot be read or a colour mask is empty.
bool GfxReadPixelFormat(const dd::Surface* surface, GfxPixelFormat* out);
