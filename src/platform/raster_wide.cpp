// The eight-pixel shader: the one-pixel formula of raster_internal.h worked out for eight
// neighbouring pixels of a row at once with 256-bit vector instructions. It does the same IEEE
// float operations in the same order (no fused multiply-add) and the same integer arithmetic,
// so every pixel comes out bit for bit as the one-pixel shader gives it. A pixel whose sample
// needs what the vector form leaves out (a bilinear sample partly covered by keyed texels) is
// handed to the one-pixel shader. Chosen at run time, when the processor has AVX2.
#include "platform/raster_internal.h"

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#define RASTER_WIDE 1
#include <immintrin.h>
#else
#define RASTER_WIDE 0
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace raster::detail {

#if RASTER_WIDE

bool WideSupported() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Everything below is compiled for AVX2 (and nothing more: no fused multiply-add).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

// Textures with more levels than this (over 32768 texels a side) are shaded one pixel at a time.
constexpr int kWideLevels = 16;

using F8 = __m256;
using I8 = __m256i;

inline F8 SetF(float v) { return _mm256_set1_ps(v); }
inline I8 SetI(int v) { return _mm256_set1_epi32(v); }
inline I8 AsI(F8 v) { return _mm256_castps_si256(v); }
inline I8 And(I8 a, I8 b) { return _mm256_and_si256(a, b); }
inline I8 AndNot(I8 notThis, I8 b) { return _mm256_andnot_si256(notThis, b); }
inline I8 Or(I8 a, I8 b) { return _mm256_or_si256(a, b); }
inline I8 Add(I8 a, I8 b) { return _mm256_add_epi32(a, b); }
inline I8 Sub(I8 a, I8 b) { return _mm256_sub_epi32(a, b); }
inline I8 Mul(I8 a, I8 b) { return _mm256_mullo_epi32(a, b); }
inline I8 Select(I8 mask, I8 yes, I8 no) { return _mm256_blendv_epi8(no, yes, mask); }
inline int Bits(I8 mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }

// PlaneAt: a * x + rowPart + c, in that order.
inline F8 At(const Plane& p, float rowPart, F8 x) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(SetF(p.a), x), SetF(rowPart)), SetF(p.c));
}

// Channel: v > 0 ? (v < 255 ? int(v + 0.5f) : 255) : 0.
inline I8 Channel8(F8 v) {
  I8 positive = AsI(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ));
  I8 below = AsI(_mm256_cmp_ps(v, SetF(255.0f), _CMP_LT_OQ));
  I8 rounded = _mm256_cvttps_epi32(_mm256_add_ps(v, SetF(0.5f)));
  return And(Select(below, rounded, SetI(255)), positive);
}

// Lanes where -1e9 < v < 1e9 (the range Floor converts).
inline I8 InFloorRange(F8 v) {
  return AsI(_mm256_and_ps(_mm256_cmp_ps(v, SetF(-1e9f), _CMP_GT_OQ), _mm256_cmp_ps(v, SetF(1e9f), _CMP_LT_OQ)));
}

// Floor: the largest integer not above v; 0 outside +-1e9 (and for NaN).
inline I8 Floor8(F8 v) { return And(_mm256_cvttps_epi32(_mm256_floor_ps(v)), InFloorRange(v)); }

// Weight256: int(clamp(fraction, 0, 1) * 256 + 0.5).
inline I8 Weight256x8(F8 fraction) {
  F8 held = _mm256_min_ps(_mm256_max_ps(fraction, _mm256_setzero_ps()), SetF(1.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(held, SetF(256.0f)), SetF(0.5f)));
}

// x / 255 for 0 <= x < 65535: (x + 1 + (x >> 8)) >> 8.
inline I8 Div255(I8 x) { return _mm256_srli_epi32(Add(Add(x, SetI(1)), _mm256_srli_epi32(x, 8)), 8); }
// Mul255: (a * b + 127) / 255.
inline I8 Mul255x8(I8 a, I8 b) { return Div255(Add(Mul(a, b), SetI(127))); }
// (a * f + b * (255 - f) + 127) / 255.
inline I8 Mix255(I8 a, I8 b, I8 f) { return Div255(Add(Add(Mul(a, f), Mul(b, Sub(SetI(255), f))), SetI(127))); }
inline I8 Min255(I8 v) { return _mm256_min_epi32(v, SetI(255)); }

// Lanes (all ones) where CompareOk(f, value, ref) holds, values compared unsigned.
inline I8 Compare8(Compare f, I8 value, I8 ref) {
  const I8 flip = SetI(int(0x80000000u)), ones = SetI(-1);
  I8 a = _mm256_xor_si256(value, flip), b = _mm256_xor_si256(ref, flip);
  switch (f) {
    case Compare::Never: return _mm256_setzero_si256();
    case Compare::Less: return _mm256_cmpgt_epi32(b, a);
    case Compare::Equal: return _mm256_cmpeq_epi32(a, b);
    case Compare::LessEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, b), ones);
    case Compare::Greater: return _mm256_cmpgt_epi32(a, b);
    case Compare::NotEqual: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, b), ones);
    case Compare::GreaterEqual: return _mm256_xor_si256(_mm256_cmpgt_epi32(b, a), ones);
    case Compare::Always: return ones;
  }
  return ones;
}

// Factor with the destination alpha of a 16-bit target (255).
inline I8 Factor8(BlendFactor f, I8 src, I8 dst, I8 srcA) {
  const I8 full = SetI(255);
  switch (f) {
    case BlendFactor::Zero: return _mm256_setzero_si256();
    case BlendFactor::One: return full;
    case BlendFactor::SrcColour: return src;
    case BlendFactor::InvSrcColour: return Sub(full, src);
    case BlendFactor::SrcAlpha: return srcA;
    case BlendFactor::InvSrcAlpha: return Sub(full, srcA);
    case BlendFactor::DestAlpha: return full;
    case BlendFactor::InvDestAlpha: return _mm256_setzero_si256();
    case BlendFactor::DestColour: return dst;
    case BlendFactor::InvDestColour: return Sub(full, dst);
    case BlendFactor::SrcAlphaSat: return _mm256_min_epi32(srcA, _mm256_setzero_si256());
  }
  return full;
}

