// The front end's display objects, shared with the GUI toolkit, the movie player, the
// graphics layer and the flight session, which read the same objects.
#pragma once

#include <cstdint>

namespace dd {
class DrawObject;
class Surface;
}  // namespace dd

// Per colour channel: the right shift that reduces an 8-bit value to the channel's width and
// the left shift that moves it to the channel's place in a 16-bit pixel.
struct DisplayPixelShifts {
  uint8_t redRight = 3, greenRight = 2, blueRight = 3;
  uint8_t redLeft = 11, greenLeft = 5, blueLeft = 0;
};

struct DisplayModeEntry {
  uint16_t width, height, depth;
};
constexpr int kDisplayModeCapacity = 40;

struct DisplaySurfaces {
  dd::DrawObject* draw = nullptr;
  dd::Surface* primary = nullptr;     // a flip chain with one back buffer
  dd::Surface* backBuffer = nullptr;
  DisplayPixelShifts shifts;
  DisplayModeEntry modes[kDisplayModeCapacity] = {};
  uint16_t modeCount = 0;
  uint16_t chosenMode = 0;
};

// Made by the shell while the front end shows; pointers are cleared when released.
extern DisplaySurfaces ShellDisplay;

// Called on the game thread just before each front-end frame is flipped (shell, splash and GUI
// frames), the frame in the back buffer; null calls nothing. The input script's pictures.
extern void (*DisplayPresentHook)();
// Set when the next presented frame is wanted (an input script's picture): a screen that stands
// still (a splash screen waiting for a key) presents itself once more, and clears it.
extern bool DisplayPresentWanted;
// Writes the back buffer (the frame about to be shown) as a 24-bit BMP; false when there is no
// display or the file cannot be written.
bool DisplaySaveBackBufferBmp(const char* fileName);

// The 16-bit pixel of a colour in the display's format.
inline uint16_t DisplayPixel(const DisplayPixelShifts& s, uint8_t red, uint8_t green, uint8_t blue) {
  return uint16_t(((red >> s.redRight) << s.redLeft) | ((green >> s.greenRight) << s.greenLeft) |
                  ((blue >> s.blueRight) << s.blueLeft));
}
