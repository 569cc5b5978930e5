// The transform codec: dequantisation, the fast inverse transform, colour conversion and the
// kind 3 and kind 4 frame decoders.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "movie/codec.h"
#include "platform/bytes.h"

namespace {

// Turns compressed 16x16 macroblocks into pixels on a locked target. VideoReadTransformHeader
// comes first, since both frame decoders take size and quality from the codec; they then build the
// dequantisation table and walk the macroblocks row by row. A fully coded macroblock is four luma
// and two chroma blocks, each passing through bit reading, dequantisation and VideoIdct before
// ConvertMacroblock writes the pixels. Kind 3 can also fill blocks flat, and kind 4 can copy a
// square from the previous picture. VideoBuildCodecTables must have run before any conversion,
// because the colour tables live in the shared VideoCodec.
constexpr int32_t kSampleMin = -64, kSampleMax = 63;

int32_t Mul1616(int64_t a, int64_t b) { return int32_t((a * b + 0x8000) >> 16); }

// ---- Inverse transform ----

// Constants in 16.16: 1/sqrt(2) (0x5A82799A, a fraction of 2^31), 0.5411961, 1.3065630, 0.3826834.
constexpr int64_t kC707 = (0x5A82799A + (1 << 14)) >> 15, kC541 = 35468, kC1307 = 85627, kC383 = 25080;
inline int64_t Fix(int64_t v, int64_t c) { return (v * c + 0x8000) >> 16; }

// One 8-point pass over in[0], in[stride], ... (coefficients 0..7), results to out likewise.
inline void Butterflies(const int64_t* in, int stride, int64_t* out) {
  // All inputs are loaded before the first write. With only coefficient 0 set, to v, every other
  // term is 0 and all eight outputs are v, which is what the shortcut in VideoIdct relies on.
  int64_t o0 = in[0], o1 = in[stride], o2 = in[2 * stride], o3 = in[3 * stride], o4 = in[4 * stride],
          o5 = in[5 * stride], o6 = in[6 * stride], o7 = in[7 * stride];
  // Odd part.
  int64_t z11 = o1 + o7, z4 = o1 - o7, z13 = o5 + o3, z2 = o5 - o3;
  int64_t t7 = z11 + z13, z3 = z11 - z13;
  int64_t t11 = Fix(z3, kC707);
  // The product of the sum z2 + z4 serves both t10 and t12, so this rotation takes three
  // multiplications instead of four.
  int64_t z5 = z2 + z4;
  int64_t t12 = Fix(z4, kC1307), t10 = Fix(z2, kC541);
  int64_t z5s = Fix(z5, kC383);
  t10 += z5s;
  t12 -= z5s;
  int64_t t4 = t10, t5 = t10 + t11, t6 = t11 + t12;
  t7 += t12;
  // Even part.
  int64_t e10 = o0 + o4, e11 = o0 - o4, e13 = o2 + o6, z1 = Fix(o2 - o6, kC707);
  int64_t e12 = z1;
  e13 += z1;
  int64_t t0 = e10 + e13, t3 = e10 - e13, t1 = e11 + e12, t2 = e11 - e12;
  out[0] = t0 + t7;
  out[7 * stride] = t0 - t7;
  out[stride] = t1 + t6;
  out[6 * stride] = t1 - t6;
  out[2 * stride] = t2 + t5;
  out[5 * stride] = t2 - t5;
  out[3 * stride] = t3 + t4;
  out[4 * stride] = t3 - t4;
}

// ---- Bit readers ----

// Kind 3 records: least significant bit first, a byte at a time.
struct LsbReader {
  const uint8_t* p;
  size_t size, pos = 0;  // pos in bits
  bool overrun = false;
  // Bits past the end read as zero and raise no flag here, because the block decoder peeks 8 bits
  // even when the last code takes only 3. Skip is what records an overrun.
  uint32_t Peek(uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i) {
      size_t b = pos + i;
      if ((b >> 3) < size) v |= uint32_t((p[b >> 3] >> (b & 7)) & 1) << i;
    }
    return v;
  }
  void Skip(uint32_t n) {
    pos += n;
    if ((pos + 7) / 8 > size) overrun = true;
  }
  uint32_t Read(uint32_t n) {
    uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
};

// Kind 4: most significant bit first within little-endian 32-bit words. Past the end of the
// payload the reader gives zeros and notes the overrun.
struct MsbReader {
  const uint8_t* p;
  size_t size, next = 0;  // next byte to load
  uint64_t cache = 0;     // bits left-aligned
  int bits = 0;
  size_t consumed = 0, available = 0;  // bits
  // Loads words until more than 32 bits are held, enough for the largest Peek. Cache bits below
  // the valid ones are zero, so a new word can be OR-ed in. The bytes 11 22 33 44 (hex) form the
  // word 44332211, so 44 is read first.
  void Refill() {
    while (bits <= 32) {
      uint32_t w = 0;
      for (int i = 0; i < 4; ++i) w |= uint32_t(next + i < size ? p[next + i] : 0) << (8 * i);
      next += 4;
      cache |= uint64_t(w) << (32 - bits);
      bits += 32;
    }
  }
  // n must be at least 1, since n = 0 would shift by the full 64 bits; Read answers 0 bits itself.
  uint32_t Peek(int n) {  // n <= 32
    if (bits < n) Refill();
    return uint32_t(cache >> (64 - n));
  }
  void Skip(int n) {
    if (bits < n) Refill();
    cache <<= n;
    bits -= n;
    consumed += size_t(n);
  }
  uint32_t Read(int n) {
    if (n == 0) return 0;
    uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // Compares bits taken, not bits loaded: Refill reads ahead, so next can pass the end while good
  // data remains. Whoever creates the reader must set available.
  bool Overrun() const { return consumed > available; }
};

// Decode tables of the variable-length codes, indexed by the next 16 bits (or 8 for sizes).
struct CoeffEntry {
  uint8_t length = 0;  // 0: no such code
  uint8_t run = 0;
  uint8_t level = 0;   // 0 with run 0: end of block; 0 with run 1: escape
};
// A code of length L owns every index that begins with it, 1 << (16 - L) of them, so one lookup
// finds it whatever bits follow. A 6-bit code fills 1024 entries. Indexes that no code covers keep
// length 0, which DecodeKind4Block takes as damage.
struct VlcTables {
  CoeffEntry coeff[65536];
  uint8_t dcLumaSize[256], dcLumaLength[256], dcChromaSize[256], dcChromaLength[256];
  VlcTables() {
    auto fill = [&](uint16_t code, int length, CoeffEntry e) {
      uint32_t first = uint32_t(code) << (16 - length), count = 1u << (16 - length);
      for (uint32_t i = 0; i < count; ++i) coeff[first + i] = e;
    };
    for (size_t i = 0; i < kCoeffCodeCount; ++i) {
      const VideoVlc& v = kCoeffCodes[i];
      fill(v.code, v.length, CoeffEntry{v.length, v.run, v.level});
    }
    fill(kCoeffEndOfBlock.code, kCoeffEndOfBlock.length, CoeffEntry{2, 0, 0});
    fill(kCoeffEscape.code, kCoeffEscape.length, CoeffEntry{6, 1, 0});
    auto dc = [](const VideoVlc* table, uint8_t* size, uint8_t* length) {
      std::memset(length, 0, 256);
      for (int s = 0; s < 9; ++s) {
        uint32_t first = uint32_t(table[s].code) << (8 - table[s].length), count = 1u << (8 - table[s].length);
        for (uint32_t i = 0; i < count; ++i) {
          size[first + i] = uint8_t(s);
          length[first + i] = table[s].length;
        }
      }
    };
    dc(kDcSizeLuma, dcLumaSize, dcLumaLength);
    dc(kDcSizeChroma, dcChromaSize, dcChromaLength);
  }
};
// Built on first use and kept for the life of the process; the static initialiser runs once even
// if threads race to it.
const VlcTables& Vlc() {
  static const VlcTables* tables = new VlcTables;
  return *tables;
}

// ---- Colour conversion ----

struct Macroblock {
  // Blocks 0 and 1 are the upper pair, 2 and 3 the lower. They must stay contiguous, because
  // Convert steps from a block into its right neighbour. Each chroma sample covers 2x2 pixels.
  int32_t y[4][64];
  int32_t cb[64], cr[64];
};

// The fast path of Convert keeps only 7 bits of a sample, so an unclamped 64 would wrap to -64 and
// turn white into black.
inline int32_t ClampSample(int32_t v) { return std::clamp(v, kSampleMin, kSampleMax); }

// The exact path adds full-precision terms and rounds once; the fast path adds table entries that
// were rounded separately, so the two can differ slightly. Both include the brightness.
template <int kBytes, bool kDoubled, bool kExact>
void Convert(const VideoCodec& c, const Macroblock& m, uint8_t* dst, int32_t pitch) {
  const int64_t bright = c.format.brightness;
  for (int y = 0; y < 16; ++y) {
    uint8_t* row = dst + size_t(y) * pitch;
    // For y = 9 and x = 10 this points at row 1 of block 2, and ys[66] is then row 1, column 2 of
    // block 3.
    const int32_t* ys = m.y[(y >> 3) * 2] + (y & 7) * 8;
    for (int x = 0; x < 16; ++x) {
      int32_t yv = x < 8 ? ys[x] : ys[64 + x - 8];
      int ci = (y >> 1) * 8 + (x >> 1);
      int32_t cbv = m.cb[ci], crv = m.cr[ci];
      int r, g, b;
      if constexpr (kExact) {
        // Luma -64..63 becomes 1..255 and chroma becomes odd values in -127..127. Luma moves up 16
        // bits to match the 16.16 colour factors, such as 91881 for 1.402.
        int64_t Y = int64_t(2 * yv + 129) << 16, Cb = 2 * cbv + 1, Cr = 2 * crv + 1;
        auto scale = [&](int64_t v) {
          int64_t s = (v * bright / 100 + 0x8000) >> 16;
          return int(std::clamp<int64_t>(s, 0, 255));
        };
        r = scale(Y + 91881 * Cr);
        g = scale(Y - 22550 * Cb - 46799 * Cr);
        b = scale(Y + 116129 * Cb);
      } else {
        // The mask turns a signed sample into an index: -1 becomes 127, where the table holds the
        // value for -1. The offset 768 keeps a negative sum inside clamp.
        int32_t yy = c.yFast[yv & 127];
        r = c.clamp[yy + c.crRed[crv & 127] + 768];
        g = c.clamp[yy + c.cbGreen[cbv & 127] + c.crGreen[crv & 127] + 768];
        b = c.clamp[yy + c.cbBlue[cbv & 127] + 768];
      }
      if constexpr (kBytes == 1) {
        int grey = std::clamp(int((2 * yv + 129) * bright / 100), 0, 255);
        row[kDoubled ? 2 * x : x] = uint8_t(grey);
        if (kDoubled) row[2 * x + 1] = uint8_t(grey);
      } else {
        uint32_t px = c.redPack[r] | c.greenPack[g] | c.bluePack[b];
        if constexpr (kBytes == 2) {
          // The pair goes out as one 32-bit write, so px must fit in 16 bits.
          if (kDoubled) PutLeU32(row + 4 * x, px | px << 16);
          else PutLeU16(row + 2 * x, px);
        } else {
          PutLeU32(row + (kDoubled ? 8 : 4) * x, px);
          if (kDoubled) PutLeU32(row + 8 * x + 4, px);
        }
      }
    }
  }
}

// Here bpp is the step between frame pixels and must cover both copies when pixels are doubled,
// while bytes is the size of one copy. A whole square is written even if the picture ends inside
// it.
void ConvertMacroblock(const VideoCodec& c, const Macroblock& m, const VideoTarget& t, uint32_t mbx, uint32_t mby,
                       bool exact) {
  uint32_t bpp = VideoBytesPerPixel(c.format);
  uint8_t* dst = t.pixels + size_t(mby) * 16 * t.pitch + size_t(mbx) * 16 * bpp;
  int bytes = c.format.colourBits == 8 ? 1 : c.format.colourBits <= 16 ? 2 : 4;
  bool d = c.format.doubled;
#define KQ7_CONVERT(B)                                                       \
  if (exact) (d ? Convert<B, true, true> : Convert<B, false, true>)(c, m, dst, t.pitch); \
  else (d ? Convert<B, true, false> : Convert<B, false, false>)(c, m, dst, t.pitch);
  if (bytes == 1) { KQ7_CONVERT(1) }
  else if (bytes == 2) { KQ7_CONVERT(2) }
  else { KQ7_CONVERT(4) }
#undef KQ7_CONVERT
}

// Shortcut for a block with only its first coefficient. It rounds differently from VideoIdct: a
// product of 65536 gives 0 here and 1 there.
void FillFlat(int32_t* block, int32_t level, int32_t t0) {
  int32_t v = ClampSample(Mul1616(level, t0) >> 1);
  std::fill(block, block + 64, v);
}

// Sides are compared after rounding up because whole macroblocks are drawn: a 300x200 frame needs
// 304x208.
bool FrameFits(const VideoCodec& c, const VideoTarget& t) {
  uint32_t w16 = (c.width + 15) & ~15u, h16 = (c.height + 15) & ~15u;
  return t.pixels && c.width && c.height && w16 <= t.width && h16 <= t.height;
}

// ---- Kind 3 blocks ----

bool DecodeKind3Block(const VideoCodec& c, LsbReader& bits, int32_t* out) {
  // Blocks of a record follow each other without byte alignment, so the reader carries on where
  // the last block stopped. The overrun test can wait until the end: zeros past the data decode as
  // single steps of k, so the loop still finishes.
  int64_t coef[64] = {};
  coef[0] = int64_t(int8_t(bits.Read(8))) * c.dequant[0];
  int k = 1;
  while (k < 64) {
    uint32_t low = bits.Peek(8);
    // Even codes take 3 bits: one zero, +1, -1 or two zeros. Codes ending in 01 take 8 bits and
    // skip a longer run: 0x1D has 5 in its low three bits and 3 above them, so k moves by 1 + 6 =
    // 7. A run past 63 simply ends the block.
    switch (low & 7) {
      case 0: bits.Skip(3); k += 1; continue;
      case 2: bits.Skip(3); coef[kScanOrder[k]] = c.dequant[kScanOrder[k]]; ++k; continue;
      case 6: bits.Skip(3); coef[kScanOrder[k]] = -int64_t(c.dequant[kScanOrder[k]]); ++k; continue;
      case 4: bits.Skip(3); k += 2; continue;
      case 1: bits.Skip(8); k += 2 * int(low >> 3); continue;
      case 5: bits.Skip(8); k += 1 + 2 * int(low >> 3); continue;
      default: break;  // low bits 11
    }
    int32_t level;
    // The other codes hold a 6-bit level from -32 to 31: 0xFB gives 62, then -2. The pattern for
    // -1 can announce a full signed byte instead, since -1 has its own 3-bit code.
    if (low == 0xFF) {
      bits.Skip(8);
      level = int8_t(bits.Read(8));
    } else {
      bits.Skip(8);
      level = int32_t(low >> 2);
      if (level & 0x20) level -= 0x40;
    }
    coef[kScanOrder[k]] = int64_t(level) * c.dequant[kScanOrder[k]];
    ++k;
  }
  if (bits.overrun) return false;
  VideoIdct(coef, out);
  return true;
}

// ---- Kind 4 blocks ----

bool DecodeKind4Block(VideoCodec& c, MsbReader& bits, int component, int32_t* out) {
  // The predictors in c.dc carry over between blocks, so blocks must be decoded in stream order;
  // luma blocks share component 0. On damage this returns before out is written, though the
  // predictor may have moved.
  const VlcTables& v = Vlc();
  uint32_t peek = bits.Peek(8);
  int size = component == 0 ? v.dcLumaSize[peek] : v.dcChromaSize[peek];
  int length = component == 0 ? v.dcLumaLength[peek] : v.dcChromaLength[peek];
  if (!length) return false;
  bits.Skip(length);
  int32_t diff = 0;
  if (size) {
    diff = int32_t(bits.Read(size));
    // A clear top bit marks a negative difference: with size 3, binary 101 is 5 and 010 is 2 - 7 =
    // -5.
    if (!(diff >> (size - 1))) diff -= (1 << size) - 1;
  }
  // The predictor is held to the coefficient range so a long damaged run cannot overflow it.
  c.dc[component] = std::clamp(c.dc[component] + diff, -4096, 4095);
  int64_t coef[64] = {};
  coef[0] = int64_t(c.dc[component]) * c.dequant[0];
  int k = 1;
  for (;;) {
    const CoeffEntry& e = v.coeff[bits.Peek(16)];
    if (!e.length) return false;
    bits.Skip(e.length);
    int run;
    int32_t level;
    if (e.level) {
      run = e.run;
      level = bits.Read(1) ? -int32_t(e.level) : int32_t(e.level);
    } else if (e.run == 0) {
      break;  // end of block
    } else {
      run = int(bits.Read(6));
      // Most byte values are plain signed levels, but 0 and 128 announce a second byte for a wider
      // range: 0 then 200 gives 200, and 128 then 56 gives -200.
      level = int32_t(bits.Read(8));
      if (level == 0) level = int32_t(bits.Read(8));
      else if (level == 128) level = int32_t(bits.Read(8)) - 256;
      else if (level > 128) level -= 256;
    }
    k += run;
    // A run past the last coefficient is a damaged block.
    if (k >= 64) return false;
    coef[kScanOrder[k]] = int64_t(level) * c.dequant[kScanOrder[k]];
    // k may reach 64 here. After that only an end of block is accepted, since another coefficient
    // fails the range test.
    ++k;
    if (bits.Overrun()) return false;
  }
  if (bits.Overrun()) return false;
  VideoIdct(coef, out);
  return true;
}

void CopyMacroblock(const VideoCodec& c, const VideoTarget& cur, const VideoTarget& prev, uint32_t x, uint32_t y,
                    int dx, int dy) {
  uint32_t bpp = VideoBytesPerPixel(c.format);
  // The vector is subtracted, so dx = 3 copies from 3 columns to the left. Signed 64-bit values
  // let the test below see a negative position.
  int64_t sx = int64_t(x) - dx, sy = int64_t(y) - dy;
  // The source square must lie inside the previous picture; a vector that leaves it keeps
  // the macroblock as it was.
  if (sx < 0 || sy < 0 || sx + 16 > int64_t(prev.width) || sy + 16 > int64_t(prev.height)) return;
  for (int r = 0; r < 16; ++r)
    std::memcpy(cur.pixels + (size_t(y) + r) * cur.pitch + size_t(x) * bpp,
                prev.pixels + (size_t(sy) + r) * prev.pitch + size_t(sx) * bpp, size_t(16) * bpp);
}

}  // namespace

void VideoIdct(const int64_t* in, int32_t* out) {
  // Columns are transformed first, then rows. The prescale is already in the coefficients, and the
  // final shift by 17 removes the scaling with rounding: a lone first coefficient of 131072 gives
  // samples of 1.
  int64_t work[64];
  for (int col = 0; col < 8; ++col) {
    const int64_t* c = in + col;
    if (!(c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56])) {
      for (int r = 0; r < 8; ++r) work[r * 8 + col] = c[0];
      continue;
    }
    Butterflies(c, 8, work + col);
  }
  for (int row = 0; row < 8; ++row) {
    int64_t res[8];
    Butterflies(work + row * 8, 1, res);
    for (int i = 0; i < 8; ++i) {
      int64_t v = (res[i] + (int64_t(1) << 16)) >> 17;
      out[row * 8 + i] = int32_t(std::clamp<int64_t>(v, kSampleMin, kSampleMax));
    }
  }
}