// Clamp255((src * fs + dst * fd + 127) / 255): sums from 255 * 256 up all give 255, so the
// sum is held there first to stay in Div255's range.
inline I8 BlendChannel(const State& s, I8 src, I8 dst, I8 srcA) {
  I8 fs = Factor8(s.src, src, dst, srcA), fd = Factor8(s.dst, src, dst, srcA);
  I8 sum = Add(Add(Mul(src, fs), Mul(dst, fd)), SetI(127));
  return Min255(Div255(_mm256_min_epi32(sum, SetI(255 * 256))));
}

// Quantise: (v * max + 127) / 255, or dithered (v * max * 16 + bayer * 255) / (255 * 16),
// worked out as ((...) >> 4) / 255 (the same quotient); `bayer` holds bayer * 255.
inline I8 QuantisePlain(I8 v, int maxq) { return Div255(Add(Mul(v, SetI(maxq)), SetI(127))); }
inline I8 QuantiseDithered(I8 v, int maxq, I8 bayer) {
  return Div255(_mm256_srli_epi32(Add(Mul(v, SetI(maxq * 16)), bayer), 4));
}

// Quantise16 and Quantise01: depth 0..1 to the stored integer.
inline I8 Quantise16x8(F8 z) {
  I8 positive = AsI(_mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_GT_OQ));
  F8 clamped = _mm256_min_ps(z, SetF(1.0f));
  return And(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(clamped, SetF(65535.0f)), SetF(0.5f))), positive);
}

inline __m128i QuantiseHalf(__m128 z, double maxv) {
  __m256d d = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(z), _mm256_set1_pd(maxv)), _mm256_set1_pd(0.5));
  // The value lies in 0 .. 2^32 - 0.5: floor it, then convert around 2^31 to stay signed.
  d = _mm256_sub_pd(_mm256_floor_pd(d), _mm256_set1_pd(2147483648.0));
  return _mm_xor_si128(_mm256_cvttpd_epi32(d), _mm_set1_epi32(int(0x80000000u)));
}

inline I8 Quantise32x8(F8 z, double maxv) {
  I8 positive = AsI(_mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_GT_OQ));
  F8 clamped = _mm256_min_ps(z, SetF(1.0f));
  __m128i lo = QuantiseHalf(_mm256_castps256_ps128(clamped), maxv);
  __m128i hi = QuantiseHalf(_mm256_extractf128_ps(clamped, 1), maxv);
  return And(_mm256_setr_m128i(lo, hi), positive);
}

// Level0's U and V for the modes the vector form covers: a power-of-two wrap or a clamp.
inline I8 Address8(I8 i, int mask, int size) {
  if (mask >= 0) return And(i, SetI(mask));
  return _mm256_max_epi32(_mm256_min_epi32(i, SetI(size - 1)), _mm256_setzero_si256());
}

inline I8 Texels(const uint32_t* texels, I8 at) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), at, 4);
}

// One level of a texture as the vector form samples it: a power-of-two wrap folds to a mask
// (-1: clamped on that axis).
// Left unset until MakeLevelInfo fills it (a triangle's tables hold room for every level).
struct LevelInfo {
  const uint32_t* texels;
  const uint8_t* keyed;
  int w, h, maskU, maskV;
  int rowShift;   // log2 of a power-of-two width, else -1
  bool keyWords;  // the key table's size is a multiple of 4: its bytes are read as words
};

// The level's addressing the vector form covers: power-of-two wrap or clamp on each axis.
inline bool MakeLevelInfo(const TextureLevel& tl, const State& s, LevelInfo* l) {
  if (!tl.texels || tl.width < 1 || tl.height < 1 || int64_t(tl.width) * tl.height > (int64_t(1) << 28)) return false;
  auto axis = [](Address mode, int size, int* mask) {
    if (mode == Address::Clamp) return true;
    if (mode != Address::Wrap || (size & (size - 1)) != 0) return false;
    *mask = size - 1;
    return true;
  };
  l->texels = tl.texels;
  l->keyed = tl.keyed;
  l->w = tl.width, l->h = tl.height;
  l->maskU = l->maskV = -1;
  l->keyWords = (int64_t(tl.width) * tl.height) % 4 == 0;
  l->rowShift = (tl.width & (tl.width - 1)) == 0 ? __builtin_ctz(unsigned(tl.width)) : -1;
  return axis(s.addressU, tl.width, &l->maskU) && axis(s.addressV, tl.height, &l->maskV);
}

// Lanes whose texel is keyed. With `keyWords` the byte is read within its aligned 4-byte word,
// which lies in the table; otherwise byte by byte.
inline I8 Keyed(const LevelInfo& l, I8 at) {
  if (!l.keyWords) {
    alignas(32) int32_t index[8], out[8];
    _mm256_store_si256(reinterpret_cast<I8*>(index), at);
    for (int k = 0; k < 8; ++k) out[k] = l.keyed[index[k]] ? -1 : 0;
    return _mm256_load_si256(reinterpret_cast<const I8*>(out));
  }
  I8 word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(l.keyed), _mm256_srli_epi32(at, 2), 4);
  I8 shift = _mm256_slli_epi32(And(at, SetI(3)), 3);
  I8 byte = And(_mm256_srlv_epi32(word, shift), SetI(0xFF));
  return _mm256_xor_si256(_mm256_cmpeq_epi32(byte, _mm256_setzero_si256()), SetI(-1));
}

// Eight samples of one level: the channels (blue, green, red, alpha), the lanes the colour key
// removes, and the lanes whose bilinear sample is partly keyed (left to the one-pixel shader).
// Alpha is left out (255) when `withAlpha` is false.
struct Texel8 {
  I8 c[4];
  I8 keyed, partial;
};

