// Private to the rasteriser: the helpers, the set-up triangle and the one-pixel shader shared by
// the row walker (raster.cpp) and the eight-pixel shader (raster_wide.cpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/raster.h"

namespace raster::detail {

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
// A bilinear weight in 1/256 steps from the fraction past the first texel. Held to 0..1: a
// coordinate past the range Floor converts leaves a fraction far outside it, whose weights
// overflowed.
inline int Weight256(float fraction) { return int(std::clamp(fraction, 0.0f, 1.0f) * 256.0f + 0.5f); }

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

// log2 of a positive float for table fog by w, within 4e-7 of the true value: v = 2^e m with
// m held to 0.71..1.41, and log2 m from a polynomial in m - 1 (no division). The eight-pixel
// shader takes the very same steps.
inline float FogLog2(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  int exponent = int((bits >> 23) & 0xFF) - 127;
  uint32_t mbits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &mbits, 4);
  if (m > 1.41421356f) m = m * 0.5f, exponent += 1;
  float u = m - 1.0f;
  float p = 0.165175321f;
  p = p * u + -0.270926698f;
  p = p * u + 0.298260402f;
  p = p * u + -0.359203949f;
  p = p * u + 0.480402376f;
  p = p * u + -0.721368393f;
  p = p * u + 1.44270101f;
  return float(exponent) + p * u;
}