void VideoBuildDequantKind3(VideoCodec& c, int32_t quality) {
  // The factor rises linearly from base at the first coefficient to base + step at the last.
  // Quality 50 gives base 19 and step 16, so it runs from 19 to 35.
  int32_t q = std::clamp(quality, 0, 100);
  int32_t base = (100 - q) * 22 / 100 + 8;
  int32_t step = ((100 - q) * 50 / 100 + 10) - base;
  for (int r = 0; r < 8; ++r)
    for (int col = 0; col < 8; ++col)
      c.dequant[r * 8 + col] = kIdctPrescale[r * 8 + col] * (((r + col) * step) / 14 + base);
}

void VideoBuildDequantKind4(VideoCodec& c, int32_t quality) {
  // Held to 0..100: a larger quality byte would turn the scale negative.
  int32_t q = std::clamp(quality, 0, 100);
  if (q == 100) {
    for (int i = 0; i < 64; ++i) c.dequant[i] = kIdctPrescale[i] * 8;
    return;
  }
  // Quality 99 gives a scale of 0.5 and quality 75 gives 2, so lower quality means coarser steps.
  double s = (107 - q) * 0.0625;
  for (int i = 0; i < 64; ++i) {
    int64_t w = int64_t(kIntraQuantiser[i] * s * 65536.0);
    c.dequant[i] = Mul1616(kIdctPrescale[i], w);
  }
  // The first coefficient keeps the factor 8 at every quality, replacing what the loop wrote.
  c.dequant[0] = kIdctPrescale[0] * 8;
}

