// The software rasteriser: edge functions in 28.4 fixed point with a top-left fill rule,
// solved once per row for the span of covered pixels; attributes from plane equations
// evaluated at each pixel's sample point (the row's part of each plane computed once per row,
// giving the very same sums). Pixel loops are specialised for the common state combinations;
// large batches share their rows among worker threads in interleaved bands, so every pixel
// still sees the triangles in the order given and the picture does not depend on the count.
#include "platform/raster.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace raster {
namespace {

inline int Ch(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
inline uint32_t Argb(int a, int r, int g, int b) {
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline int Mul255(int a, int b) { return (a * b + 127) / 255; }
// Nearest integer of a channel value, clamped to 0..255 (halves round up).
inline int Channel(float v) { return v > 0 ? (v < 255 ? int(v + 0.5f) : 255) : 0; }
// Largest integer not above v; values outside +-1e9 (and NaN) give 0.
inline int Floor(float v) {
  if (!(v > -1e9f && v < 1e9f)) return 0;
  int i = int(v);
  return float(i) > v ? i - 1 : i;
}
// log2 from the float's exponent and a linear mantissa: within 0.09 of the true value,
// enough to choose mip levels.
inline float Log2(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  float exponent = float(int((bits >> 23) & 0xFF) - 127);
  uint32_t mbits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float mantissa;
  std::memcpy(&mantissa, &mbits, 4);
  return exponent + (mantissa - 1.0f);
}

bool CompareOk(Compare f, uint32_t value, uint32_t ref) {
  switch (f) {
    case Compare::Never: return false;
    case Compare::Less: return value < ref;
    case Compare::Equal: return value == ref;
    case Compare::LessEqual: return value <= ref;
    case Compare::Greater: return value > ref;
    case Compare::NotEqual: return value != ref;
    case Compare::GreaterEqual: return value >= ref;
    case Compare::Always: return true;
  }
  return true;
}

int AddressOf(int i, int size, Address mode) {
  if (mode == Address::Wrap && (size & (size - 1)) == 0) return i & (size - 1);
  switch (mode) {
    case Address::Clamp: return i < 0 ? 0 : (i >= size ? size - 1 : i);
    case Address::Mirror: {
      int period = size * 2;
      int m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case Address::Wrap:
    default: {
      int m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

// Nearest texel of a level.
uint32_t FetchNearest(const TextureLevel& l, const State& s, float u, float v, bool* keyed) {
  int i = AddressOf(Floor(u * float(l.width)), l.width, s.addressU);
  int j = AddressOf(Floor(v * float(l.height)), l.height, s.addressV);
  size_t at = size_t(j) * size_t(l.width) + size_t(i);
  *keyed = l.keyed && l.keyed[at];
  return l.texels[at];
}

// Bilinear sample of a level: texel centres at (i + 0.5) / size. Keyed texels take no part;
// the sample is keyed when they hold more than half the weight.
uint32_t FetchLinear(const TextureLevel& l, const State& s, float u, float v, bool* keyed) {
  float fs = u * float(l.width) - 0.5f, ft = v * float(l.height) - 0.5f;
  int i0 = Floor(fs), j0 = Floor(ft);
  float wx = fs - float(i0), wy = ft - float(j0);
  int is[2] = {AddressOf(i0, l.width, s.addressU), AddressOf(i0 + 1, l.width, s.addressU)};
  int js[2] = {AddressOf(j0, l.height, s.addressV), AddressOf(j0 + 1, l.height, s.addressV)};
  // Weights in 1/256 steps each way; the four add up to exactly 65536.
  int ax = int(wx * 256.0f + 0.5f), ay = int(wy * 256.0f + 0.5f);
  uint32_t w4[4] = {uint32_t((256 - ax) * (256 - ay)), uint32_t(ax * (256 - ay)), uint32_t((256 - ax) * ay),
                    uint32_t(ax * ay)};
  size_t at[4] = {size_t(js[0]) * size_t(l.width) + size_t(is[0]), size_t(js[0]) * size_t(l.width) + size_t(is[1]),
                  size_t(js[1]) * size_t(l.width) + size_t(is[0]), size_t(js[1]) * size_t(l.width) + size_t(is[1])};
  uint32_t used = 65536;
  if (l.keyed) {
    for (int k = 0; k < 4; ++k)
      if (l.keyed[at[k]]) {
        used -= w4[k];
        w4[k] = 0;
      }
  }
  // Keyed texels hold more than half the weight: the sample is keyed.
  *keyed = used < 32768;
  if (used == 0) return 0;
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    uint32_t sum = used / 2;
    for (int k = 0; k < 4; ++k) sum += ((l.texels[at[k]] >> sh) & 0xFF) * w4[k];
    out |= (used == 65536 ? sum >> 16 : sum / used) << sh;
  }
  return out;
}

uint32_t Lerp(uint32_t a, uint32_t b, float t) {
  int c[4];
  for (int k = 0; k < 4; ++k) {
    int sh = 24 - 8 * k;
    c[k] = Channel(float(Ch(a, sh)) + (float(Ch(b, sh)) - float(Ch(a, sh))) * t);
  }
  return Argb(c[0], c[1], c[2], c[3]);
}

// Ordered dither thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

inline int Quantise(int v, int maxq, int bayer) {
  return bayer < 0 ? (v * maxq + 127) / 255 : (v * maxq * 16 + bayer * 255) / (255 * 16);
}

// Quantise(v, maxq, -1) for every byte, for 5 and 6 bits.
struct QuantiseTable {
  uint8_t q31[256], q63[256];
  constexpr QuantiseTable() : q31(), q63() {
    for (int v = 0; v < 256; ++v) {
      q31[v] = uint8_t((v * 31 + 127) / 255);
      q63[v] = uint8_t((v * 63 + 127) / 255);
    }
  }
};
constexpr QuantiseTable kQuantise;

uint16_t Pack(int r, int g, int b, PixelLayout layout, int bayer) {
  if (bayer < 0 && unsigned(r | g | b) < 256) {
    const uint8_t* q = kQuantise.q31;
    if (layout == PixelLayout::Rgb565) return uint16_t((q[r] << 11) | (kQuantise.q63[g] << 5) | q[b]);
    return uint16_t((q[r] << 10) | (q[g] << 5) | q[b]);
  }
  if (layout == PixelLayout::Rgb565)
    return uint16_t((Quantise(r, 31, bayer) << 11) | (Quantise(g, 63, bayer) << 5) | Quantise(b, 31, bayer));
  return uint16_t((Quantise(r, 31, bayer) << 10) | (Quantise(g, 31, bayer) << 5) | Quantise(b, 31, bayer));
}

int Factor(BlendFactor f, int channelSrc, int channelDst, int srcA, int dstA) {
  switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SrcColour: return channelSrc;
    case BlendFactor::InvSrcColour: return 255 - channelSrc;
    case BlendFactor::SrcAlpha: return srcA;
    case BlendFactor::InvSrcAlpha: return 255 - srcA;
    case BlendFactor::DestAlpha: return dstA;
    case BlendFactor::InvDestAlpha: return 255 - dstA;
    case BlendFactor::DestColour: return channelDst;
    case BlendFactor::InvDestColour: return 255 - channelDst;
    case BlendFactor::SrcAlphaSat: return std::min(srcA, 255 - dstA);
  }
  return 255;
}

// A value interpolated across the triangle: value = a * x + b * y + c at sample (x, y).
struct Plane {
  float a = 0, b = 0, c = 0;
  float At(float x, float y) const { return a * x + b * y + c; }
};

Plane MakePlane(const float* xs, const float* ys, const float* vs, float invArea) {
  float dx1 = xs[1] - xs[0], dy1 = ys[1] - ys[0], dx2 = xs[2] - xs[0], dy2 = ys[2] - ys[0];
  float dv1 = vs[1] - vs[0], dv2 = vs[2] - vs[0];
  Plane p;
  p.a = (dv1 * dy2 - dv2 * dy1) * invArea;
  p.b = (dv2 * dx1 - dv1 * dx2) * invArea;
  p.c = vs[0] - p.a * xs[0] - p.b * ys[0];
  return p;
}

struct Edge {
  int64_t dx, dy;  // b - a, fixed point
  int64_t ax, ay;
  int64_t bias;    // 0 on top-left edges, -1 elsewhere
  int64_t At(int64_t px, int64_t py) const { return dx * (py - ay) - dy * (px - ax) + bias; }
};

uint32_t Quantise01(float z, int bits) {
  if (!(z > 0)) return 0;
  if (z >= 1) z = 1;
  if (bits == 16) return uint32_t(z * 65535.0f + 0.5f);
  double maxv = bits >= 32 ? 4294967295.0 : double((uint64_t(1) << bits) - 1);
  return uint32_t(double(z) * maxv + 0.5);
}

}  // namespace

uint16_t PackColour(uint32_t argb, PixelLayout layout) {
  return Pack(Ch(argb, 16), Ch(argb, 8), Ch(argb, 0), layout, -1);
}

uint32_t UnpackColour(uint16_t p, PixelLayout layout) {
  int r, g, b;
  if (layout == PixelLayout::Rgb565) {
    r = (p >> 11) & 31; g = (p >> 5) & 63; b = p & 31;
    return Argb(255, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
  }
  r = (p >> 10) & 31; g = (p >> 5) & 31; b = p & 31;
  return Argb(255, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
}

uint32_t ReadPixel(const ColourTarget& t, int x, int y) {
  if (x < 0 || y < 0 || x >= t.width || y >= t.height) return 0;
  uint16_t p;
  std::memcpy(&p, t.pixels + size_t(y) * size_t(t.pitch) + size_t(x) * 2, 2);
  return UnpackColour(p, t.layout);
}

uint32_t ReadDepth(const DepthTarget& d, int x, int y) {
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return 0;
  const uint8_t* row = d.data + size_t(y) * size_t(d.pitch);
  if (d.bits == 16) {
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, row + size_t(x) * 4, 4);
  return v;
}

void FillColour(const ColourTarget& t, int left, int top, int right, int bottom, uint32_t argb) {
  left = std::max(left, 0); top = std::max(top, 0);
  right = std::min(right, t.width); bottom = std::min(bottom, t.height);
  uint16_t p = PackColour(argb, t.layout);
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = t.pixels + size_t(y) * size_t(t.pitch);
    for (int x = left; x < right; ++x) std::memcpy(row + size_t(x) * 2, &p, 2);
  }
}

void FillDepth(const DepthTarget& d, int left, int top, int right, int bottom, float z) {
  left = std::max(left, 0); top = std::max(top, 0);
  right = std::min(right, d.width); bottom = std::min(bottom, d.height);
  uint32_t q = Quantise01(z, d.bits);
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = d.data + size_t(y) * size_t(d.pitch);
    for (int x = left; x < right; ++x) {
      if (d.bits == 16) {
        uint16_t v = uint16_t(q);
        std::memcpy(row + size_t(x) * 2, &v, 2);
      } else {
        std::memcpy(row + size_t(x) * 4, &q, 4);
      }
    }
  }
}

uint32_t SampleTexture(const Texture& tex, const State& s, float u, float v, float lod, bool* keyedOut) {
  bool keyed = false;
  uint32_t out = 0;
  // Coordinates past any texture's repeat (or not numbers) sample at 0.
  if (!(u > -1e6f && u < 1e6f)) u = 0;
  if (!(v > -1e6f && v < 1e6f)) v = 0;
  if (!(lod > -1e6f && lod < 1e6f)) lod = 0;
  if (tex.levels.empty()) {
    if (keyedOut) *keyedOut = false;
    return 0xFFFFFFFF;
  }
  int count = int(tex.levels.size());
  if (lod <= 0) {
    const TextureLevel& l = tex.levels[0];
    out = s.mag == Filter::Nearest ? FetchNearest(l, s, u, v, &keyed) : FetchLinear(l, s, u, v, &keyed);
  } else {
    bool linear = false, mip = false, between = false;
    switch (s.min) {
      case Filter::Nearest: break;
      case Filter::Linear: linear = true; break;
      case Filter::MipNearest: mip = true; break;
      case Filter::MipLinear: mip = true; linear = true; break;
      case Filter::LinearMipNearest: mip = between = true; break;
      case Filter::LinearMipLinear: mip = between = linear = true; break;
    }
    auto fetch = [&](int level, bool* k) {
      const TextureLevel& l = tex.levels[size_t(level)];
      return linear ? FetchLinear(l, s, u, v, k) : FetchNearest(l, s, u, v, k);
    };
    if (!mip || count == 1) {
      out = fetch(0, &keyed);
    } else if (!between) {
      int level = std::min(Floor(lod + 0.5f), count - 1);
      out = fetch(level, &keyed);
    } else {
      int l0 = std::min(Floor(lod), count - 1);
      int l1 = std::min(l0 + 1, count - 1);
      float t = l0 == l1 ? 0.0f : lod - float(l0);
      bool k0 = false, k1 = false;
      uint32_t c0 = fetch(l0, &k0), c1 = fetch(l1, &k1);
      out = Lerp(c0, c1, t);
      keyed = t < 0.5f ? k0 : k1;
    }
  }
  if (!tex.hasAlpha) out |= 0xFF000000;
  if (keyedOut) *keyedOut = keyed;
  return out;
}

namespace {

// Level 0 of a texture, ready for the samples that need no level of detail: power-of-two
// wrapping folds to a mask, everything else goes through AddressOf.
struct Level0 {
  const uint32_t* texels = nullptr;
  const uint8_t* keyed = nullptr;
  int w = 1, h = 1;
  int maskU = -1, maskV = -1;  // -1: no fast wrap on that axis
  Address addrU = Address::Wrap, addrV = Address::Wrap;
  bool linear = false, opaque = false;
  int U(int i) const { return maskU >= 0 ? i & maskU : AddressOf(i, w, addrU); }
  int V(int j) const { return maskV >= 0 ? j & maskV : AddressOf(j, h, addrV); }
};

Level0 MakeLevel0(const Texture& t, const State& s) {
  Level0 l;
  const TextureLevel& tl = t.levels[0];
  l.texels = tl.texels; l.keyed = tl.keyed; l.w = tl.width; l.h = tl.height;
  l.addrU = s.addressU; l.addrV = s.addressV;
  if (s.addressU == Address::Wrap && (l.w & (l.w - 1)) == 0) l.maskU = l.w - 1;
  if (s.addressV == Address::Wrap && (l.h & (l.h - 1)) == 0) l.maskV = l.h - 1;
  l.linear = s.mag != Filter::Nearest;
  l.opaque = !t.hasAlpha;
  return l;
}

// The same sample as SampleTexture at a level of detail of 0 or below.
[[gnu::always_inline]] inline uint32_t SampleLevel0(const Level0& l, float u, float v, bool* keyed) {
  if (!(u > -1e6f && u < 1e6f)) u = 0;
  if (!(v > -1e6f && v < 1e6f)) v = 0;
  uint32_t out;
  if (!l.linear) {
    int i = l.U(Floor(u * float(l.w))), j = l.V(Floor(v * float(l.h)));
    size_t at = size_t(j) * size_t(l.w) + size_t(i);
    *keyed = l.keyed && l.keyed[at];
    out = l.texels[at];
  } else {
    float fs = u * float(l.w) - 0.5f, ft = v * float(l.h) - 0.5f;
    int i0 = Floor(fs), j0 = Floor(ft);
    float wx = fs - float(i0), wy = ft - float(j0);
    size_t i0a = size_t(l.U(i0)), i1a = size_t(l.U(i0 + 1));
    size_t r0 = size_t(l.V(j0)) * size_t(l.w), r1 = size_t(l.V(j0 + 1)) * size_t(l.w);
    int ax = int(wx * 256.0f + 0.5f), ay = int(wy * 256.0f + 0.5f);
    uint32_t w4[4] = {uint32_t((256 - ax) * (256 - ay)), uint32_t(ax * (256 - ay)), uint32_t((256 - ax) * ay),
                      uint32_t(ax * ay)};
    size_t at[4] = {r0 + i0a, r0 + i1a, r1 + i0a, r1 + i1a};
    uint32_t used = 65536;
    if (l.keyed) {
      for (int k = 0; k < 4; ++k)
        if (l.keyed[at[k]]) {
          used -= w4[k];
          w4[k] = 0;
        }
    }
    *keyed = used < 32768;
    if (used == 65536) {
      // Two channels per 64-bit word, 32 bits apart: the weights sum to 65536, so no lane
      // overflows, and the rounding half is added to each lane.
      uint64_t lo = 0x0000800000008000ull, hi = lo;
      for (int k = 0; k < 4; ++k) {
        uint32_t t = l.texels[at[k]];
        uint64_t a = uint64_t(t & 0x00FF00FFu), b = uint64_t((t >> 8) & 0x00FF00FFu);
        lo += ((a | (a << 16)) & 0x000000FF000000FFull) * w4[k];
        hi += ((b | (b << 16)) & 0x000000FF000000FFull) * w4[k];
      }
      out = uint32_t((lo >> 16) & 0xFF) | uint32_t(((lo >> 48) & 0xFF) << 16) | uint32_t(((hi >> 16) & 0xFF) << 8) |
            uint32_t(((hi >> 48) & 0xFF) << 24);
    } else if (used == 0) {
      out = 0;
    } else {
      out = 0;
      for (int sh = 0; sh < 32; sh += 8) {
        uint32_t sum = used / 2;
        for (int k = 0; k < 4; ++k) sum += ((l.texels[at[k]] >> sh) & 0xFF) * w4[k];
        out |= (sum / used) << sh;
      }
    }
  }
  if (l.opaque) out |= 0xFF000000;
  return out;
}

inline uint32_t Quantise16(float z) {
  if (!(z > 0)) return 0;
  if (z >= 1) z = 1;
  return uint32_t(z * 65535.0f + 0.5f);
}

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A triangle set up for drawing: edges, the pixel bounds and the attribute planes.
struct Setup {
  Edge e[3];
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  Plane pz, pw, pu, pv, pc[8];
  bool textured = false, persp = false, needLod = false, tableFog = false, vertexFog = false;
  float texW = 1, texH = 1, bias = 0;
  int fogR = 0, fogG = 0, fogB = 0;
  uint16_t mask16 = 0;
  Level0 level0;
};

// Answers -1 when the triangle is dropped before it counts (bad or degenerate positions,
// culled), 0 when it counts but covers no pixel, 1 when it is ready to draw.
int SetUpTriangle(const ColourTarget& target, const DepthTarget* depth, const State& s, const Vertex* const v[3],
                  Setup* t) {
  // Fixed point positions, 1/16 pixel.
  int64_t fx[3], fy[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y) || std::fabs(v[i]->x) > 1e6f || std::fabs(v[i]->y) > 1e6f)
      return -1;
    fx[i] = std::llround(double(v[i]->x) * 16.0);
    fy[i] = std::llround(double(v[i]->y) * 16.0);
  }
  int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fy[1] - fy[0]) * (fx[2] - fx[0]);
  if (area == 0) return -1;
  // Positive area: clockwise on screen (y down).
  if (s.cull == Cull::Clockwise && area > 0) return -1;
  if (s.cull == Cull::CounterClockwise && area < 0) return -1;
  int order[3] = {0, 1, 2};
  if (area < 0) std::swap(order[1], order[2]);
  int64_t minX = std::min({fx[0], fx[1], fx[2]}), maxX = std::max({fx[0], fx[1], fx[2]});
  int64_t minY = std::min({fy[0], fy[1], fy[2]}), maxY = std::max({fy[0], fy[1], fy[2]});
  int clipL = 0, clipT = 0, clipR = target.width, clipB = target.height;
  if (s.clipRight > s.clipLeft && s.clipBottom > s.clipTop) {
    clipL = std::max(clipL, s.clipLeft); clipT = std::max(clipT, s.clipTop);
    clipR = std::min(clipR, s.clipRight); clipB = std::min(clipB, s.clipBottom);
  }
  if (depth) {
    clipR = std::min(clipR, depth->width);
    clipB = std::min(clipB, depth->height);
  }
  t->x0 = int(std::max<int64_t>(clipL, (minX + 15) >> 4));
  t->x1 = int(std::min<int64_t>(clipR - 1, maxX >> 4));
  t->y0 = int(std::max<int64_t>(clipT, (minY + 15) >> 4));
  t->y1 = int(std::min<int64_t>(clipB - 1, maxY >> 4));
  if (t->x0 > t->x1 || t->y0 > t->y1) return 0;
  for (int k = 0; k < 3; ++k) {
    int a = order[k], b = order[(k + 1) % 3];
    Edge& e = t->e[k];
    e.ax = fx[a]; e.ay = fy[a];
    e.dx = fx[b] - fx[a]; e.dy = fy[b] - fy[a];
    // Interior is where dx * (py - ay) - dy * (px - ax) > 0. Top edge: horizontal with the
    // interior below (dx > 0); left edge: the interior to its right (dy < 0).
    bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.bias = topLeft ? 0 : -1;
  }

  // Plane equations from the snapped positions.
  float xs[3], ys[3];
  for (int i = 0; i < 3; ++i) { xs[i] = float(fx[i]) / 16.0f; ys[i] = float(fy[i]) / 16.0f; }
  float signedArea = float((xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]));
  float invArea = 1.0f / signedArea;
  auto plane = [&](auto get) {
    float vs[3] = {get(*v[0]), get(*v[1]), get(*v[2])};
    return MakePlane(xs, ys, vs, invArea);
  };
  const Vertex& first = *v[0];
  t->textured = s.texture && !s.texture->levels.empty();
  bool persp = t->persp = s.perspective;
  t->pz = plane([](const Vertex& q) { return q.z; });
  t->pw = plane([](const Vertex& q) { return q.rhw; });
  t->pu = plane([&](const Vertex& q) { return persp ? q.u * q.rhw : q.u; });
  t->pv = plane([&](const Vertex& q) { return persp ? q.v * q.rhw : q.v; });
  for (int k = 0; k < 4; ++k) {
    int sh = 24 - 8 * k;
    bool flat = s.flatShade || (k == 0 && s.alphaShading == 1);
    t->pc[k] = plane([&](const Vertex& q) {
      if (k == 0 && s.alphaShading == 2) return 255.0f;
      return float(Ch(flat ? first.diffuse : q.diffuse, sh));
    });
    t->pc[4 + k] = plane([&](const Vertex& q) { return float(Ch(s.flatShade ? first.specular : q.specular, sh)); });
  }
  // The level of detail matters with mip levels or when the two filters differ.
  auto linearMin = s.min == Filter::Linear || s.min == Filter::MipLinear || s.min == Filter::LinearMipLinear;
  bool mipMin = s.min != Filter::Nearest && s.min != Filter::Linear;
  t->needLod =
      t->textured && ((mipMin && s.texture->levels.size() > 1) || linearMin != (s.mag == Filter::Linear));
  t->texW = t->textured ? float(s.texture->levels[0].width) : 1.0f;
  t->texH = t->textured ? float(s.texture->levels[0].height) : 1.0f;
  if (t->textured) t->level0 = MakeLevel0(*s.texture, s);
  t->tableFog = s.fog && s.fogTable != FogTable::None;
  t->vertexFog = s.fog && s.fogTable == FogTable::None;
  t->fogR = Ch(s.fogColour, 16); t->fogG = Ch(s.fogColour, 8); t->fogB = Ch(s.fogColour, 0);
  t->mask16 = PackColour(s.planeMask, target.layout);
  t->bias = float(s.zBias) / 65536.0f;
  return 1;
}

// Flags of the specialised pixel loops.
enum : unsigned { kTex = 1, kZ16 = 2, kBlend = 4, kFog = 8, kSpec = 16, kLoopKinds = 32 };

// Draws the rows y0..y1 of a set-up triangle that lie in band `band` of `bands` (rows in
// blocks of kBandRows, dealt round the bands). Every pixel is computed exactly as the one
// general formula gives it: the loops differ only in what they can leave out.
constexpr int kBandRows = 8;
// Batches covering fewer pixels than this are drawn on the calling thread alone.
constexpr double kShareCover = 8192;

template <unsigned F>
void DrawRows(const ColourTarget& target, const DepthTarget* depth, const State& s, const Setup& t, int band,
              int bands, uint64_t* written) {
  constexpr bool textured = F & kTex, z16 = F & kZ16, blend = F & kBlend, fogOn = F & kFog, spec = F & kSpec;
  const bool zTest = depth && s.zEnable;
  const bool zWrite = zTest && s.zWrite;
  const bool droppedDepth = s.droppedWritesDepth && zWrite;
  const int zBits = depth ? depth->bits : 16;
  const Level0& l0 = t.level0;
  uint64_t count = 0;
  for (int blk = t.y0 / kBandRows; blk <= t.y1 / kBandRows; ++blk) {
    if (blk % bands != band) continue;
    int ya = std::max(t.y0, blk * kBandRows), yb = std::min(t.y1, blk * kBandRows + kBandRows - 1);
    for (int y = ya; y <= yb; ++y) {
      int64_t py = int64_t(y) * 16;
      // The span of the row: where all three edge functions are non-negative.
      int64_t xa = t.x0, xb = t.x1;
      for (const Edge& e : t.e) {
        int64_t c = e.dx * (py - e.ay) + e.dy * e.ax + e.bias;  // edge value at px = 0
        if (e.dy == 0) {
          if (c < 0) xb = xa - 1;
        } else if (e.dy > 0) {
          xb = std::min(xb, FloorDiv(c, e.dy * 16));
        } else {
          xa = std::max(xa, -FloorDiv(c, -e.dy * 16));
        }
      }
      if (xa > xb) continue;
      uint8_t* row = target.pixels + size_t(y) * size_t(target.pitch);
      uint8_t* drow = depth ? depth->data + size_t(y) * size_t(depth->pitch) : nullptr;
      const float fy = float(y);
      // Row parts of the planes: a * x + (b * y) + c, the same sums as the whole formula.
      const float zb = t.pz.b * fy, wb = t.pw.b * fy, ub = t.pu.b * fy, vb = t.pv.b * fy;
      float cb[8];
      for (int k = 0; k < 8; ++k) cb[k] = t.pc[k].b * fy;
      auto at = [](const Plane& p, float rowPart, float x) { return p.a * x + rowPart + p.c; };
      for (int x = int(xa); x <= int(xb); ++x) {
        float fxp = float(x);
        // Depth test first value; written only once the pixel survives.
        float z = at(t.pz, zb, fxp) - t.bias;
        uint32_t zq = 0;
        if (z16) {
          zq = Quantise16(z);
          uint16_t t16;
          std::memcpy(&t16, drow + size_t(x) * 2, 2);
          if (!CompareOk(s.zFunc, zq, t16)) continue;
        } else if (zTest) {
          zq = Quantise01(z, zBits);
          uint32_t stored;
          if (zBits == 16) {
            uint16_t t16;
            std::memcpy(&t16, drow + size_t(x) * 2, 2);
            stored = t16;
          } else {
            std::memcpy(&stored, drow + size_t(x) * 4, 4);
          }
          if (!CompareOk(s.zFunc, zq, stored)) continue;
        }
        auto writeDepth = [&] {
          if (z16 || zBits == 16) {
            uint16_t q16 = uint16_t(zq);
            std::memcpy(drow + size_t(x) * 2, &q16, 2);
          } else {
            std::memcpy(drow + size_t(x) * 4, &zq, 4);
          }
        };
        float rhw = at(t.pw, wb, fxp);
        int dr = Channel(at(t.pc[1], cb[1], fxp));
        int dg = Channel(at(t.pc[2], cb[2], fxp));
        int db = Channel(at(t.pc[3], cb[3], fxp));
        int da = Channel(at(t.pc[0], cb[0], fxp));
        int r = dr, g = dg, b = db, a = da;
        if constexpr (textured) {
          float u, vv, lod = 0;
          float du_dx, dv_dx, du_dy, dv_dy;
          if (t.persp && rhw != 0) {
            float inv = 1.0f / rhw;
            float uw = at(t.pu, ub, fxp), vw = at(t.pv, vb, fxp);
            u = uw * inv; vv = vw * inv;
            du_dx = (t.pu.a - u * t.pw.a) * inv; dv_dx = (t.pv.a - vv * t.pw.a) * inv;
            du_dy = (t.pu.b - u * t.pw.b) * inv; dv_dy = (t.pv.b - vv * t.pw.b) * inv;
          } else {
            u = at(t.pu, ub, fxp); vv = at(t.pv, vb, fxp);
            du_dx = t.pu.a; dv_dx = t.pv.a; du_dy = t.pu.b; dv_dy = t.pv.b;
          }
          bool keyed = false;
          uint32_t tx;
          if (t.needLod) {
            float rx = (du_dx * t.texW) * (du_dx * t.texW) + (dv_dx * t.texH) * (dv_dx * t.texH);
            float ry = (du_dy * t.texW) * (du_dy * t.texW) + (dv_dy * t.texH) * (dv_dy * t.texH);
            float rho2 = std::max(rx, ry);
            lod = rho2 > 0 ? 0.5f * Log2(rho2) + s.lodBias : -100.0f;
          }
          if (lod <= 0)  // also catches a level of detail that is not a number, as SampleTexture does
            tx = SampleLevel0(l0, u, vv, &keyed);
          else
            tx = SampleTexture(*s.texture, s, u, vv, lod, &keyed);
          if (s.colourKey && keyed) {
            if (droppedDepth) writeDepth();
            continue;
          }
          int tr = Ch(tx, 16), tg = Ch(tx, 8), tb = Ch(tx, 0), ta = Ch(tx, 24);
          switch (s.textureBlend) {
            case TextureBlend::Decal:
            case TextureBlend::DecalMask:
            case TextureBlend::Copy:
              r = tr; g = tg; b = tb; a = ta;
              break;
            case TextureBlend::Modulate:
            case TextureBlend::ModulateMask:
              r = Mul255(tr, dr); g = Mul255(tg, dg); b = Mul255(tb, db);
              a = s.texture->hasAlpha ? ta : da;
              break;
            case TextureBlend::ModulateAlpha:
              r = Mul255(tr, dr); g = Mul255(tg, dg); b = Mul255(tb, db); a = Mul255(ta, da);
              break;
            case TextureBlend::DecalAlpha:
              r = (tr * ta + dr * (255 - ta) + 127) / 255;
              g = (tg * ta + dg * (255 - ta) + 127) / 255;
              b = (tb * ta + db * (255 - ta) + 127) / 255;
              a = da;
              break;
            case TextureBlend::Add:
              r = Clamp255(tr + dr); g = Clamp255(tg + dg); b = Clamp255(tb + db); a = da;
              break;
          }
        }
        if constexpr (spec) {
          r = Clamp255(r + Channel(at(t.pc[5], cb[5], fxp)));
          g = Clamp255(g + Channel(at(t.pc[6], cb[6], fxp)));
          b = Clamp255(b + Channel(at(t.pc[7], cb[7], fxp)));
        }
        if constexpr (fogOn) {
          int f = 255;
          if (t.vertexFog) {
            f = Channel(at(t.pc[4], cb[4], fxp));
          } else if (t.tableFog) {
            float ff = 1;
            float dist = rhw > 0 ? 1.0f / rhw : 1e30f;
            switch (s.fogTable) {
              case FogTable::Exp: ff = std::exp(-s.fogDensity * dist); break;
              case FogTable::Exp2: { float d = s.fogDensity * dist; ff = std::exp(-d * d); break; }
              case FogTable::Linear:
                ff = s.fogEnd != s.fogStart ? (s.fogEnd - z) / (s.fogEnd - s.fogStart) : 1.0f;
                break;
              case FogTable::None: break;
            }
            ff = std::clamp(ff, 0.0f, 1.0f);
            f = Channel(ff * 255.0f);
          }
          r = (r * f + t.fogR * (255 - f) + 127) / 255;
          g = (g * f + t.fogG * (255 - f) + 127) / 255;
          b = (b * f + t.fogB * (255 - f) + 127) / 255;
        }
        if (s.alphaTest && !CompareOk(s.alphaFunc, uint32_t(a), uint32_t(s.alphaRef))) {
          if (droppedDepth) writeDepth();
          continue;
        }
        uint8_t* dst = row + size_t(x) * 2;
        uint16_t old;
        std::memcpy(&old, dst, 2);
        if constexpr (blend) {
          uint32_t d = UnpackColour(old, target.layout);
          int dR = Ch(d, 16), dG = Ch(d, 8), dB = Ch(d, 0), dA = 255;
          auto mix = [&](int sc, int dc) {
            int fs = Factor(s.src, sc, dc, a, dA), fd = Factor(s.dst, sc, dc, a, dA);
            return Clamp255((sc * fs + dc * fd + 127) / 255);
          };
          r = mix(r, dR); g = mix(g, dG); b = mix(b, dB);
        }
        uint16_t p = Pack(r, g, b, target.layout, s.dither ? kBayer[y & 3][x & 3] : -1);
        p = uint16_t((old & ~t.mask16) | (p & t.mask16));
        std::memcpy(dst, &p, 2);
        if (zWrite) writeDepth();
        ++count;
      }
    }
  }
  *written += count;
}

using RowsFn = void (*)(const ColourTarget&, const DepthTarget*, const State&, const Setup&, int, int, uint64_t*);

template <size_t... I>
constexpr std::array<RowsFn, sizeof...(I)> MakeRowsTable(std::index_sequence<I...>) {
  return {&DrawRows<unsigned(I)>...};
}
constexpr std::array<RowsFn, kLoopKinds> kRows = MakeRowsTable(std::make_index_sequence<kLoopKinds>{});

unsigned LoopKind(const Setup& t, const DepthTarget* depth, const State& s) {
  unsigned f = 0;
  if (t.textured) f |= kTex;
  if (depth && s.zEnable && depth->bits == 16) f |= kZ16;
  if (s.blend) f |= kBlend;
  if (s.fog) f |= kFog;
  if (s.specular) f |= kSpec;
  return f;
}

// Sets up and draws one triangle in one band; counts it (when `countTriangle`) and its pixels.
void DrawInBand(const ColourTarget& target, const DepthTarget* depth, const State& s, const Vertex& va,
                const Vertex& vb, const Vertex& vc, int band, int bands, bool countTriangle, Stats* stats) {
  const Vertex* v[3] = {&va, &vb, &vc};
  Setup t;
  int got = SetUpTriangle(target, depth, s, v, &t);
  if (got < 0) return;
  if (stats && countTriangle) ++stats->triangles;
  if (got == 0) return;
  // Skip the triangle when none of its rows falls in this band.
  if (bands > 1) {
    int first = t.y0 / kBandRows, last = t.y1 / kBandRows;
    if (last - first + 1 < bands) {
      bool any = false;
      for (int blk = first; blk <= last && !any; ++blk) any = blk % bands == band;
      if (!any) return;
    }
  }
  uint64_t written = 0;
  kRows[LoopKind(t, depth, s)](target, depth, s, t, band, bands, &written);
  if (stats) stats->pixels += written;
}

// The workers that share the rows of large batches. One batch is in flight at a time: the
// caller takes part and returns when every band is done.
class Workers {
 public:
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  // Runs job(0) .. job(n - 1), job(0) on the calling thread.
  void Run(int n, const std::function<void(int)>& job) {
    std::lock_guard<std::mutex> batch(batchMutex_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (int(threads_.size()) < n - 1) {
        int index = int(threads_.size()) + 1;
        threads_.emplace_back([this, index] { Loop(index); });
      }
      job_ = &job;
      bands_ = n;
      pending_ = n - 1;
      ++generation_;
    }
    wake_.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
    job_ = nullptr;
  }