inline bool CompareOk(Compare f, uint32_t value, uint32_t ref) {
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

inline int AddressOf(int i, int size, Address mode) {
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

// Ordered dither thresholds, 0..15.
inline constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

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
inline constexpr QuantiseTable kQuantise;

inline uint16_t Pack(int r, int g, int b, PixelLayout layout, int bayer) {
  if (bayer < 0 && unsigned(r | g | b) < 256) {
    const uint8_t* q = kQuantise.q31;
    if (layout == PixelLayout::Rgb565) return uint16_t((q[r] << 11) | (kQuantise.q63[g] << 5) | q[b]);
    return uint16_t((q[r] << 10) | (q[g] << 5) | q[b]);
  }
  if (layout == PixelLayout::Rgb565)
    return uint16_t((Quantise(r, 31, bayer) << 11) | (Quantise(g, 63, bayer) << 5) | Quantise(b, 31, bayer));
  return uint16_t((Quantise(r, 31, bayer) << 10) | (Quantise(g, 31, bayer) << 5) | Quantise(b, 31, bayer));
}

inline int Factor(BlendFactor f, int channelSrc, int channelDst, int srcA, int dstA) {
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

struct Edge {
  int64_t dx, dy;  // b - a, fixed point
  int64_t ax, ay;
  int64_t bias;    // 0 on top-left edges, -1 elsewhere
  int64_t At(int64_t px, int64_t py) const { return dx * (py - ay) - dy * (px - ax) + bias; }
};

inline uint32_t Quantise01(float z, int bits) {
  if (!(z > 0)) return 0;
  if (z >= 1) z = 1;
  if (bits == 16) return uint32_t(z * 65535.0f + 0.5f);
  double maxv = bits >= 32 ? 4294967295.0 : double((uint64_t(1) << bits) - 1);
  return uint32_t(double(z) * maxv + 0.5);
}

inline uint32_t Quantise16(float z) {
  if (!(z > 0)) return 0;
  if (z >= 1) z = 1;
  return uint32_t(z * 65535.0f + 0.5f);
}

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

inline Level0 MakeLevel0(const Texture& t, const State& s) {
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
    int ax = Weight256(wx), ay = Weight256(wy);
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

// Flags of the specialised pixel loops.
enum : unsigned { kTex = 1, kZ16 = 2, kBlend = 4, kFog = 8, kSpec = 16, kLoopKinds = 32 };

// Room for the eight-pixel shader's tables of one triangle (its flat colours and texture
// levels), made once per triangle rather than once per row.
struct alignas(32) WideTables {
  unsigned char bytes[1536];
};

// What every pixel of one triangle shares.
struct Job {
  const ColourTarget* target = nullptr;
  const DepthTarget* depth = nullptr;  // null: no depth buffer
  const State* s = nullptr;
  const Setup* t = nullptr;
  bool zTest = false, zWrite = false, droppedDepth = false;
  int zBits = 16;
  int room = 0;  // pixels in a row of the colour target and the depth buffer alike
  const WideTables* wide = nullptr;  // filled by WideSpan
};

// One row of a triangle: where it is stored and the row's part (b * y) of every plane.
struct Row {
  int y = 0;
  uint8_t* colour = nullptr;
  uint8_t* depth = nullptr;
  float zb = 0, wb = 0, ub = 0, vb = 0, cb[8] = {};
};

inline float PlaneAt(const Plane& p, float rowPart, float x) { return p.a * x + rowPart + p.c; }

// Shades pixel x of a row, exactly as the one general formula gives it (the flags only say
// what can be left out); answers whether the pixel was written.
template <unsigned F>
[[gnu::always_inline]] inline bool ShadePixel(const Job& j, const Row& row, int x) {
  constexpr bool textured = F & kTex, z16 = F & kZ16, blend = F & kBlend, fogOn = F & kFog, spec = F & kSpec;
  const State& s = *j.s;
  const Setup& t = *j.t;
  const float* cb = row.cb;
  float fxp = float(x);
  // Depth test first value; written only once the pixel survives.
  float z = PlaneAt(t.pz, row.zb, fxp) - t.bias;
  uint32_t zq = 0;
  uint8_t* drow = row.depth;
  if (z16) {
    zq = Quantise16(z);
    uint16_t t16;
    std::memcpy(&t16, drow + size_t(x) * 2, 2);
    if (!CompareOk(s.zFunc, zq, t16)) return false;
  } else if (j.zTest) {
    zq = Quantise01(z, j.zBits);
    uint32_t stored;
    if (j.zBits == 16) {
      uint16_t t16;
      std::memcpy(&t16, drow + size_t(x) * 2, 2);
      stored = t16;
    } else {
      std::memcpy(&stored, drow + size_t(x) * 4, 4);
    }
    if (!CompareOk(s.zFunc, zq, stored)) return false;
  }
  auto writeDepth = [&] {
    if (z16 || j.zBits == 16) {
      uint16_t q16 = uint16_t(zq);
      std::memcpy(drow + size_t(x) * 2, &q16, 2);
    } else {
      std::memcpy(drow + size_t(x) * 4, &zq, 4);
    }
  };
  float rhw = PlaneAt(t.pw, row.wb, fxp);
  int dr = Channel(PlaneAt(t.pc[1], cb[1], fxp));
  int dg = Channel(PlaneAt(t.pc[2], cb[2], fxp));
  int db = Channel(PlaneAt(t.pc[3], cb[3], fxp));
  int da = Channel(PlaneAt(t.pc[0], cb[0], fxp));
  int r = dr, g = dg, b = db, a = da;
  if constexpr (textured) {
    float u, vv, lod = 0;
    float du_dx, dv_dx, du_dy, dv_dy;
    if (t.persp && rhw != 0) {
      float inv = 1.0f / rhw;
      float uw = PlaneAt(t.pu, row.ub, fxp), vw = PlaneAt(t.pv, row.vb, fxp);
      u = uw * inv; vv = vw * inv;
      du_dx = (t.pu.a - u * t.pw.a) * inv; dv_dx = (t.pv.a - vv * t.pw.a) * inv;
      du_dy = (t.pu.b - u * t.pw.b) * inv; dv_dy = (t.pv.b - vv * t.pw.b) * inv;
    } else {
      u = PlaneAt(t.pu, row.ub, fxp); vv = PlaneAt(t.pv, row.vb, fxp);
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
      tx = SampleLevel0(t.level0, u, vv, &keyed);
    else
      tx = SampleTexture(*s.texture, s, u, vv, lod, &keyed);
    if (s.colourKey && keyed) {
      if (j.droppedDepth) writeDepth();
      return false;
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
  if (spec && !s.addedPass) {
    r = Clamp255(r + Channel(PlaneAt(t.pc[5], cb[5], fxp)));
    g = Clamp255(g + Channel(PlaneAt(t.pc[6], cb[6], fxp)));
    b = Clamp255(b + Channel(PlaneAt(t.pc[7], cb[7], fxp)));
  }
  int fogAmount = 255;  // 255: no fog
  if constexpr (fogOn) {
    int f = 255;
    if (t.vertexFog) {
      f = Channel(PlaneAt(t.pc[4], cb[4], fxp));
    } else if (t.tableFog) {
      float dist = rhw > 0 ? 1.0f / rhw : 1e30f;
      if (s.fogTable == FogTable::ByW) {
        f = 255 - FogByRhw(s.fogByW, rhw);
      } else {
        float ff = 1;
        switch (s.fogTable) {
          case FogTable::Exp: ff = std::exp(-s.fogDensity * dist); break;
          case FogTable::Exp2: { float d = s.fogDensity * dist; ff = std::exp(-d * d); break; }
          case FogTable::Linear:
            ff = s.fogEnd != s.fogStart ? (s.fogEnd - z) / (s.fogEnd - s.fogStart) : 1.0f;
            break;
          case FogTable::None:
          case FogTable::ByW: break;
        }
        ff = std::clamp(ff, 0.0f, 1.0f);
        f = Channel(ff * 255.0f);
      }
    }
    r = (r * f + t.fogR * (255 - f) + 127) / 255;
    g = (g * f + t.fogG * (255 - f) + 127) / 255;
    b = (b * f + t.fogB * (255 - f) + 127) / 255;
    fogAmount = f;
  }
  if (s.alphaTest && !CompareOk(s.alphaFunc, uint32_t(a), uint32_t(s.alphaRef))) {
    if (j.droppedDepth) writeDepth();
    return false;
  }
  uint8_t* dst = row.colour + size_t(x) * 2;
  uint16_t old;
  std::memcpy(&old, dst, 2);
  if constexpr (blend) {
    uint32_t d = UnpackColour(old, j.target->layout);
    int dR = Ch(d, 16), dG = Ch(d, 8), dB = Ch(d, 0), dA = 255;
    auto mix = [&](int sc, int dc) {
      int fs = Factor(s.src, sc, dc, a, dA), fd = Factor(s.dst, sc, dc, a, dA);
      return Clamp255((sc * fs + dc * fd + 127) / 255);
    };
    r = mix(r, dR); g = mix(g, dG); b = mix(b, dB);
  }
  const int bayer = s.dither ? kBayer[row.y & 3][x & 3] : -1;
  uint16_t p = Pack(r, g, b, j.target->layout, bayer);
  p = uint16_t((old & ~t.mask16) | (p & t.mask16));
  if (spec && s.addedPass) {
    // The second pass: what was just written, read back, plus the specular colour.
    auto added = [&](int k, int sh) {
      int c = Channel(PlaneAt(t.pc[k], cb[k], fxp));
      if (s.addedFog) c = (c * fogAmount + Ch(s.addedFogColour, sh) * (255 - fogAmount) + 127) / 255;
      return c;
    };
    uint32_t d = UnpackColour(p, j.target->layout);
    uint16_t q = Pack(Clamp255(Ch(d, 16) + added(5, 16)), Clamp255(Ch(d, 8) + added(6, 8)),
                      Clamp255(Ch(d, 0) + added(7, 0)), j.target->layout, bayer);
    p = uint16_t((p & ~t.mask16) | (q & t.mask16));
  }
  std::memcpy(dst, &p, 2);
  if (j.zWrite) writeDepth();
  return true;
}

// Shades pixels xa..xb of a row eight at a time; answers the number written.
using SpanFn = uint64_t (*)(const Job& j, const Row& row, int xa, int xb);

// Whether the processor can run the eight-pixel shader.
bool WideSupported();

// The eight-pixel shader for loop kind `kind` when the processor has it and the triangle's
// state is one it covers, with its tables made in `tables` (and named in the job); null
// otherwise (the pixels are then shaded one at a time).
SpanFn WideSpan(unsigned kind, Job& j, WideTables* tables);

}  // namespace raster::detail
