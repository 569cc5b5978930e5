// Data kit: the textures of the cloud decks, the visual effects, the tracers, propeller discs,
// gunsight glass and flak bursts of the flight view and the craters, each with its
// alpha map "<name>a.bmp". Translucent ones are graded; the one-bit forms (the sets used on a
// device without graded alpha) are colour-keyed with an alpha of 0 or 255.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "datakit/lib/textures.h"

namespace datakit {

namespace {

constexpr int kSide = 64;
constexpr uint32_t kMagenta = 0x00FF00FF;

struct Texel {
  float level;  // 0..1 of the texture's colour
  float alpha;  // 0..1
};
using Shape = Texel (*)(float x, float y, int variant);

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Smooth(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// A cheap repeatable noise of a lattice point.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
// Smooth value noise on a lattice of `cells` per side, wrapping at the texture's edge.
float Noise(float x, float y, int cells, int seed) {
  float fx = x * cells, fy = y * cells;
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  float tx = fx - ix, ty = fy - iy;
  auto at = [&](int i, int j) { return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}
float Radius(float x, float y) {
  float dx = 2 * x - 1, dy = 2 * y - 1;
  return std::sqrt(dx * dx + dy * dy);
}

// A soft round puff with a ragged edge.
Texel Puff(float x, float y, int v) {
  float r = Radius(x, y) + 0.25f * (Noise(x, y, 6, v) - 0.5f);
  return {0.55f + 0.45f * Noise(x, y, 8, v + 50), Clamp01(1 - Smooth(0.45f, 0.95f, r))};
}
// A fireball: bright core, ragged rim.
Texel Fire(float x, float y, int v) {
  float r = Radius(x, y) + 0.3f * (Noise(x, y, 5, v + 7) - 0.5f);
  return {Clamp01(1.1f - 0.6f * r), Clamp01(1 - Smooth(0.4f, 0.95f, r))};
}
// A flat round disc with a soft rim.
Texel Disc(float x, float y, int) {
  float r = Radius(x, y);
  return {1.0f, Clamp01(1 - Smooth(0.6f, 0.95f, r))};
}
// A ring of the given thickness.
Texel RingShape(float x, float y, int v) {
  float r = Radius(x, y);
  float w = 0.08f + 0.02f * static_cast<float>(v);
  return {1.0f, Clamp01(std::exp(-std::pow((r - 0.8f) / w, 2.0f)))};
}
// A star of rays (flashes and the front of a muzzle blast).
Texel Star(float x, float y, int v) {
  float dx = 2 * x - 1, dy = 2 * y - 1, r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
  float rays = std::pow(std::fabs(std::cos((3 + v) * a)), 6.0f);
  return {1.0f, Clamp01((1 - r) * (0.35f + 0.65f * rays) * 1.6f)};
}
// A flame along the texture's u axis (root at u 0, tip at u 1), v across it.
Texel Flame(float x, float y, int) {
  float across = std::fabs(2 * y - 1);
  float width = 0.9f * (1 - x) + 0.05f;
  return {Clamp01(1.2f - x), Clamp01((1 - Smooth(width * 0.5f, width, across)) * (1 - Smooth(0.7f, 1.0f, x)))};
}
// A cloud layer: broken cloud over the whole square (it tiles), darker underneath.
Texel Layer(float x, float y, int v) {
  float n = 0.6f * Noise(x, y, 4, v) + 0.3f * Noise(x, y, 8, v + 11) + 0.1f * Noise(x, y, 16, v + 23);
  return {0.75f + 0.25f * n, Clamp01((n - 0.35f) * 2.5f)};
}
// A crater: dark pit, lighter thrown-up rim, clear outside.
Texel CraterShape(float x, float y, int v) {
  float r = Radius(x, y) + 0.12f * (Noise(x, y, 6, v + 3) - 0.5f);
  float level = r < 0.55f ? 0.25f + 0.3f * r : 0.55f + 0.3f * Noise(x, y, 8, v);
  return {level, Clamp01(1 - Smooth(0.75f, 0.95f, r))};
}
// Water ripples: rings.
Texel Ripple(float x, float y, int) {
  float r = Radius(x, y);
  return {1.0f, Clamp01(0.5f + 0.5f * std::cos(r * 18)) * Clamp01(1 - Smooth(0.7f, 0.95f, r))};
}
// The jet wash: a streak fading along v.
Texel Wash(float x, float y, int) {
  float across = std::fabs(2 * x - 1);
  return {1.0f, Clamp01((1 - across) * (1 - y) * 1.5f)};
}

// A tracer: the head's glow in the upper left quarter (u and v below 0.5); the streak across
// the lower half, bright along v = 0.75 and fading from the head (u = 0, and 0.5 for the second
// form) to the tail; the upper right quarter clear.
Texel Tracer(float x, float y, int) {
  if (y < 0.5f) {
    if (x >= 0.5f) return {0, 0};
    float dx = (x - 0.25f) * 4, dy = (y - 0.25f) * 4, r = std::sqrt(dx * dx + dy * dy);
    return {Clamp01(1.1f - 0.5f * r), Clamp01(1 - Smooth(0.25f, 0.95f, r))};
  }
  float across = std::fabs(y - 0.75f) * 4, along = std::fmod(x, 0.5f) * 2;
  float core = std::exp(-std::pow(across / 0.4f, 2.0f));
  return {Clamp01(0.6f + 0.4f * core), Clamp01(core * (1 - std::pow(along, 1.5f)) * 1.2f)};
}
// The reflector sight's glass: a faint tint with the sight's ring, cross and centre dot.
Texel SightGlass(float x, float y, int) {
  float dx = 2 * x - 1, dy = 2 * y - 1, r = std::sqrt(dx * dx + dy * dy);
  float ring = std::exp(-std::pow((r - 0.62f) / 0.05f, 2.0f));
  float cross = r < 0.42f && r > 0.12f && (std::fabs(dx) < 0.03f || std::fabs(dy) < 0.03f) ? 1.0f : 0.0f;
  float dot = 1 - Smooth(0.03f, 0.06f, r);
  float mark = std::max(ring, std::max(cross, dot));
  return {0.35f + 0.65f * mark, 0.2f + 0.7f * mark};
}
// A spinning propeller's disc: the blur of the blades, faint ghosts of `blades` blades and, on
// allied discs (variant above 10), the yellow tips as a ring.
Texel PropDisc(float x, float y, int v) {
  float dx = 2 * x - 1, dy = 2 * y - 1, r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
  int blades = v % 10;
  bool tips = v > 10 && r > 0.84f && r < 0.95f;
  float ghost = std::pow(std::fabs(std::cos(0.5f * static_cast<float>(blades) * a)), 8.0f);
  float inside = 1 - Smooth(0.93f, 0.97f, r);
  return {tips ? 1.0f : 0.22f, inside * (tips ? 0.5f : 0.22f + 0.12f * ghost + 0.15f * (1 - Smooth(0, 0.12f, r)))};
}
// The one-bit disc for devices without graded alpha: every other texel of the disc drawn.
Texel PropStipple(float x, float y, int) {
  int tx = static_cast<int>(x * kSide), ty = static_cast<int>(y * kSide);
  return {0.25f, Radius(x, y) < 0.95f && (tx + ty) % 2 == 0 ? 1.0f : 0.0f};
}
// Smoke: a ragged puff of uneven density, see-through even at its thickest (the puffs of
// flak, trails and gun smoke are drawn at full vertex alpha for most of their lives).
Texel Smoke(float x, float y, int v) {
  float r = Radius(x, y) + 0.3f * (Noise(x, y, 5, v) - 0.5f);
  float density = (0.45f + 0.55f * Noise(x, y, 7, v + 70)) * (1 - Smooth(0.2f, 0.9f, r));
  return {0.5f + 0.5f * Noise(x, y, 8, v + 40), 0.62f * density};
}
// One frame of a flak burst's smoke (variant = frame of 42), thinning as it spreads.
Texel FlakSmoke(float x, float y, int frame) {
  Texel t = Smoke(x, y, 200 + frame / 6);
  t.alpha *= 1 - 0.5f * static_cast<float>(frame) / 41.0f;
  return t;
}

struct VfxTexture {
  std::string name;
  Shape shape;
  int variant;
  uint32_t colour;  // 0x00RRGGBB at level 1
  bool oneBit;
};

std::vector<VfxTexture> AllTextures() {
  std::vector<VfxTexture> t;
  char name[32];
  for (int i = 0; i < 8; i++) {
    std::snprintf(name, sizeof name, "cloud%d", i);
    t.push_back({name, Layer, i, 0xFFFFFF, false});
  }
  t.push_back({"cld3", Puff, 99, 0xFFFFFF, false});
  t.push_back({"Topcld2", Puff, 98, 0xF0F0F0, true});
  for (int i = 0; i <= 36; i++) {
    std::snprintf(name, sizeof name, "nas5%02d", i);
    t.push_back({name, Smoke, i, 0xC8C8C8, false});
  }
  for (int i = 1; i <= 12; i++) {
    std::snprintf(name, sizeof name, "flakb%02d", i);
    t.push_back({name, Puff, 100 + i, 0x9A9A9A, true});
  }
  for (int i = 0; i <= 8; i++) {
    std::snprintf(name, sizeof name, "explosion%d", i);
    t.push_back({name, Fire, i, 0xFFB040, false});
  }
  for (int i = 1; i <= 5; i++) {
    std::snprintf(name, sizeof name, "bullet%d", i);
    t.push_back({name, Fire, 200 + i, 0xFFC060, true});
  }
  t.push_back({"hitpf2", Puff, 300, 0xE0D8C8, false});
  t.push_back({"expuff", Puff, 301, 0xFFFFFF, false});
  t.push_back({"ripplex", Ripple, 0, 0xFFFFFF, false});
  t.push_back({"cmprssn", RingShape, 0, 0xFFFFFF, false});
  t.push_back({"blast", Star, 0, 0xFFF0C0, false});
  for (int i = 1; i <= 5; i++) {
    std::snprintf(name, sizeof name, "ringshock%d", i);
    t.push_back({name, RingShape, i, 0xFFFFFF, true});
  }
  t.push_back({"Gunblast", Flame, 0, 0xFFD070, false});
  t.push_back({"FrontBlast", Star, 1, 0xFFE090, false});
  t.push_back({"jetwash", Wash, 0, 0xFFA060, false});
  t.push_back({"jetengine", Disc, 0, 0xFFC080, false});
  t.push_back({"tracer128", Tracer, 0, 0xFFC860, false});
  t.push_back({"tracer1bit", Tracer, 0, 0xFFC860, true});
  t.push_back({"Gunsight", SightGlass, 0, 0xFFB850, false});
  t.push_back({"Prp3ClrLo", PropDisc, 13, 0xF0D040, false});
  t.push_back({"Prp4Clr1Lo", PropDisc, 14, 0xF0D040, false});
  t.push_back({"PrpGerClrLo", PropDisc, 3, 0x505050, false});
  t.push_back({"prp4", PropStipple, 0, 0x404040, true});
  t.push_back({"prpNazi2", PropStipple, 0, 0x404040, true});
  for (int i = 0; i < 42; i++) {
    std::snprintf(name, sizeof name, "flak%02d", i);
    t.push_back({name, FlakSmoke, i, 0x5A5A5A, false});
  }
  for (int i = 1; i <= 5; i++) {
    std::snprintf(name, sizeof name, "crator%d", i);
    t.push_back({name, CraterShape, i, 0x6A5A46, false});
  }
  for (int i = 1; i <= 4; i++) {
    std::snprintf(name, sizeof name, "crater%dbit", i);
    t.push_back({name, CraterShape, 10 + i, 0x6A5A46, true});
  }
  return t;
}

void WriteVfxTexture(const fs::path& folder, const VfxTexture& t) {
  std::vector<uint32_t> palette = {kMagenta};
  for (uint32_t g = 1; g < 256; g++) {
    uint32_t r = ((t.colour >> 16) & 255) * g / 255, gr = ((t.colour >> 8) & 255) * g / 255, b = (t.colour & 255) * g / 255;
    // Entry 0 is the key: no other entry may equal it.
    if ((r << 16 | gr << 8 | b) == kMagenta) b--;
    palette.push_back(r << 16 | gr << 8 | b);
  }
  std::vector<uint32_t> greys(256);
  for (uint32_t i = 0; i < 256; ++i) greys[i] = i * 0x010101u;
  Bmp8 colour = MakeBmp8(kSide, kSide, palette, 0);
  Bmp8 alpha = MakeBmp8(kSide, kSide, greys, 0);
  bool tiles = t.shape == Layer;
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      float fx = (x + 0.5f) / kSide, fy = (y + 0.5f) / kSide;
      Texel v = t.shape(fx, fy, t.variant);
      int a = static_cast<int>(std::lround(Clamp01(v.alpha) * 255));
      // Sprites are clear at their corners so that no square edge shows; the layer tiles.
      if (!tiles && (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1)) a = 0;
      if (t.oneBit) a = a >= 128 ? 255 : 0;
      int level = static_cast<int>(std::lround(Clamp01(v.level) * 254)) + 1;
      colour.At(x, y) = static_cast<uint8_t>(t.oneBit && a == 0 ? 0 : level);
      alpha.At(x, y) = static_cast<uint8_t>(a);
    }
  WriteBmp8(folder / (t.name + ".bmp"), colour);
  WriteBmp8(folder / (t.name + "a.bmp"), alpha);
}

void WriteAll(const Layout& l) {
  for (const VfxTexture& t : AllTextures()) WriteVfxTexture(l.data, t);
}

const Registrar reg{Format{
    "vfxtextures",
    "the cloud, effect and crater textures, each with its alpha map (read as BMP)",
    WriteAll,
    63,
    [](const fs::path&) { return false; },
    nullptr,
    {},
}};

}  // namespace

std::vector<std::string> VfxTextureNames() {
  std::vector<std::string> names;
  for (const VfxTexture& t : AllTextures()) names.push_back(t.name);
  return names;
}

}  // namespace datakit