 private:
  void Loop(int index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (index >= bands_) continue;
      const std::function<void(int)>* job = job_;
      lock.unlock();
      (*job)(index);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }
  std::mutex batchMutex_, mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* job_ = nullptr;
  int bands_ = 0, pending_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

std::atomic<int> gThreads{0};  // 0: not chosen yet

int DefaultThreads() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(std::min(n, 16u));
}

}  // namespace

void SetThreadCount(int count) { gThreads = count <= 0 ? DefaultThreads() : std::min(count, 64); }

int ThreadCount() {
  int n = gThreads.load();
  if (n == 0) {
    n = DefaultThreads();
    gThreads = n;
  }
  return n;
}

void DrawTriangle(const ColourTarget& target, const DepthTarget* depth, const State& s, const Vertex& va,
                  const Vertex& vb, const Vertex& vc, Stats* stats) {
  DrawInBand(target, depth, s, va, vb, vc, 0, 1, true, stats);
}

void DrawIndexedTriangles(const ColourTarget& target, const DepthTarget* depth, const State& state,
                          const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                          Stats* stats) {
  auto valid = [&](int i) {
    return indices[i] < vertexCount && indices[i + 1] < vertexCount && indices[i + 2] < vertexCount;
  };
  int bands = std::min(ThreadCount(), std::max(1, target.height / kBandRows));
  if (bands > 1) {
    // Worth sharing only when the batch covers enough pixels to pay for the hand-over.
    double cover = 0;
    for (int i = 0; i + 2 < indexCount && cover < kShareCover; i += 3) {
      if (!valid(i)) continue;
      const Vertex& a = vertices[indices[i]];
      const Vertex& b = vertices[indices[i + 1]];
      const Vertex& c = vertices[indices[i + 2]];
      double area = std::fabs(double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x)) / 2;
      if (area == area) cover += area;
    }
    if (!(cover >= kShareCover)) bands = 1;
  }
  if (bands == 1) {
    for (int i = 0; i + 2 < indexCount; i += 3)
      if (valid(i))
        DrawTriangle(target, depth, state, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]],
                     stats);
    return;
  }
  std::vector<Stats> each(static_cast<size_t>(bands));
  TheWorkers().Run(bands, [&](int band) {
    Stats* mine = stats ? &each[size_t(band)] : nullptr;
    for (int i = 0; i + 2 < indexCount; i += 3)
      if (valid(i))
        DrawInBand(target, depth, state, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]],
                   band, bands, band == 0, mine);
  });
  if (stats)
    for (const Stats& e : each) {
      stats->triangles += e.triangles;
      stats->pixels += e.pixels;
    }
}

}  // namespace raster