inline void Sample8(const LevelInfo& l, bool linear, bool withAlpha, F8 u, F8 v, Texel8* out) {
  const F8 width = SetF(float(l.w)), height = SetF(float(l.h));
  const I8 rowLength = SetI(l.w);
  const __m128i rowShift = _mm_cvtsi32_si128(l.rowShift);
  // Where row j starts: a shift for a power-of-two width.
  auto rowStart = [&](I8 j) { return l.rowShift >= 0 ? _mm256_sll_epi32(j, rowShift) : Mul(j, rowLength); };
  out->keyed = out->partial = _mm256_setzero_si256();
  if (!linear) {
    I8 i = Address8(Floor8(_mm256_mul_ps(u, width)), l.maskU, l.w);
    I8 jj = Address8(Floor8(_mm256_mul_ps(v, height)), l.maskV, l.h);
    I8 at = Add(rowStart(jj), i);
    I8 texel = Texels(l.texels, at);
    if (l.keyed) out->keyed = Keyed(l, at);
    out->c[2] = And(_mm256_srli_epi32(texel, 16), SetI(0xFF));
    out->c[1] = And(_mm256_srli_epi32(texel, 8), SetI(0xFF));
    out->c[0] = And(texel, SetI(0xFF));
    out->c[3] = withAlpha ? _mm256_srli_epi32(texel, 24) : SetI(255);
    return;
  }
  F8 fs = _mm256_sub_ps(_mm256_mul_ps(u, width), SetF(0.5f));
  F8 ft = _mm256_sub_ps(_mm256_mul_ps(v, height), SetF(0.5f));
  I8 i0 = Floor8(fs), j0 = Floor8(ft);
  I8 ax = Weight256x8(_mm256_sub_ps(fs, _mm256_cvtepi32_ps(i0)));
  I8 ay = Weight256x8(_mm256_sub_ps(ft, _mm256_cvtepi32_ps(j0)));
  I8 bx = Sub(SetI(256), ax), by = Sub(SetI(256), ay);
  I8 i0a = Address8(i0, l.maskU, l.w), i1a = Address8(Add(i0, SetI(1)), l.maskU, l.w);
  I8 r0 = rowStart(Address8(j0, l.maskV, l.h)), r1 = rowStart(Address8(Add(j0, SetI(1)), l.maskV, l.h));
  I8 at[4] = {Add(r0, i0a), Add(r0, i1a), Add(r1, i0a), Add(r1, i1a)};
  I8 c[4];
  if (Bits(_mm256_cmpeq_epi32(i1a, Add(i0a, SetI(1)))) == 0xFF) {
    // Each row's two texels lie side by side: fetched as one 64-bit word a lane, half the
    // elements to gather. The word ends within the row, at texel i0 + 1 < width.
    auto pairs = [&](I8 start, I8* left, I8* right) {
      const auto* base = reinterpret_cast<const long long*>(l.texels);
      F8 lo = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(start), 4));
      F8 hi = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(start, 1), 4));
      *left = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0x88)), 0xD8);
      *right = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0xDD)), 0xD8);
    };
    pairs(at[0], &c[0], &c[1]);
    pairs(at[2], &c[2], &c[3]);
  } else {
    for (int k = 0; k < 4; ++k) c[k] = Texels(l.texels, at[k]);
  }
  if (!l.keyed) {
    // Unkeyed, the weights part into x and y: each row's texels are first mixed by x in 16-bit
    // lanes (two channels a word; a channel times its weight, and their sum, stay below 65536),
    // then the rows by y in 32-bit lanes. The same sums as the four products.
    const I8 low = SetI(0x00FF00FF), lane16 = SetI(0xFFFF);
    const I8 wx0 = Or(bx, _mm256_slli_epi32(bx, 16)), wx1 = Or(ax, _mm256_slli_epi32(ax, 16));
    auto row = [&](I8 left, I8 right, int shift) {
      I8 a = And(_mm256_srli_epi32(left, shift), low), b = And(_mm256_srli_epi32(right, shift), low);
      return _mm256_add_epi16(_mm256_mullo_epi16(a, wx0), _mm256_mullo_epi16(b, wx1));
    };
    I8 top[2] = {row(c[0], c[1], 0), row(c[0], c[1], 8)}, bottom[2] = {row(c[2], c[3], 0), row(c[2], c[3], 8)};
    auto mix = [&](I8 t, I8 b) { return _mm256_srli_epi32(Add(Add(Mul(t, by), Mul(b, ay)), SetI(32768)), 16); };
    out->c[0] = mix(And(top[0], lane16), And(bottom[0], lane16));
    out->c[2] = mix(_mm256_srli_epi32(top[0], 16), _mm256_srli_epi32(bottom[0], 16));
    out->c[1] = mix(And(top[1], lane16), And(bottom[1], lane16));
    out->c[3] = withAlpha ? mix(_mm256_srli_epi32(top[1], 16), _mm256_srli_epi32(bottom[1], 16)) : SetI(255);
    return;
  }
  I8 w[4] = {Mul(bx, by), Mul(ax, by), Mul(bx, ay), Mul(ax, ay)};
  {
    // Keyed texels take no part; the sample is keyed when they hold more than half the weight.
    I8 used = SetI(65536);
    for (int k = 0; k < 4; ++k) {
      I8 gone = Keyed(l, at[k]);
      used = Sub(used, And(gone, w[k]));
      w[k] = AndNot(gone, w[k]);
    }
    out->keyed = _mm256_cmpgt_epi32(SetI(32768), used);
    // Partly keyed samples divide by the weight left: the one-pixel shader does those.
    I8 whole = Or(_mm256_cmpeq_epi32(used, SetI(65536)), _mm256_cmpeq_epi32(used, _mm256_setzero_si256()));
    out->partial = _mm256_xor_si256(whole, SetI(-1));
  }
  // Each channel: (sum of texel * weight + 32768) >> 16; all weights zero give 0.
  out->c[3] = SetI(255);
  for (int ch = 0; ch < (withAlpha ? 4 : 3); ++ch) {
    I8 acc = SetI(32768);
    for (int k = 0; k < 4; ++k) {
      I8 value = ch == 3 ? _mm256_srli_epi32(c[k], 24) : And(_mm256_srli_epi32(c[k], 8 * ch), SetI(0xFF));
      acc = Add(acc, Mul(value, w[k]));
    }
    out->c[ch] = _mm256_srli_epi32(acc, 16);
  }
}

