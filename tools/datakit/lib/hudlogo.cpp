// Data kit: the logo that the mission triggers fade in over the flight, "nlogo" (256 texels
// square, read as BMP), with its alpha map: a round badge with a ring and the letters "KQ7".
#include <cmath>

#include "datakit/lib/textures.h"

namespace datakit {

namespace {

constexpr int kSide = 256;
enum : uint8_t { kKey, kRing, kField, kLetter };

Bmp8 MakeLogo() {
  Bmp8 b = MakeBmp8(kSide, kSide, {0x00FF00FF, 0x00D8B040, 0x00203870, 0x00F0F0F0}, kKey);
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      float dx = (x + 0.5f) / (kSide / 2.0f) - 1, dy = (y + 0.5f) / (kSide / 2.0f) - 1;
      float r = std::sqrt(dx * dx + dy * dy);
      if (r < 0.98f) b.At(x, y) = r > 0.86f ? kRing : kField;
    }
  // The letters from the kit's own face, eight texels a face cell, centred.
  const char* text = "KQ7";
  const int scale = 8, cell = kFontCellWidth * scale;
  int x0 = (kSide - 3 * cell) / 2, y0 = (kSide - kFontCellHeight * scale) / 2;
  for (int i = 0; i < 3; i++)
    for (int y = 0; y < kFontCellHeight * scale; y++)
      for (int x = 0; x < cell; x++)
        if (FontInk(static_cast<unsigned char>(text[i]), x / scale, y / scale)) b.At(x0 + i * cell + x, y0 + y) = kLetter;
  return b;
}

void WriteAll(const Layout& l) {
  Bmp8 logo = MakeLogo();
  WriteBmp8(l.data / "nlogo.bmp", logo);
  WriteBmp8(l.data / "nlogoa.bmp", MakeAlphaMap(logo, [](const Bmp8& c, int x, int y) -> uint8_t {
              return c.At(x, y) == kKey ? 0 : 255;
            }));
}

const Registrar reg{Format{
    "hudlogo",
    "the in-flight overlay's logo \"nlogo\" with its alpha map (read as BMP)",
    WriteAll,
    64,
    [](const fs::path&) { return false; },
    nullptr,
    {},
}};

}  // namespace

}  // namespace datakit