void VideoBuildCodecTables(VideoCodec& c) {
  // Held to 0..250: the brightness may come from a caller's record, and the tables are
  // sized for that range.
  c.format.brightness = std::clamp(c.format.brightness, 0, 250);
  const VideoFormat& f = c.format;
  int64_t bright = f.brightness;
  auto scaled = [&](double v) { return int32_t(std::lround(v * double(bright) / 100.0)); };
  for (int i = 0; i < 128; ++i) {
    int32_t v = i >= 64 ? i - 128 : i;  // the signed 7-bit value of the index
    int32_t y = 2 * v + 129, ch = 2 * v + 1;
    c.yFast[i] = scaled(y);
    c.crRed[i] = scaled(1.40200 * ch);
    c.cbGreen[i] = scaled(-0.34414 * ch);
    c.crGreen[i] = scaled(-0.71414 * ch);
    c.cbBlue[i] = scaled(1.77200 * ch);
  }
  // At brightness 250 the largest sum is 638 + 563 = 1201, which is index 1969, so 2048 entries
  // are enough.
  for (int i = 0; i < 2048; ++i) c.clamp[i] = uint8_t(std::clamp(i - 768, 0, 255));
  for (uint32_t i = 0; i < 256; ++i) {
    if (f.colourBits > 16) {
      c.redPack[i] = i << 16;
      c.greenPack[i] = i << 8;
      c.bluePack[i] = i;
    } else {
      c.redPack[i] = (i >> (8 - f.redBits)) << f.redShift;
      c.greenPack[i] = (i >> (8 - f.greenBits)) << f.greenShift;
      c.bluePack[i] = (i >> (8 - f.blueBits)) << f.blueShift;
    }
  }
}

