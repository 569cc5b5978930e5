// Data kit: the sky's sprite textures, the sun, its ring and core, the moon and the lens flare
// elements, each with its alpha map "<name>a.bmp"; the one-bit forms have the colour key and
// an alpha of 0 or 255.
#include <cmath>
#include <string>
#include <vector>

#include "datakit/lib/textures.h"

namespace datakit {

namespace {

constexpr int kSide = 64;
// Palette entry 0 of the colour pictures, reserved for the key; greys therefore start at index 1.
constexpr uint32_t kMagenta = 0x00FF00FF;

// Grey value (1..255) and alpha (0..255) of a texel at radius r (0 centre, 1 edge) and angle a.
struct Texel {
  int grey;
  int alpha;
};
using Shape = Texel (*)(float r, float a);

// Rounds to the nearest integer and limits to 0..255, so shapes may pass values outside that
// range.
int Clamp(float v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(std::lround(v))); }
// Eased step: 0 up to edge0, 1 from edge1, 0.5 halfway, flat at both ends. The edges must differ,
// as their distance is the divisor.
float Smooth(float edge0, float edge1, float x) {
  float t = (x - edge0) / (edge1 - edge0);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return t * t * (3 - 2 * t);
}

// The square would grow again past r = 1, and the picture's corners reach about 1.39, hence the
// test. At r = 0.5 alpha is 64.
Texel Glow(float r, float) { return {255, r < 1 ? Clamp(255 * (1 - r) * (1 - r)) : 0}; }
// A bell curve around r = 0.78: alpha is 255 there and about 94 at a distance of 0.09 to either
// side.
Texel Ring(float r, float) { return {255, Clamp(255 * std::exp(-std::pow((r - 0.78f) / 0.09f, 2.0f)))}; }
Texel Core(float r, float) { return {255, Clamp(255 * (1 - Smooth(0.45f, 0.7f, r)))}; }
Texel OneBitDisc(float r, float) { return {255, r < 0.9f ? 255 : 0}; }
// The darker patches stop at r = 0.8, before the rim starts to fade at 0.82; grey stays within
// 185..225.
Texel MoonDisc(float r, float a) {
  int grey = Clamp(225 - 40 * (0.5f + 0.5f * std::sin(5 * a + 9 * r)) * (r < 0.8f ? 1.0f : 0.0f));
  return {grey, Clamp(255 * (1 - Smooth(0.82f, 0.92f, r)))};
}
// Only the positive half of the pattern gets alpha, up to 120, so the gaps between spots are fully
// transparent.
Texel MoonFace(float r, float a) {
  float spots = std::cos(3 * a) * std::sin(7 * r);
  return {Clamp(160 + 80 * spots), Clamp(120 * (spots > 0 ? spots : 0) * (1 - Smooth(0.8f, 0.9f, r)))};
}
Texel OneBitMoon(float r, float) { return {230, r < 0.85f ? 255 : 0}; }
Texel FlareRing(float r, float) { return {255, Clamp(200 * std::exp(-std::pow((r - 0.85f) / 0.07f, 2.0f)))}; }
Texel FlareDisc(float r, float) { return {255, Clamp(180 * (1 - Smooth(0.6f, 0.95f, r)))}; }
Texel FlareHexagon(float r, float a) {
  // Distance to a hexagon's edge: the radius against the apothem in the texel's sector.
  float sector = std::fmod(a + 3.14159265f, 1.0471976f) - 0.5235988f;
  // sector lies within 30 degrees of the middle of a side, where the cosine is 1; at a corner it
  // is 0.866, so the fade that starts at r = 0.7 on a side starts at about 0.81 there.
  float edge = r * std::cos(sector);
  return {255, Clamp(160 * (1 - Smooth(0.7f, 0.8f, edge)))};
}
Texel FlareStar(float r, float a) {
  float rays = std::pow(std::fabs(std::cos(3 * a)), 8.0f);
  return {255, Clamp(255 * (1 - r) * (0.3f + 0.7f * rays))};
}

struct SkyTexture {
  const char* name;
  Shape shape;
  // Replaces texels of alpha 0 by the colour key.
  bool oneBit;
};

const SkyTexture kTextures[] = {
    {"sun", Glow, false},          {"sunring", Ring, false},         {"sun2", Core, false},
    {"SUN1bit", OneBitDisc, true}, {"moon", MoonDisc, false},        {"moonf", MoonFace, false},
    {"moon1bit", OneBitMoon, true}, {"lnsflr02", FlareRing, false},  {"lnsflr03", FlareDisc, false},
    {"lnsflr04", FlareHexagon, false}, {"lnsflr05", FlareStar, false},
};

void WriteSkyTexture(const fs::path& folder, const SkyTexture& t) {
  // Both palettes map index g to grey g, except that index 0 is the key in the colour picture and
  // black in the alpha map.
  std::vector<uint32_t> palette = {kMagenta};
  for (uint32_t g = 1; g < 256; g++) palette.push_back(g * 0x010101u);
  std::vector<uint32_t> greys(256);
  for (uint32_t i = 0; i < 256; ++i) greys[i] = i * 0x010101u;
  Bmp8 colour = MakeBmp8(kSide, kSide, palette, 0);
  Bmp8 alpha = MakeBmp8(kSide, kSide, greys, 0);
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      // Texel centres are mapped to -0.984..0.984, symmetrical about the middle; none falls on 0,
      // so the angle is defined for each.
      float dx = (x + 0.5f) / (kSide / 2.0f) - 1, dy = (y + 0.5f) / (kSide / 2.0f) - 1;
      Texel v = t.shape(std::sqrt(dx * dx + dy * dy), std::atan2(dy, dx));
      // Index 0 would show as the key colour, so grey is kept at 1 or more.
      int grey = v.grey < 1 ? 1 : v.grey;
      colour.At(x, y) = static_cast<uint8_t>(t.oneBit && v.alpha == 0 ? 0 : grey);
      alpha.At(x, y) = static_cast<uint8_t>(v.alpha);
    }
  WriteBmp8(folder / (std::string(t.name) + ".bmp"), colour);
  WriteBmp8(folder / (std::string(t.name) + "a.bmp"), alpha);
}

void WriteAll(const Layout& l) {
  for (const SkyTexture& t : kTextures) WriteSkyTexture(l.data, t);
}

const Registrar reg{Format{
    "skytextures",
    "the sun, moon and lens flare sprites of the sky, each with its alpha map (read as BMP)",
    WriteAll,
    62,
    [](const fs::path&) { return false; },
    nullptr,
    {},
}};

}  // namespace

// Base names in table order, without ".bmp" and without the alpha maps.
std::vector<std::string> SkyTextureNames() {
  std::vector<std::string> names;
  for (const SkyTexture& t : kTextures) names.push_back(t.name);
  return names;
}

}  // namespace datakit