// The levels of a triangle's texture and its filters, for the spans of one row.
struct Levels {
  int count = 0;
  LevelInfo level[kWideLevels];
  bool magLinear = false, minLinear = false, mip = false, between = false, alpha = false;
  bool covered = true;  // every level the triangle may sample has addressing the vector form covers
  Levels(const Setup& t, const State& s) {
    if (!t.textured) return;
    size_t used = t.needLod ? s.texture->levels.size() : 1;
    if (used > size_t(kWideLevels)) {
      covered = false;
      return;
    }
    count = int(used);
    for (int k = 0; k < count; ++k) covered = MakeLevelInfo(s.texture->levels[size_t(k)], s, &level[k]) && covered;
    magLinear = t.level0.linear;
    alpha = !t.level0.opaque;
    switch (s.min) {
      case Filter::Nearest: break;
      case Filter::Linear: minLinear = true; break;
      case Filter::MipNearest: mip = true; break;
      case Filter::MipLinear: mip = minLinear = true; break;
      case Filter::LinearMipNearest: mip = between = true; break;
      case Filter::LinearMipLinear: mip = between = minLinear = true; break;
    }
    if (count == 1) mip = between = false;
  }
};

// Overwrites the lanes `take` of `into` with the sample.
inline void Take(Texel8* into, const Texel8& sample, I8 take) {
  for (int ch = 0; ch < 4; ++ch) into->c[ch] = Select(take, sample.c[ch], into->c[ch]);
  into->keyed = Select(take, sample.keyed, into->keyed);
  into->partial = Or(into->partial, And(take, sample.partial));
}

// The levels (bit set) named by the lanes `in` of `level`.
inline unsigned LevelsNamed(I8 level, I8 in) {
  I8 bits = And(_mm256_sllv_epi32(SetI(1), level), in);
  __m128i x = _mm_or_si128(_mm256_castsi256_si128(bits), _mm256_extracti128_si256(bits, 1));
  x = _mm_or_si128(x, _mm_shuffle_epi32(x, 0x4E));
  x = _mm_or_si128(x, _mm_shuffle_epi32(x, 0xB1));
  return unsigned(_mm_cvtsi128_si32(x));
}

// SampleTexture at eight levels of detail, for the lanes `want`: at 0 or below the magnifying
// filter on level 0; above it the minifying filter on the level, or between the two levels,
// the detail picks. Lanes of a level of detail that is not a number or past +-1e6 are added
// to `rare` (SampleTexture takes those as 0).
inline Texel8 MipSample8(const Levels& m, F8 u, F8 v, F8 lod, I8 want, I8* rare) {
  Texel8 out;
  for (I8& c : out.c) c = _mm256_setzero_si256();
  out.keyed = out.partial = _mm256_setzero_si256();
  const I8 mag = AsI(_mm256_cmp_ps(lod, _mm256_setzero_ps(), _CMP_LE_OQ));
  const I8 minify = AsI(_mm256_and_ps(_mm256_cmp_ps(lod, _mm256_setzero_ps(), _CMP_GT_OQ),
                                      _mm256_cmp_ps(lod, SetF(1e6f), _CMP_LT_OQ)));
  *rare = Or(*rare, AndNot(Or(mag, minify), want));
  Texel8 sample;
  if (Bits(And(mag, want))) {
    Sample8(m.level[0], m.magLinear, m.alpha, u, v, &sample);
    Take(&out, sample, mag);
  }
  const I8 in = And(minify, want);
  if (!Bits(in)) return out;
  const I8 last = SetI(m.count - 1);
  if (!m.mip) {
    Sample8(m.level[0], m.minLinear, m.alpha, u, v, &sample);
    Take(&out, sample, minify);
  } else if (!m.between) {
    I8 level = _mm256_min_epi32(Floor8(_mm256_add_ps(lod, SetF(0.5f))), last);
    for (unsigned set = LevelsNamed(level, in); set; set &= set - 1) {
      int k = __builtin_ctz(set);
      Sample8(m.level[k], m.minLinear, m.alpha, u, v, &sample);
      Take(&out, sample, And(minify, _mm256_cmpeq_epi32(level, SetI(k))));
    }
  } else {
    // Two levels and the fraction between them: each channel a float lerp, rounded.
    I8 l0 = _mm256_min_epi32(Floor8(lod), last);
    I8 l1 = _mm256_min_epi32(Add(l0, SetI(1)), last);
    I8 same = _mm256_cmpeq_epi32(l0, l1);
    F8 t = _mm256_andnot_ps(_mm256_castsi256_ps(same), _mm256_sub_ps(lod, _mm256_cvtepi32_ps(l0)));
    Texel8 near = out, far = out;
    for (unsigned set = LevelsNamed(l0, in) | LevelsNamed(l1, in); set; set &= set - 1) {
      int k = __builtin_ctz(set);
      I8 isNear = And(minify, _mm256_cmpeq_epi32(l0, SetI(k))), isFar = And(minify, _mm256_cmpeq_epi32(l1, SetI(k)));
      Sample8(m.level[k], m.minLinear, m.alpha, u, v, &sample);
      Take(&near, sample, isNear);
      Take(&far, sample, isFar);
    }
    Texel8 mixed;
    for (int ch = 0; ch < 4; ++ch) {
      F8 a = _mm256_cvtepi32_ps(near.c[ch]), b = _mm256_cvtepi32_ps(far.c[ch]);
      mixed.c[ch] = Channel8(_mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t)));
    }
    I8 nearHalf = AsI(_mm256_cmp_ps(t, SetF(0.5f), _CMP_LT_OQ));
    mixed.keyed = Select(nearHalf, near.keyed, far.keyed);
    mixed.partial = Or(near.partial, far.partial);
    Take(&out, mixed, minify);
  }
  return out;
}

inline I8 Load16(const uint8_t* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m128i Pack16(I8 v) {
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08));
}

// The colour planes of a triangle that do not change across it (a = b = 0) give every pixel
// the same channel: a * x + b * y + c is c there (a zero's sign aside, which no channel sees).
struct FlatColours {
  bool flat[8];
  I8 value[8];
  explicit FlatColours(const Setup& t) {
    for (int k = 0; k < 8; ++k) {
      flat[k] = t.pc[k].a == 0 && t.pc[k].b == 0;
      value[k] = SetI(Channel(t.pc[k].c));
    }
  }
};