bool VideoReadTransformHeader(VideoCodec& c, int kind, const uint8_t* p, size_t size) {
  // The codec changes only after the checks pass, so a refused header leaves the former size in
  // place. Kind 3 leaves exactColour and noMotion as they were.
  if (size < 8) return false;
  int32_t w = LeI16(p), h = LeI16(p + 2);
  if (w <= 0 || h <= 0 || uint32_t(w) > kVideoMaxSide || uint32_t(h) > kVideoMaxSide) return false;
  c.width = uint32_t(w);
  c.height = uint32_t(h);
  c.quality = p[4];
  if (kind == 4) {
    c.exactColour = (p[7] & 2) != 0;
    c.noMotion = (p[7] & 1) != 0;
  }
  return true;
}

bool VideoDecodeIntraFrame(VideoCodec& c, const uint8_t* p, size_t size, const VideoTarget& t) {
  if (!FrameFits(c, t) || size < 8) return false;
  VideoBuildDequantKind3(c, c.quality);
  uint32_t mbw = (c.width + 15) / 16, mbh = (c.height + 15) / 16;
  size_t at = 8;
  Macroblock m;
  for (uint32_t my = 0; my < mbh; ++my)
    for (uint32_t mx = 0; mx < mbw; ++mx) {
      // Record lengths come from the file: a record must lie inside the chunk.
      if (at >= size) return false;
      uint32_t length = p[at];
      // at < size was just tested, so the subtraction cannot wrap.
      if (length > size - at - 1) return false;
      const uint8_t* r = p + at;  // r[1..length]
      at += 1 + size_t(length);
      int32_t t0 = c.dequant[0];
      // Short records give flat blocks. Length 3 has one luma byte for the whole square, length 6
      // one for each luma block, and length 12 uses every other byte: 1, 3, 5, 7 for luma, 9 and
      // 11 for chroma.
      if (length == 3 || length == 6 || length == 12) {
        for (int b = 0; b < 4; ++b) {
          int idx = length == 3 ? 1 : length == 6 ? 1 + b : 1 + 2 * b;
          FillFlat(m.y[b], int8_t(r[idx]), t0);
        }
        int cb = length == 3 ? 2 : length == 6 ? 5 : 9, cr = length == 3 ? 3 : length == 6 ? 6 : 11;
        FillFlat(m.cb, int8_t(r[cb]), t0);
        FillFlat(m.cr, int8_t(r[cr]), t0);
      } else if (length < 13) {
        continue;  // not drawn: the surface keeps what it held
      } else {
        LsbReader bits{r + 1, length};
        for (int b = 0; b < 4; ++b)
          if (!DecodeKind3Block(c, bits, m.y[b])) return false;
        if (!DecodeKind3Block(c, bits, m.cb) || !DecodeKind3Block(c, bits, m.cr)) return false;
      }
      ConvertMacroblock(c, m, t, mx, my, false);
    }
  return true;
}

