// Private records of the 2D drawing layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"

namespace gdi {

struct Region {
  std::vector<Rect> rects;  // disjoint
};

struct Bitmap {
  int32_t width = 0, height = 0, bpp = 0;  // 1, 16, 24 or 32
  bool rgb555 = false;                     // 16-bit pixels are 5-5-5
  int32_t stride = 0;                      // bytes per row (multiple of 4)
  std::vector<uint8_t> pixels;             // top row first
  struct DC* selectedIn = nullptr;
};

// What a context draws on.
struct Target {
  uint8_t* bits = nullptr;
  int32_t pitch = 0, width = 0, height = 0, bpp = 0;
  bool rgb555 = false;
};

struct DC {
  dd::Surface* surface = nullptr;  // a surface context, else a memory context
  Target surfaceTarget;
  Bitmap* bitmap = nullptr;  // memory contexts: the selected bitmap
  Font* font = nullptr;
  bool hasClip = false;
  std::vector<Rect> clip;  // device coordinates
  Point origin;
  Colour textColour = 0x000000, bkColour = 0xFFFFFF;
  int bkMode = kOpaque;
  Target target() const;
};

// Reads and writes colours of a target (no bounds check).
Colour ReadPixel(const Target& t, int32_t x, int32_t y);
void WritePixel(const Target& t, int32_t x, int32_t y, Colour c);
// The native pixel value of a colour in a target's format.
uint32_t NativeOf(const Target& t, Colour c);
uint32_t ReadNative(const Target& t, int32_t x, int32_t y);
void WriteNative(const Target& t, int32_t x, int32_t y, uint32_t v);

// Calls f(piece) for every part of the device rectangle inside the target and the clip.
template <typename F>
void ForEachClipped(const DC* dc, Rect device, F f) {
  Target t = dc->target();
  if (!t.bits) return;
  device = IntersectRects(device, Rect{0, 0, t.width, t.height});
  if (device.Empty()) return;
  if (!dc->hasClip) {
    f(device);
    return;
  }
  for (const Rect& c : dc->clip) {
    Rect piece = IntersectRects(device, c);
    if (!piece.Empty()) f(piece);
  }
}

}  // namespace gdi