// Channel of colour plane k at eight pixels.
inline I8 ColourAt(const Setup& t, const Row& row, const FlatColours& flat, int k, F8 fx) {
  return flat.flat[k] ? flat.value[k] : Channel8(At(t.pc[k], row.cb[k], fx));
}

// The table-fog amount by w at eight points, unrounded (FogByRhw before its rounding, in its
// very steps: FogLog2, then the two entries mixed), with each point's table index (0 at or
// before the table's start, 63 at or past its end, rhw <= 0 included).
struct FogAt8 {
  F8 amount, index;
};
inline FogAt8 FogByRhwUnrounded8(const int32_t* pairs, F8 rhw) {
  const F8 one = SetF(1.0f);
  I8 bits = AsI(rhw);
  I8 exponent = Sub(And(_mm256_srli_epi32(bits, 23), SetI(0xFF)), SetI(127));
  F8 m = _mm256_castsi256_ps(Or(And(bits, SetI(0x007FFFFF)), SetI(0x3F800000)));
  F8 big = _mm256_cmp_ps(m, SetF(1.41421356f), _CMP_GT_OQ);
  m = _mm256_blendv_ps(m, _mm256_mul_ps(m, SetF(0.5f)), big);
  exponent = Sub(exponent, AsI(big));  // the mask is -1: one more
  F8 u = _mm256_sub_ps(m, one);
  F8 p = SetF(0.165175321f);
  for (float c : {-0.270926698f, 0.298260402f, -0.359203949f, 0.480402376f, -0.721368393f, 1.44270101f})
    p = _mm256_add_ps(_mm256_mul_ps(p, u), SetF(c));
  F8 log2 = _mm256_add_ps(_mm256_cvtepi32_ps(exponent), _mm256_mul_ps(p, u));
  F8 index = _mm256_max_ps(_mm256_mul_ps(SetF(-4.0f), log2), _mm256_setzero_ps());
  // Lanes at the table's ends are chosen below; the others lie inside it.
  I8 i = _mm256_cvttps_epi32(_mm256_min_ps(index, SetF(62.0f)));
  F8 f = _mm256_sub_ps(index, _mm256_cvtepi32_ps(i));
  I8 pair = _mm256_i32gather_epi32(pairs, i, 4);
  F8 e0 = _mm256_cvtepi32_ps(And(pair, SetI(0xFFFF))), e1 = _mm256_cvtepi32_ps(_mm256_srli_epi32(pair, 16));
  F8 mixed = _mm256_add_ps(_mm256_mul_ps(e0, _mm256_sub_ps(one, f)), _mm256_mul_ps(e1, f));
  const F8 first = SetF(float(pairs[0] & 0xFFFF)), last = SetF(float(pairs[63] & 0xFFFF));
  F8 atLast = _mm256_cmp_ps(index, SetF(63.0f), _CMP_GE_OQ);
  F8 atFirst = _mm256_cmp_ps(rhw, one, _CMP_GE_OQ);
  F8 none = _mm256_cmp_ps(rhw, _mm256_setzero_ps(), _CMP_NGT_UQ);
  mixed = _mm256_blendv_ps(_mm256_blendv_ps(mixed, last, atLast), first, atFirst);
  index = _mm256_blendv_ps(_mm256_blendv_ps(_mm256_min_ps(index, SetF(63.0f)), _mm256_setzero_ps(), atFirst),
                           SetF(63.0f), none);
  return {_mm256_blendv_ps(mixed, last, none), index};
}

// FogByRhw at eight pixels: the amounts above, rounded as the one-pixel shader rounds them.
inline I8 FogByRhw8(const int32_t* pairs, F8 rhw) {
  return _mm256_cvttps_epi32(_mm256_add_ps(FogByRhwUnrounded8(pairs, rhw).amount, SetF(0.5f)));
}

// Table fog by w over a span, in groups of eight pixels: the exact amount at each group's two
// ends (x and x + 8; seven groups share one computation of eight ends) and a straight line
// between, where that line stays within half a level of the exact amount at every pixel; the
// other groups take the exact amount at each pixel. Along a row rhw is linear in x, so the
// table index (-4 log2 rhw, held to 0..63) moves one way across a group. Where both ends hold
// the same end of the table, so does every pixel between. Where both lie strictly inside one
// segment of the table (linear there), the amount is the segment's line through the index, and
// the index's departure from a straight line in x (a log of a linear function, ends r0 and r1,
// rho = max / min) is at most (rho - 1)^2 / (2 ln 2); in amounts, with the ends' amounts a0 and
// a1, at most |a1 - a0| (rho - 1)^2 / (8 ln rho) <= |a1 - a0| (rho - 1) rho / 8.
struct FogGroups {
  alignas(32) float amount[8], rhw[8], index[8];
  int from = 0;  // the x of end 0
  void Ends(const int32_t* pairs, const Setup& t, const Row& row, int x) {
    from = x;
    const F8 fx = _mm256_cvtepi32_ps(Add(SetI(x), _mm256_setr_epi32(0, 8, 16, 24, 32, 40, 48, 56)));
    const F8 r = At(t.pw, row.wb, fx);
    FogAt8 at = FogByRhwUnrounded8(pairs, r);
    _mm256_store_ps(amount, at.amount);
    _mm256_store_ps(rhw, r);
    _mm256_store_ps(index, at.index);
  }
  // The amounts of group k (pixels from + 8k ..), or false where they are to be shaded exactly.
  bool Line(int k, I8* out) const {
    const float a0 = amount[k], a1 = amount[k + 1], i0 = index[k], i1 = index[k + 1];
    bool same = (i0 == 0 && i1 == 0) || (i0 == 63 && i1 == 63);
    if (!same) {
      if (!(i0 > 0 && i0 < 63 && i1 > 0 && i1 < 63) || int(i0) != int(i1)) return false;
      const float r0 = rhw[k], r1 = rhw[k + 1];
      const float lo = std::min(r0, r1), hi = std::max(r0, r1);
      if (!(lo > 0)) return false;
      if (!(std::fabs(a1 - a0) * (hi - lo) * hi <= 4.0f * lo * lo)) return false;
    }
    const F8 step = SetF((a1 - a0) * 0.125f);
    const F8 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    *out = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(step, lanes), SetF(a0)), SetF(0.5f)));
    return true;
  }
};