bool VideoDecodeMotionFrame(VideoCodec& c, const uint8_t* p, size_t size, const VideoTarget& t,
                            const VideoTarget& prev) {
  if (!FrameFits(c, t) || size < 8) return false;
  VideoBuildDequantKind4(c, c.quality);
  // Prediction restarts with each frame; copied macroblocks leave the predictors unchanged.
  c.dc[0] = c.dc[1] = c.dc[2] = 0;
  MsbReader bits{p + 8, size - 8};
  bits.available = (size - 8) * 8;
  uint32_t mbw = (c.width + 15) / 16, mbh = (c.height + 15) / 16;
  Macroblock m;
  for (uint32_t my = 0; my < mbh; ++my)
    for (uint32_t mx = 0; mx < mbw; ++mx) {
      // With noMotion set the stream has no flag bit, so the order of this test matters: reading
      // one would shift every later code.
      if (!c.noMotion && bits.Read(1)) {
        bits.Skip(1);
        int dx = int(bits.Read(4)), dy = int(bits.Read(4));
        if (dx & 8) dx -= 16;
        if (dy & 8) dy -= 16;
        if (bits.Overrun()) return false;
        // The vector bits are already consumed, so decoding stays in step even when no copy can be
        // made and the old pixels remain.
        if (prev.pixels && prev.pitch == t.pitch) CopyMacroblock(c, t, prev, mx * 16, my * 16, dx, dy);
        continue;
      }
      for (int b = 0; b < 4; ++b)
        if (!DecodeKind4Block(c, bits, 0, m.y[b])) return false;
      if (!DecodeKind4Block(c, bits, 1, m.cb) || !DecodeKind4Block(c, bits, 2, m.cr)) return false;
      ConvertMacroblock(c, m, t, mx, my, c.exactColour);
    }
  return true;
}
