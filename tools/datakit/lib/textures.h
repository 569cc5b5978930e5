// Data kit: palettised BMP textures with their alpha maps, bitmap-font glyph sheets and the
// textures the Direct3D capability tests draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

// An 8-bit palettised picture, rows kept top row first.
struct Bmp8 {
  int width = 0, height = 0;
  bool bottomUp = true;            // how the rows are stored in the file
  std::vector<uint32_t> palette;   // 0x00RRGGBB, at most 256; fewer are written as a short table
  std::vector<uint8_t> pixels;     // width x height indices, top row first
  uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Bmp8 MakeBmp8(int width, int height, std::vector<uint32_t> palette, uint8_t fill = 0);
// The whole file: headers, colour table, rows of exactly `width` bytes.
std::vector<uint8_t> EncodeBmp8(const Bmp8& picture);
void WriteBmp8(const fs::path& path, const Bmp8& picture);

// A texture of side `size` (a power of two): palette entry 0 is the colour key (magenta);
// the top level is a checker of entries 1 and 2, and with `mipRow` the smaller levels lie in
// one row under it, level of side s filled with entry 3 + log2(size / s).
Bmp8 MakeTexture(int size, bool mipRow, uint32_t colourA, uint32_t colourB);
// Grey alpha map of the same size: `alpha(x, y)` gives the alpha of each texel.
Bmp8 MakeAlphaMap(const Bmp8& colour, uint8_t (*alpha)(const Bmp8& colour, int x, int y));

// Glyph sheets: one box per character code drawn in the frame colour (palette entry 1) on the
// empty area (entry 0, magenta); glyphs in white (entry 2), from the kit's own 5 x 7 face,
// scaled by `scale`. `codes` boxes, 256 at most; the sheet is `size` texels square.
Bmp8 MakeFontSheet(int size, int scale, int codes);
// Ink of character `c` at (x, y) of its 6 x 9 cell (before scaling).
bool FontInk(unsigned char c, int x, int y);
constexpr int kFontCellWidth = 6, kFontCellHeight = 9;

// The fonts the game loads by name, and the scale of each.
struct FontSpec {
  const char* name;
  int scale;
};
const std::vector<FontSpec>& FontSpecs();

// The sky's sprite textures (each written with its alpha map "<name>a.bmp").
std::vector<std::string> SkyTextureNames();
// The cloud, effect and crater textures (each written with its alpha map "<name>a.bmp").
std::vector<std::string> VfxTextureNames();

// The capability tests' texture "tex1" and its alpha map "tex1a".
Bmp8 MakeTestTexture();
Bmp8 MakeTestTextureAlpha();

}  // namespace datakit