// Eight pixels of a row from x, the first `n` in the span.
template <unsigned F>
[[gnu::always_inline]] inline uint64_t Shade8(const Job& j, const Row& row, const FlatColours& flat, const Levels& levels,
                                              const int32_t* fogByW, const I8* fogGiven, int x, int n) {
  constexpr bool textured = F & kTex, z16 = F & kZ16, blend = F & kBlend, fogOn = F & kFog, spec = F & kSpec;
  const State& s = *j.s;
  const Setup& t = *j.t;
  // Eight pixels inside the row are loaded and stored whole, the lanes past the span keeping
  // what they held; only a group at the row's end is copied lane by lane.
  const bool wholeGroup = x + 8 <= j.room;
  const I8 lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  I8 live = _mm256_cmpgt_epi32(SetI(n), lanes);
  const F8 fx = _mm256_cvtepi32_ps(Add(SetI(x), lanes));

  // Depth test.
  uint8_t* const dz = row.depth ? row.depth + size_t(x) * (z16 ? 2 : 4) : nullptr;
  alignas(32) uint32_t zTmp[8] = {};
  I8 stored = _mm256_setzero_si256(), zq = _mm256_setzero_si256();
  const F8 z = _mm256_sub_ps(At(t.pz, row.zb, fx), SetF(t.bias));
  if (z16 || j.zTest) {
    if (z16) {
      if (wholeGroup) {
        stored = Load16(dz);
      } else {
        uint16_t tmp[8] = {};
        std::memcpy(tmp, dz, size_t(n) * 2);
        stored = Load16(reinterpret_cast<const uint8_t*>(tmp));
      }
      zq = Quantise16x8(z);
    } else {
      if (wholeGroup) {
        stored = _mm256_loadu_si256(reinterpret_cast<const I8*>(dz));
      } else {
        std::memcpy(zTmp, dz, size_t(n) * 4);
        stored = _mm256_load_si256(reinterpret_cast<const I8*>(zTmp));
      }
      double maxv = j.zBits >= 32 ? 4294967295.0 : double((uint64_t(1) << j.zBits) - 1);
      zq = Quantise32x8(z, maxv);
    }
    live = And(live, Compare8(s.zFunc, zq, stored));
    if (!Bits(live)) return 0;
  }
  const I8 passedDepth = live;
  I8 rare = _mm256_setzero_si256();  // lanes left to the one-pixel shader

  const F8 rhw = At(t.pw, row.wb, fx);
  const I8 dr = ColourAt(t, row, flat, 1, fx);
  const I8 dg = ColourAt(t, row, flat, 2, fx);
  const I8 db = ColourAt(t, row, flat, 3, fx);
  const I8 da = ColourAt(t, row, flat, 0, fx);
  I8 r = dr, g = dg, b = db, a = da;
  if constexpr (textured) {
    F8 u = At(t.pu, row.ub, fx), v = At(t.pv, row.vb, fx);
    F8 du_dx = SetF(t.pu.a), dv_dx = SetF(t.pv.a), du_dy = SetF(t.pu.b), dv_dy = SetF(t.pv.b);
    if (t.persp) {
      F8 inv = _mm256_div_ps(SetF(1.0f), rhw);
      F8 divide = _mm256_cmp_ps(rhw, _mm256_setzero_ps(), _CMP_NEQ_UQ);
      u = _mm256_blendv_ps(u, _mm256_mul_ps(u, inv), divide);
      v = _mm256_blendv_ps(v, _mm256_mul_ps(v, inv), divide);
      if (t.needLod) {
        auto slope = [&](float planeSlope, F8 value, float wSlope, F8 flat) {
          F8 d = _mm256_mul_ps(_mm256_sub_ps(SetF(planeSlope), _mm256_mul_ps(value, SetF(wSlope))), inv);
          return _mm256_blendv_ps(flat, d, divide);
        };
        du_dx = slope(t.pu.a, u, t.pw.a, du_dx); dv_dx = slope(t.pv.a, v, t.pw.a, dv_dx);
        du_dy = slope(t.pu.b, u, t.pw.b, du_dy); dv_dy = slope(t.pv.b, v, t.pw.b, dv_dy);
      }
    }
    F8 lod = _mm256_setzero_ps();
    if (t.needLod) {
      // The largest squared texel step of x and y; its log2 halved, from the float's bits.
      auto square = [](F8 a) { return _mm256_mul_ps(a, a); };
      const F8 texW = SetF(t.texW), texH = SetF(t.texH);
      F8 rx = _mm256_add_ps(square(_mm256_mul_ps(du_dx, texW)), square(_mm256_mul_ps(dv_dx, texH)));
      F8 ry = _mm256_add_ps(square(_mm256_mul_ps(du_dy, texW)), square(_mm256_mul_ps(dv_dy, texH)));
      F8 rho2 = _mm256_blendv_ps(rx, ry, _mm256_cmp_ps(rx, ry, _CMP_LT_OQ));
      I8 bits = AsI(rho2);
      F8 exponent = _mm256_cvtepi32_ps(Sub(And(_mm256_srli_epi32(bits, 23), SetI(0xFF)), SetI(127)));
      F8 mantissa = _mm256_castsi256_ps(Or(And(bits, SetI(0x007FFFFF)), SetI(0x3F800000)));
      F8 log2 = _mm256_add_ps(exponent, _mm256_sub_ps(mantissa, SetF(1.0f)));
      lod = _mm256_add_ps(_mm256_mul_ps(SetF(0.5f), log2), SetF(s.lodBias));
      lod = _mm256_blendv_ps(SetF(-100.0f), lod, _mm256_cmp_ps(rho2, _mm256_setzero_ps(), _CMP_GT_OQ));
    }
    // Coordinates past any texture's repeat (or not numbers) sample at 0.
    u = _mm256_and_ps(u, _mm256_and_ps(_mm256_cmp_ps(u, SetF(-1e6f), _CMP_GT_OQ), _mm256_cmp_ps(u, SetF(1e6f), _CMP_LT_OQ)));
    v = _mm256_and_ps(v, _mm256_and_ps(_mm256_cmp_ps(v, SetF(-1e6f), _CMP_GT_OQ), _mm256_cmp_ps(v, SetF(1e6f), _CMP_LT_OQ)));
    Texel8 texel;
    if (t.needLod) {
      texel = MipSample8(levels, u, v, lod, live, &rare);
    } else {
      Sample8(levels.level[0], levels.magLinear, levels.alpha, u, v, &texel);
    }
    rare = Or(rare, And(texel.partial, live));
    const I8 keyed = texel.keyed;
    const I8 tb = texel.c[0], tg = texel.c[1], tr = texel.c[2], ta = texel.c[3];
    live = AndNot(rare, live);
    if (s.colourKey) live = AndNot(keyed, live);
    switch (s.textureBlend) {
      case TextureBlend::Decal:
      case TextureBlend::DecalMask:
      case TextureBlend::Copy:
        r = tr; g = tg; b = tb; a = ta;
        break;
      case TextureBlend::Modulate:
      case TextureBlend::ModulateMask:
        r = Mul255x8(tr, dr); g = Mul255x8(tg, dg); b = Mul255x8(tb, db);
        a = s.texture->hasAlpha ? ta : da;
        break;
      case TextureBlend::ModulateAlpha:
        r = Mul255x8(tr, dr); g = Mul255x8(tg, dg); b = Mul255x8(tb, db); a = Mul255x8(ta, da);
        break;
      case TextureBlend::DecalAlpha:
        r = Mix255(tr, dr, ta); g = Mix255(tg, dg, ta); b = Mix255(tb, db, ta);
        a = da;
        break;
      case TextureBlend::Add:
        r = Min255(Add(tr, dr)); g = Min255(Add(tg, dg)); b = Min255(Add(tb, db)); a = da;
        break;
    }
  }
  if (spec && !s.addedPass) {
    r = Min255(Add(r, ColourAt(t, row, flat, 5, fx)));
    g = Min255(Add(g, ColourAt(t, row, flat, 6, fx)));
    b = Min255(Add(b, ColourAt(t, row, flat, 7, fx)));
  }
  I8 fogAmount = SetI(255);  // 255: no fog
  if constexpr (fogOn) {
    I8 f = SetI(255);
    if (t.vertexFog) {
      f = ColourAt(t, row, flat, 4, fx);
    } else if (t.tableFog && s.fogTable == FogTable::ByW) {
      f = Sub(SetI(255), fogGiven ? *fogGiven : FogByRhw8(fogByW, rhw));
    } else if (t.tableFog) {
      F8 ff = SetF(1.0f);
      switch (s.fogTable) {
        case FogTable::Linear:
          if (s.fogEnd != s.fogStart) ff = _mm256_div_ps(_mm256_sub_ps(SetF(s.fogEnd), z), SetF(s.fogEnd - s.fogStart));
          break;
        case FogTable::Exp:
        case FogTable::Exp2: {
          // By distance (1 / rhw): the library's exp for each pixel, as the one-pixel shader has it.
          alignas(32) float w[8], out[8];
          _mm256_store_ps(w, rhw);
          for (int k = 0; k < 8; ++k) {
            float dist = w[k] > 0 ? 1.0f / w[k] : 1e30f;
            float d = s.fogDensity * dist;
            out[k] = s.fogTable == FogTable::Exp ? std::exp(-s.fogDensity * dist) : std::exp(-d * d);
          }
          ff = _mm256_load_ps(out);
          break;
        }
        case FogTable::None:
        case FogTable::ByW: break;
      }
      // std::clamp to 0..1 (a value that is not a number stays so, and Channel makes it 0).
      ff = _mm256_blendv_ps(ff, _mm256_setzero_ps(), _mm256_cmp_ps(ff, _mm256_setzero_ps(), _CMP_LT_OQ));
      ff = _mm256_blendv_ps(ff, SetF(1.0f), _mm256_cmp_ps(SetF(1.0f), ff, _CMP_LT_OQ));
      f = Channel8(_mm256_mul_ps(ff, SetF(255.0f)));
    }
    if (t.vertexFog || t.tableFog) {
      r = Mix255(r, SetI(t.fogR), f);
      g = Mix255(g, SetI(t.fogG), f);
      b = Mix255(b, SetI(t.fogB), f);
      fogAmount = f;
    }
  }
  if (s.alphaTest) live = And(live, Compare8(s.alphaFunc, a, SetI(s.alphaRef)));

  // Colour: blend with what is there, quantise, keep the masked-off bits.
  uint8_t* const dc = row.colour + size_t(x) * 2;
  uint16_t cTmp[8] = {};
  I8 old;
  if (wholeGroup) {
    old = Load16(dc);
  } else {
    std::memcpy(cTmp, dc, size_t(n) * 2);
    old = Load16(reinterpret_cast<const uint8_t*>(cTmp));
  }
  const bool rgb565 = j.target->layout == PixelLayout::Rgb565;
  // The channels of stored pixels, as UnpackColour gives them.
  auto unpack = [rgb565](I8 stored, I8* dR, I8* dG, I8* dB) {
    I8 r5 = And(_mm256_srli_epi32(stored, rgb565 ? 11 : 10), SetI(31));
    I8 b5 = And(stored, SetI(31));
    *dR = Or(_mm256_slli_epi32(r5, 3), _mm256_srli_epi32(r5, 2));
    *dB = Or(_mm256_slli_epi32(b5, 3), _mm256_srli_epi32(b5, 2));
    if (rgb565) {
      I8 g6 = And(_mm256_srli_epi32(stored, 5), SetI(63));
      *dG = Or(_mm256_slli_epi32(g6, 2), _mm256_srli_epi32(g6, 4));
    } else {
      I8 g5 = And(_mm256_srli_epi32(stored, 5), SetI(31));
      *dG = Or(_mm256_slli_epi32(g5, 3), _mm256_srli_epi32(g5, 2));
    }
  };
  if constexpr (blend) {
    I8 dR, dG, dB;
    unpack(old, &dR, &dG, &dB);
    r = BlendChannel(s, r, dR, a);
    g = BlendChannel(s, g, dG, a);
    b = BlendChannel(s, b, dB, a);
  }
  const int gMax = rgb565 ? 63 : 31;
  I8 bayer = _mm256_setzero_si256();
  if (s.dither) {
    const int* bayerRow = kBayer[row.y & 3];
    I8 pattern = _mm256_setr_epi32(bayerRow[0], bayerRow[1], bayerRow[2], bayerRow[3], bayerRow[0], bayerRow[1],
                                   bayerRow[2], bayerRow[3]);
    bayer = Mul(_mm256_permutevar8x32_epi32(pattern, And(Add(lanes, SetI(x)), SetI(3))), SetI(255));
  }
  const I8 mask = SetI(t.mask16);
  // Quantised channels put over the stored pixels `under`, keeping their masked-off bits.
  auto pack = [&](I8 pr, I8 pg, I8 pb, I8 under) {
    I8 qr, qg, qb;
    if (s.dither) {
      qr = QuantiseDithered(pr, 31, bayer); qg = QuantiseDithered(pg, gMax, bayer); qb = QuantiseDithered(pb, 31, bayer);
    } else {
      qr = QuantisePlain(pr, 31); qg = QuantisePlain(pg, gMax); qb = QuantisePlain(pb, 31);
    }
    I8 q = Or(Or(_mm256_slli_epi32(qr, rgb565 ? 11 : 10), _mm256_slli_epi32(qg, 5)), qb);
    return Or(AndNot(mask, under), And(q, mask));
  };
  I8 p = pack(r, g, b, old);
  if (spec && s.addedPass) {
    // The second pass: what was just written, read back, plus the specular colour.
    I8 dR, dG, dB;
    unpack(p, &dR, &dG, &dB);
    I8 sr = ColourAt(t, row, flat, 5, fx), sg = ColourAt(t, row, flat, 6, fx), sb = ColourAt(t, row, flat, 7, fx);
    if (s.addedFog) {
      sr = Mix255(sr, SetI(Ch(s.addedFogColour, 16)), fogAmount);
      sg = Mix255(sg, SetI(Ch(s.addedFogColour, 8)), fogAmount);
      sb = Mix255(sb, SetI(Ch(s.addedFogColour, 0)), fogAmount);
    }
    p = pack(Min255(Add(dR, sr)), Min255(Add(dG, sg)), Min255(Add(dB, sb)), p);
  }
  p = Select(live, p, old);
  if (wholeGroup) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dc), Pack16(p));
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cTmp), Pack16(p));
    std::memcpy(dc, cTmp, size_t(n) * 2);
  }

  // Depth: written by the pixels drawn, or by all that passed the test when dropped pixels
  // write it too.
  if (j.zWrite) {
    I8 write = j.droppedDepth ? AndNot(rare, passedDepth) : live;
    I8 value = Select(write, zq, stored);
    if (z16) {
      if (wholeGroup) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dz), Pack16(value));
      } else {
        uint16_t tmp[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp), Pack16(value));
        std::memcpy(dz, tmp, size_t(n) * 2);
      }
    } else if (wholeGroup) {
      _mm256_storeu_si256(reinterpret_cast<I8*>(dz), value);
    } else {
      _mm256_store_si256(reinterpret_cast<I8*>(zTmp), value);
      std::memcpy(dz, zTmp, size_t(n) * 4);
    }
  }
  uint64_t count = uint64_t(__builtin_popcount(unsigned(Bits(live))));
  for (int bits = Bits(rare); bits; bits &= bits - 1) count += ShadePixel<F>(j, row, x + __builtin_ctz(unsigned(bits)));
  return count;
}

// What the spans of one triangle share, made once.
struct Tables {
  FlatColours flat;
  Levels levels;
  int32_t fogByW[64];  // the state's FogTable::ByW entries in pairs (FogByRhw8), when it has them
  Tables(const Setup& t, const State& s) : flat(t), levels(t, s) {
    if (t.tableFog && s.fogTable == FogTable::ByW)
      for (int i = 0; i < 64; ++i) fogByW[i] = int32_t(s.fogByW[i]) | int32_t(s.fogByW[std::min(i + 1, 63)]) << 16;
  }
};
static_assert(sizeof(Tables) <= sizeof(WideTables) && alignof(Tables) <= alignof(WideTables));

template <unsigned F>
uint64_t ShadeSpan(const Job& j, const Row& row, int xa, int xb) {
  const Tables& tables = *reinterpret_cast<const Tables*>(j.wide);
  const FlatColours& flat = tables.flat;
  const Levels& levels = tables.levels;
  uint64_t count = 0;
  if constexpr ((F & kFog) != 0) {
    if (j.t->tableFog && !j.t->vertexFog && j.s->fogTable == FogTable::ByW) {
      FogGroups groups;
      for (int x = xa; x <= xb; x += 8) {
        int k = (x - xa) % 56 / 8;
        if (k == 0) groups.Ends(tables.fogByW, *j.t, row, x);
        I8 given;
        bool line = groups.Line(k, &given);
        count += Shade8<F>(j, row, flat, levels, tables.fogByW, line ? &given : nullptr, x, std::min(8, xb - x + 1));
      }
      return count;
    }
  }
  for (int x = xa; x <= xb; x += 8)
    count += Shade8<F>(j, row, flat, levels, tables.fogByW, nullptr, x, std::min(8, xb - x + 1));
  return count;
}

template <size_t... I>
constexpr std::array<SpanFn, sizeof...(I)> MakeSpanTable(std::index_sequence<I...>) {
  return {&ShadeSpan<unsigned(I)>...};
}
constexpr std::array<SpanFn, kLoopKinds> kSpans = MakeSpanTable(std::make_index_sequence<kLoopKinds>{});

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

SpanFn WideSpan(unsigned kind, Job& j, WideTables* tables) {
  if (!WideSupported() || kind >= kLoopKinds) return nullptr;
  static_assert(std::is_trivially_destructible_v<Tables>);
  const Tables* made = new (tables->bytes) Tables(*j.t, *j.s);
  if (!made->levels.covered) return nullptr;
  j.wide = tables;
  return kSpans[kind];
}

#else

bool WideSupported() { return false; }
SpanFn WideSpan(unsigned, Job&, WideTables*) { return nullptr; }

#endif

}  // namespace raster::detail
