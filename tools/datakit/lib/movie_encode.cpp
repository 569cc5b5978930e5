// Data kit: encoders of the movie's frame kinds and sound compressions, the container writer
// and the sample movies.
#include "datakit/lib/movie_encode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "movie/codec.h"
#include "movie/sound_codec.h"
#include "platform/bytes.h"

namespace datakit {

namespace {

// ---- Bit writers ----

struct LsbWriter {  // least significant bit first
  std::vector<uint8_t> bytes;
  size_t bits = 0;
  void Put(uint32_t value, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, ++bits) {
      // The buffer grows by one zero byte when the next bit falls beyond it. Put(1, 3) followed by
      // Put(1, 2) sets bits 0 and 3 and leaves the byte 0x09.
      if ((bits >> 3) >= bytes.size()) bytes.push_back(0);
      if ((value >> i) & 1) bytes[bits >> 3] |= uint8_t(1u << (bits & 7));
    }
  }
};

struct MsbWordWriter {  // most significant bit first within little-endian 32-bit words
  std::vector<uint8_t> bytes;
  uint32_t word = 0;
  int used = 0;
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      // Bits of the value above the lowest n are ignored, so negative numbers may be passed as
      // they are. In a fresh word Put(5, 3) gives 0xA0000000, stored as the bytes 00 00 00 A0.
      word |= ((value >> i) & 1u) << (31 - used);
      if (++used == 32) Flush();
    }
  }
  void Flush() {
    AppendLeU32(bytes, word);
    word = 0;
    used = 0;
  }
  std::vector<uint8_t> Finish() {
    // A partly filled word is padded with zero bits, so the output is a multiple of four bytes
    // long; a word just flushed adds nothing.
    if (used) Flush();
    return bytes;
  }
};

// ---- Colour ----

struct Planes {  // values v of the decoder (sample 2v + 1 around the middle), padded to 16
  int w16 = 0, h16 = 0;
  std::vector<double> y, cb, cr;  // y: w16 x h16; chroma: w16/2 x h16/2
};

// Splits the picture into luma and half-size chroma, both rounded up to whole 16x16 macroblocks. A
// picture 100 pixels wide gets planes 112 wide.
Planes ToPlanes(const RgbPicture& p) {
  Planes out;
  out.w16 = (p.width + 15) & ~15;
  out.h16 = (p.height + 15) & ~15;
  std::vector<double> fullCb(size_t(out.w16) * out.h16), fullCr(fullCb.size());
  out.y.resize(fullCb.size());
  for (int y = 0; y < out.h16; ++y)
    for (int x = 0; x < out.w16; ++x) {
      // Pixels beyond the picture repeat its last column or row, which avoids a hard edge inside
      // the last macroblocks that would cost many coefficients.
      const uint8_t* c = p.At(std::min(x, p.width - 1), std::min(y, p.height - 1));
      double Y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
      double Cb = (c[2] - Y) / 1.772, Cr = (c[0] - Y) / 1.402;
      size_t i = size_t(y) * out.w16 + x;
      // Inverts the decoder's sample 2v + 1 around 128: v = (Y - 128 - 1) / 2, so luma 129 gives 0
      // and white, 255, gives 63. Chroma is already centred on zero and loses only the 1.
      out.y[i] = (Y - 129) / 2;
      fullCb[i] = (Cb - 1) / 2;
      fullCr[i] = (Cr - 1) / 2;
    }
  int cw = out.w16 / 2, ch = out.h16 / 2;
  out.cb.resize(size_t(cw) * ch);
  out.cr.resize(out.cb.size());
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      double sb = 0, sr = 0;
      for (int k = 0; k < 4; ++k) {
        // k runs over the 2x2 pixels under one chroma sample: k % 2 picks the column and k / 2 the
        // row. Their mean is stored.
        size_t i = size_t(2 * y + k / 2) * out.w16 + 2 * x + k % 2;
        sb += fullCb[i];
        sr += fullCr[i];
      }
      out.cb[size_t(y) * cw + x] = sb / 4;
      out.cr[size_t(y) * cw + x] = sr / 4;
    }
  return out;
}

// The levels of one 8x8 block of values (natural order) against the dequantisation table.
std::array<int32_t, 64> Quantise(const double* v, int stride, const int32_t* dequant, int limit) {
  static const double pi = std::acos(-1.0);
  // Factors of the scaled DCT for each frequency: 1 for the constant term and sqrt(2) * cos(k * pi
  // / 16) for the others. They are divided out below to bring coefficients to the scale of the
  // dequantisation table.
  auto a = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * std::acos(-1.0) / 16); };
  std::array<int32_t, 64> out{};
  for (int u = 0; u < 8; ++u)
    for (int w = 0; w < 8; ++w) {
      // The transform is summed directly from its definition, 64 products for each of 64
      // coefficients; u is the vertical frequency and w the horizontal one.
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          sum += v[y * stride + x] * std::cos((2 * y + 1) * u * pi / 16) * std::cos((2 * x + 1) * w * pi / 16);
      double cu = u ? std::sqrt(2.0 / 8) : std::sqrt(1.0 / 8), cw = w ? std::sqrt(2.0 / 8) : std::sqrt(1.0 / 8);
      double dct = cu * cw * sum;
      // For a flat block of value v the sum is 64v and dct is 8v, so c is 131072v, and the level
      // is that divided by dequant[0] and rounded.
      double c = dct * 131072.0 / (8.0 * a(u) * a(w));
      int idx = u * 8 + w;
      // The limit is the largest magnitude the caller's bit format can hold: 127 for kind 3 and
      // 255 for kind 4.
      out[idx] = std::clamp(int32_t(std::lround(c / dequant[idx])), -limit, limit);
    }
  return out;
}

// Blocks 0 to 3 are luma, left to right and then top to bottom; block 4 is Cb and block 5 is Cr.
struct MacroblockLevels {
  std::array<int32_t, 64> block[6];
};

MacroblockLevels QuantiseMacroblock(const Planes& p, int mx, int my, const int32_t* dequant, int limit) {
  MacroblockLevels m;
  for (int b = 0; b < 4; ++b) {
    // Bit 0 of b selects the right half and bit 1 the lower half. For mx = 1, my = 0 and b = 3 the
    // luma block starts at (24, 8), while the chroma blocks of that macroblock start at (8, 0).
    int x = mx * 16 + (b & 1) * 8, y = my * 16 + (b >> 1) * 8;
    m.block[b] = Quantise(p.y.data() + size_t(y) * p.w16 + x, p.w16, dequant, limit);
  }
  int cw = p.w16 / 2;
  m.block[4] = Quantise(p.cb.data() + size_t(my) * 8 * cw + mx * 8, cw, dequant, limit);
  m.block[5] = Quantise(p.cr.data() + size_t(my) * 8 * cw + mx * 8, cw, dequant, limit);
  return m;
}

// ---- Kind 3 ----

void PutZeros3(LsbWriter& w, int zeros) {
  while (zeros >= 2) {
    // The count field has five bits, so one code covers at most 62 zeros. A run of 63 becomes the
    // byte 0xF9 for 62 zeros and then the three-bit code for a single zero.
    int n = std::min(zeros / 2, 31);
    w.Put(0x1u | uint32_t(n) << 3, 8);  // 001: 2n zeros
    zeros -= 2 * n;
  }
  if (zeros == 1) w.Put(0x0, 3);
}

// Writes the constant term as a plain byte, then the other 63 levels in scan order as zero runs
// and values. It expects levels[0] to fit a signed byte.
void PutBlock3(LsbWriter& w, const std::array<int32_t, 64>& levels) {
  w.Put(uint32_t(levels[0]) & 0xFF, 8);
  int zeros = 0;
  for (int k = 1; k < 64; ++k) {
    int32_t l = levels[kScanOrder[k]];
    if (l == 0) {
      ++zeros;
      continue;
    }
    PutZeros3(w, zeros);
    zeros = 0;
    // The commonest levels, 1 and -1, take three bits. Others from -32 to 31 take eight: the low
    // bits 11 and a six-bit two's complement value.
    if (l == 1) w.Put(0x2, 3);
    else if (l == -1) w.Put(0x6, 3);
    else if (l >= -32 && l <= 31) w.Put((uint32_t(l) & 0x3F) << 2 | 3, 8);
    else {
      // In the six-bit form 0xFF would mean -1, but -1 has its own short code, so this byte is
      // free to announce a full eight-bit level.
      w.Put(0xFF, 8);
      w.Put(uint32_t(l) & 0xFF, 8);
    }
  }
  // The format has no end-of-block code here, so trailing zeros must be written too; otherwise the
  // next block's bits would be read as this block's levels.
  PutZeros3(w, zeros);
}

// ---- Kind 4 ----

struct CoeffCodeKey {
  // Searches the code table for an exact run and level, the level without its sign. Null means the
  // pair has no code and must be written as an escape.
  const VideoVlc* find(int run, int level) const {
    for (size_t i = 0; i < kCoeffCodeCount; ++i)
      if (kCoeffCodes[i].run == run && kCoeffCodes[i].level == level) return &kCoeffCodes[i];
    return nullptr;
  }
};

void PutBlock4(MsbWordWriter& w, const std::array<int32_t, 64>& levels, int component, int32_t& predictor) {
  // Two levels within 255 of zero can differ by up to 510, so the difference is limited to what
  // the size codes cover. The predictor then moves by what was really sent: from 200 towards -200
  // it sends -255 and holds -55, staying in step with a decoder.
  int32_t diff = std::clamp(levels[0] - predictor, -255, 255);
  predictor += diff;
  int size = 0;
  // The size is the number of bits in the magnitude: 0 for 0, 3 for 5 and 8 for 255.
  for (int32_t m = std::abs(diff); m; m >>= 1) ++size;
  const VideoVlc& sc = component == 0 ? kDcSizeLuma[size] : kDcSizeChroma[size];
  w.Put(sc.code, sc.length);
  // A negative difference is stored with 2^size - 1 added, so its top bit is 0 and tells the sign.
  // With size 2, the values -3, -2, 2, 3 become 0, 1, 2, 3.
  if (size) w.Put(uint32_t(diff >= 0 ? diff : diff + (1 << size) - 1), size);
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    int32_t l = levels[kScanOrder[k]];
    if (!l) {
      ++run;
      continue;
    }
    const VideoVlc* code = CoeffCodeKey{}.find(run, std::abs(l));
    if (code) {
      w.Put(code->code, code->length);
      w.Put(l < 0 ? 1 : 0, 1);
    } else {
      // An escape carries the run in six bits and then the level. Levels beyond 127 in magnitude
      // need a marker byte first: 200 is written as 0x00, 0xC8 and -200 as 0x80, 0x38.
      w.Put(kCoeffEscape.code, kCoeffEscape.length);
      w.Put(uint32_t(run), 6);
      if (l >= -127 && l <= 127) {
        w.Put(uint32_t(l) & 0xFF, 8);
      } else if (l > 0) {
        w.Put(0, 8);
        w.Put(uint32_t(l), 8);
      } else {
        w.Put(0x80, 8);
        w.Put(uint32_t(l + 256), 8);
      }
    }
    run = 0;
  }
  // Zeros after the last nonzero level are not written; this code stands for them and must close
  // every block, even one without other levels.
  w.Put(kCoeffEndOfBlock.code, kCoeffEndOfBlock.length);
}

// Tells whether the 16x16 square at (x, y) equals the previous picture's square at (x - dx, y -
// dy), comparing source pixels exactly. Squares that reach outside either picture never match, so
// padded edge macroblocks are always coded in full.
bool SameSquare(const RgbPicture& cur, const RgbPicture& prev, int x, int y, int dx, int dy) {
  int sx = x - dx, sy = y - dy;
  if (sx < 0 || sy < 0 || sx + 16 > prev.width || sy + 16 > prev.height || x + 16 > cur.width || y + 16 > cur.height)
    return false;
  for (int r = 0; r < 16; ++r)
    if (std::memcmp(cur.At(x, y + r), prev.At(sx, sy + r), 16 * 3) != 0) return false;
  return true;
}

// Writes the eight bytes that open frames of kinds 3 and 4: width, height, quality, two zeros and
// the flags, which are kept at 0 for kind 3.
void PutHeader(std::vector<uint8_t>& out, int width, int height, int quality, uint8_t flags, int kind) {
  AppendLeU16(out, uint32_t(width));
  AppendLeU16(out, uint32_t(height));
  out.push_back(uint8_t(quality));
  out.push_back(0);
  out.push_back(0);
  out.push_back(kind == 4 ? flags : 0);
}

// ---- LZ ----

void PutLiterals(std::vector<uint8_t>& out, const uint8_t* data, size_t& pending, size_t at) {
  // Runs of whole fours; 0..3 literals are left for the next command.
  while (pending >= 4) {
    // One command carries at most 112 literals, giving 0xFB; the values from 0xFC on are kept for
    // the final command. With 7 pending, four are written and three stay for the next command's
    // two-bit count.
    size_t n = std::min<size_t>(pending & ~size_t(3), 112);
    out.push_back(uint8_t(0xE0 | (n / 4 - 1)));
    out.insert(out.end(), data + at - pending, data + at - pending + n);
    pending -= n;
  }
}

}  // namespace

// Packs bytes greedily: at each position it takes the longest match found through hash chains, or
// lets the byte wait as a literal. The size is stored in 24 bits, highest byte first, hence the
// limit on the input.
std::vector<uint8_t> LzCompress(const std::vector<uint8_t>& data, bool withField) {
  if (data.size() > 0xFFFFFF) throw std::runtime_error("LZ: input too large");
  std::vector<uint8_t> out = {uint8_t(withField ? 0x11 : 0x10), 0xFB};
  if (withField) out.insert(out.end(), {0, 0, 0});
  out.push_back(uint8_t(data.size() >> 16));
  out.push_back(uint8_t(data.size() >> 8));
  out.push_back(uint8_t(data.size()));
  const size_t n = data.size();
  // head holds the latest position for each hash of three bytes, and prev links each position to
  // the one before it with the same hash; -1 ends a chain.
  std::vector<int32_t> head(1 << 14, -1), prev(n, -1);
  auto hash = [&](size_t i) { return ((data[i] << 6) ^ (data[i + 1] << 3) ^ data[i + 2]) & 0x3FFF; };
  size_t i = 0, pending = 0;
  while (i < n) {
    size_t bestLen = 0, bestDist = 0;
    if (i + 3 <= n) {
      int32_t cand = head[hash(i)];
      // Following at most 32 links bounds the time spent on repetitive data. Chains run from near
      // to far, so the first distance that is too large ends the search.
      for (int depth = 0; cand >= 0 && depth < 32; ++depth, cand = prev[size_t(cand)]) {
        size_t dist = i - size_t(cand);
        if (dist > 131072) break;
        size_t len = 0;
        while (i + len < n && len < 1028 && data[size_t(cand) + len] == data[i + len]) ++len;
        // A match counts only if some command can carry it: three bytes up to distance 1024, four
        // up to 16384, and five or more beyond that. A copy costs two, three or four bytes
        // respectively.
        bool usable = (len >= 3 && dist <= 1024) || (len >= 4 && dist <= 16384) || len >= 5;
        if (usable && len > bestLen) bestLen = len, bestDist = dist;
      }
    }
    if (bestLen == 0) {
      if (i + 3 <= n) {
        prev[i] = head[hash(i)];
        head[hash(i)] = int32_t(i);
      }
      ++i;
      ++pending;
      continue;
    }
    // Leaves at most three literals, as each copy command has only two bits for their number.
    PutLiterals(out, data.data(), pending, i);
    uint32_t lits = uint32_t(pending), d = uint32_t(bestDist - 1);
    size_t len = bestLen;
    if (len <= 10 && bestDist <= 1024) {
      // Two bytes: ten bits of distance less 1, three of length less 3 and two of literal count.
      // Length 5 at distance 300 with 2 literals gives d = 299 and the bytes 0x2A, 0x2B.
      out.push_back(uint8_t((d >> 8) << 5 | (len - 3) << 2 | lits));
      out.push_back(uint8_t(d));
    } else if (len <= 67 && bestDist <= 16384) {
      // Three bytes hold lengths 4 to 67 in six bits and distances up to 16384 in fourteen.
      out.push_back(uint8_t(0x80 | (len - 4)));
      out.push_back(uint8_t(lits << 6 | d >> 8));
      out.push_back(uint8_t(d));
    } else {
      // Four bytes hold seventeen bits of distance and ten of length less 5, which is where the
      // search limits of 131072 and 1028 come from.
      out.push_back(uint8_t(0xC0 | (d >> 16) << 4 | ((len - 5) >> 8) << 2 | lits));
      out.push_back(uint8_t(d >> 8));
      out.push_back(uint8_t(d));
      out.push_back(uint8_t(len - 5));
    }
    // The literals follow their command in the stream but stand before the copied bytes in the
    // data.
    out.insert(out.end(), data.begin() + long(i - pending), data.begin() + long(i));
    pending = 0;
    // Positions inside the match are entered in the chains as well, so later data can match from
    // the middle of it.
    for (size_t k = 0; k < len; ++k, ++i)
      if (i + 3 <= n) {
        prev[i] = head[hash(i)];
        head[hash(i)] = int32_t(i);
      }
  }
  PutLiterals(out, data.data(), pending, i);
  // The closing command is always written and carries the last 0 to 3 literals; empty input gives
  // only the header and 0xFC.
  out.push_back(uint8_t(0xFC | pending));
  out.insert(out.end(), data.end() - long(pending), data.end());
  return out;
}

// Lays out a 12-byte header with the size and number of palette entries, then the palette as RGB
// triples, then the packed indices. Palette bytes left over after the last whole triple are
// dropped.
std::vector<uint8_t> EncodeKeyFrame(int width, int height, const std::vector<uint8_t>& paletteRgb,
                                    const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> out;
  uint32_t count = uint32_t(paletteRgb.size() / 3);
  AppendLeU16(out, uint32_t(width));
  AppendLeU16(out, uint32_t(height));
  AppendLeU16(out, 0);
  AppendLeU16(out, count);
  AppendLeU32(out, 0);
  out.insert(out.end(), paletteRgb.begin(), paletteRgb.begin() + count * 3);
  std::vector<uint8_t> packed = LzCompress(indices);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

// Codes each 4x4 block in one of three ways: a copy from the previous picture by vector, four
// colours with two-bit selectors, or all 16 pixels. Each list is gathered first, because the code
// of a block depends on the final lengths of the lists before its own.
std::vector<uint8_t> EncodeBlockFrame(int width, int height, const std::vector<uint8_t>& previous,
                                      const std::vector<uint8_t>& current) {
  int bw = width / 4, bh = height / 4;
  std::vector<std::pair<int, int>> vectors;
  std::vector<std::array<uint8_t, 16>> full;
  std::vector<std::array<uint8_t, 8>> fours;
  struct Choice {
    int kind, index;  // 0 vector, 1 full, 2 four-colour
  };
  std::vector<Choice> choices;
  auto blockAt = [&](const std::vector<uint8_t>& pic, int x, int y) {
    std::array<uint8_t, 16> b{};
    for (int r = 0; r < 4; ++r) std::memcpy(b.data() + r * 4, pic.data() + size_t(y + r) * width + x, 4);
    return b;
  };
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      auto cur = blockAt(current, bx * 4, by * 4);
      Choice choice{-1, 0};
      // Searches squares of growing radius, so an unchanged block is found first as (0, 0), and a
      // vector of smaller reach wins over a larger one.
      for (int r = 0; r <= 3 && choice.kind < 0; ++r)
        for (int dy = -r; dy <= r && choice.kind < 0; ++dy)
          for (int dx = -r; dx <= r && choice.kind < 0; ++dx) {
            if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
            // The vector is added to the block's position, unlike the vectors of kind 4, which
            // SameSquare subtracts.
            int sx = bx * 4 + dx, sy = by * 4 + dy;
            if (sx < 0 || sy < 0 || sx + 4 > width || sy + 4 > height) continue;
            if (blockAt(previous, sx, sy) != cur) continue;
            auto it = std::find(vectors.begin(), vectors.end(), std::make_pair(dx, dy));
            if (it == vectors.end()) {
              vectors.emplace_back(dx, dy);
              // Adding to the list may move its storage and invalidate the old iterator, so it is
              // taken anew before the index is computed.
              it = vectors.end() - 1;
            }
            choice = Choice{0, int(it - vectors.begin())};
          }
      if (choice.kind < 0) {
        std::vector<uint8_t> colours;
        for (uint8_t v : cur)
          if (std::find(colours.begin(), colours.end(), v) == colours.end()) colours.push_back(v);
        if (colours.size() <= 4) {
          // Blocks with fewer than four colours repeat the first one. The lookup below returns the
          // first equal entry, so the repeats are never selected.
          colours.resize(4, colours[0]);
          std::array<uint8_t, 8> f{};
          std::copy(colours.begin(), colours.end(), f.begin());
          uint32_t sel = 0;
          for (int px = 0; px < 16; ++px) {
            uint32_t idx = uint32_t(std::find(colours.begin(), colours.end(), cur[size_t(px)]) - colours.begin());
            // The first pixel goes into the top two bits: colour 3 there contributes 0xC0000000.
            sel |= idx << (2 * (15 - px));
          }
          PutLeU32(f.data() + 4, sel);
          fours.push_back(f);
          choice = Choice{2, int(fours.size() - 1)};
        } else {
          full.push_back(cur);
          choice = Choice{1, int(full.size() - 1)};
        }
      }
      choices.push_back(choice);
    }
  uint32_t v = uint32_t(vectors.size()), f = uint32_t(full.size()), c = uint32_t(fours.size());
  // Finds the bits needed for one block code, at least one. With 2 vectors, 3 full and 4
  // four-colour blocks there are 9 codes and n is 4; the first four-colour block then has code 5.
  uint32_t codes = v + f + c, n = 1;
  while ((1u << n) < codes) ++n;
  std::vector<uint8_t> out;
  AppendLeU16(out, v);
  AppendLeU16(out, f);
  AppendLeU16(out, c);
  AppendLeU16(out, n);
  AppendLeU32(out, 0);
  LsbWriter vw;
  for (auto [dx, dy] : vectors) {
    // Each component is a ten-bit two's complement number, so -1 is stored as 0x3FF.
    vw.Put(uint32_t(dx) & 0x3FF, 10);
    vw.Put(uint32_t(dy) & 0x3FF, 10);
  }
  // Zero bytes bring the vector list to a multiple of four, so the block data that follows starts
  // on a four-byte boundary.
  vw.bytes.resize((vw.bytes.size() + 3) & ~size_t(3), 0);
  out.insert(out.end(), vw.bytes.begin(), vw.bytes.end());
  for (auto& b : full) out.insert(out.end(), b.begin(), b.end());
  for (auto& b : fours) out.insert(out.end(), b.begin(), b.end());
  LsbWriter cw;
  for (const Choice& ch : choices)
    cw.Put(uint32_t(ch.kind == 0 ? ch.index : ch.kind == 1 ? int(v) + ch.index : int(v + f) + ch.index), n);
  out.insert(out.end(), cw.bytes.begin(), cw.bytes.end());
  return out;
}

// Writes one record per macroblock, led by its length in bytes. The length also tells the form: 3
// for a single flat colour, 6 for six flat blocks, and 13 or more for coded coefficients.
std::vector<uint8_t> EncodeIntraFrame(const RgbPicture& picture, int quality) {
  VideoCodec codec;
  VideoBuildDequantKind3(codec, quality);
  Planes p = ToPlanes(picture);
  std::vector<uint8_t> out;
  PutHeader(out, picture.width, picture.height, quality, 0, 3);
  for (int my = 0; my < p.h16 / 16; ++my)
    for (int mx = 0; mx < p.w16 / 16; ++mx) {
      MacroblockLevels m = QuantiseMacroblock(p, mx, my, codec.dequant, 127);
      for (auto& b : m.block) b[0] = std::clamp(b[0], -128, 127);
      bool flat = true;
      for (auto& b : m.block)
        for (int i = 1; i < 64; ++i) flat = flat && b[size_t(i)] == 0;
      if (flat) {
        // When all four luma blocks share one level, a single luma byte stands for them, and the
        // record shrinks from six bytes to three.
        bool sameY = m.block[0][0] == m.block[1][0] && m.block[0][0] == m.block[2][0] && m.block[0][0] == m.block[3][0];
        if (sameY) {
          out.insert(out.end(), {3, uint8_t(m.block[0][0]), uint8_t(m.block[4][0]), uint8_t(m.block[5][0])});
        } else {
          out.push_back(6);
          for (int b = 0; b < 6; ++b) out.push_back(uint8_t(m.block[b][0]));
        }
        continue;
      }
      // Codes the macroblock again after each cut until it fits the length byte. This must end:
      // once no coefficients are left, each block takes 19 bits and all six fit in 15 bytes.
      for (;;) {
        LsbWriter w;
        for (auto& b : m.block) PutBlock3(w, b);
        if (w.bytes.size() <= 255) {
          // Padding to 13 bytes keeps a coded record from being taken for one of the two flat
          // forms.
          w.bytes.resize(std::max<size_t>(w.bytes.size(), 13), 0);
          out.push_back(uint8_t(w.bytes.size()));
          out.insert(out.end(), w.bytes.begin(), w.bytes.end());
          break;
        }
        // Too long for one record: drop the last coefficient of every block.
        for (auto& b : m.block)
          for (int k = 63; k >= 1; --k)
            if (b[kScanOrder[k]]) {
              // The last nonzero level in scan order is the finest detail, so dropping it harms
              // the picture least; the constant term is never touched.
              b[kScanOrder[k]] = 0;
              break;
            }
      }
    }
  return out;
}

// Codes each macroblock either as a copy of an identical square in the previous picture or as six
// blocks of coefficients. Matches are sought between source pictures, not decoded ones, so loss in
// the previous frame is carried along by the copies.
std::vector<uint8_t> EncodeMotionFrame(const RgbPicture& picture, const RgbPicture* previous, int quality,
                                       bool exact) {
  VideoCodec codec;
  VideoBuildDequantKind4(codec, quality);
  Planes p = ToPlanes(picture);
  std::vector<uint8_t> out;
  // Flag bit 0 marks a frame without a previous picture, and bit 1 passes on the caller's exact
  // setting.
  PutHeader(out, picture.width, picture.height, quality, uint8_t((exact ? 2 : 0) | (previous ? 0 : 1)), 4);
  MsbWordWriter w;
  // One predictor each for luma, Cb and Cr runs through the whole frame. Copied macroblocks leave
  // them unchanged, so the next coded one continues from the last coded one.
  int32_t pred[3] = {};
  for (int my = 0; my < p.h16 / 16; ++my)
    for (int mx = 0; mx < p.w16 / 16; ++mx) {
      if (previous) {
        bool moved = false;
        // The range -8 to 7 is what four bits of two's complement hold; -3 is written as 13. The
        // first match in this order is taken, not the shortest vector.
        for (int dy = -8; dy <= 7 && !moved; ++dy)
          for (int dx = -8; dx <= 7 && !moved; ++dx)
            if (SameSquare(picture, *previous, mx * 16, my * 16, dx, dy)) {
              w.Put(1, 1);
              w.Put(0, 1);
              w.Put(uint32_t(dx) & 15, 4);
              w.Put(uint32_t(dy) & 15, 4);
              moved = true;
            }
        if (moved) continue;
        // The bit that tells a coded macroblock from a copied one exists only when there is a
        // previous picture; without one the blocks follow each other directly.
        w.Put(0, 1);
      }
      MacroblockLevels m = QuantiseMacroblock(p, mx, my, codec.dequant, 255);
      for (int b = 0; b < 6; ++b) PutBlock4(w, m.block[b], b < 4 ? 0 : b - 3, pred[b < 4 ? 0 : b - 3]);
    }
  std::vector<uint8_t> bits = w.Finish();
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

// The chunk opens with the number of samples per channel, not the total, followed by the
// interleaved 16-bit samples.
std::vector<uint8_t> EncodePcmChunk(const std::vector<int16_t>& samples, int channels) {
  std::vector<uint8_t> out;
  AppendLeU32(out, uint32_t(samples.size() / size_t(channels)));
  for (int16_t s : samples) AppendLeU16(out, uint16_t(s));
  return out;
}

namespace {

// Encodes 28 samples of one channel; answers {filter, shift} and the nibbles.
std::pair<uint32_t, uint32_t> AdpcmBlock(AdpcmChannel& state, const int16_t* in, int stride, uint8_t* nibbles) {
  double bestErr = -1;
  uint32_t bestF = 0, bestS = 0;
  // Tries all 52 pairs of filter and shift, each on its own copy of the state, and keeps the pair
  // with the least squared error.
  for (uint32_t f = 0; f < 4; ++f)
    for (uint32_t shift = 0; shift <= 12; ++shift) {
      AdpcmChannel ch = state;
      double err = 0;
      for (int i = 0; i < 28; ++i) {
        int64_t predicted = int64_t(ch.s1) * kAdpcmFilters[f][0] + int64_t(ch.s2) * kAdpcmFilters[f][1];
        // The arithmetic is in 1/256 of a sample. One nibble unit is 2^20 at shift 0, or 4096
        // sample steps, and 2^8 at shift 12, a single step.
        double step = double(int64_t(1) << (20 - shift));
        int n = int(std::lround((double(in[i * stride]) * 256 - double(predicted) - 128) / step));
        n = std::clamp(n, -8, 7);
        // Running the codec's own AdpcmSample makes the error that of the decoded sound and lets
        // each prediction build on decoded samples, as it will in playback.
        int32_t s = AdpcmSample(ch, f, shift, uint32_t(n) & 15);
        err += double(s - in[i * stride]) * double(s - in[i * stride]);
      }
      if (bestErr < 0 || err < bestErr) bestErr = err, bestF = f, bestS = shift;
    }
  // Repeats the winning pair on the real state, which so moves on to the next block. Nibbles are
  // stored one per byte and packed by the caller.
  for (int i = 0; i < 28; ++i) {
    int64_t predicted = int64_t(state.s1) * kAdpcmFilters[bestF][0] + int64_t(state.s2) * kAdpcmFilters[bestF][1];
    double step = double(int64_t(1) << (20 - bestS));
    int n = std::clamp(int(std::lround((double(in[i * stride]) * 256 - double(predicted) - 128) / step)), -8, 7);
    nibbles[i] = uint8_t(n & 15);
    AdpcmSample(state, bestF, bestS, nibbles[i]);
  }
  return {bestF, bestS};
}

}  // namespace

// Pads the last block with silence but stores the true frame count, so a reader can tell them
// apart: 1470 frames need 53 blocks, or 1484 samples, of which 14 are padding.
std::vector<uint8_t> EncodeAdpcmChunk(const std::vector<int16_t>& samples, int channels, AdpcmEncoder& st) {
  size_t frames = samples.size() / size_t(channels);
  size_t blocks = (frames + 27) / 28;
  std::vector<int16_t> padded(blocks * 28 * size_t(channels), 0);
  std::copy(samples.begin(), samples.begin() + long(frames * size_t(channels)), padded.begin());
  std::vector<uint8_t> out;
  AppendLeU32(out, uint32_t(frames));
  // The state of both channels is written even for mono, and before any block changes it, so it is
  // the state from which this chunk's first sample is predicted.
  for (int c = 0; c < 2; ++c) {
    AppendLeU16(out, uint16_t(int16_t(st.s1[c])));
    AppendLeU16(out, uint16_t(int16_t(st.s2[c])));
  }
  AdpcmChannel ch[2] = {{st.s1[0], st.s2[0]}, {st.s1[1], st.s2[1]}};
  for (size_t b = 0; b < blocks; ++b) {
    const int16_t* in = padded.data() + b * 28 * size_t(channels);
    uint8_t nl[28], nr[28];
    if (channels == 1) {
      auto [f, s] = AdpcmBlock(ch[0], in, 1, nl);
      // A mono block takes 15 bytes: filter and shift in one, then two nibbles in each of 14, the
      // earlier sample in the high half.
      out.push_back(uint8_t(f << 4 | s));
      for (int i = 0; i < 14; ++i) out.push_back(uint8_t(nl[2 * i] << 4 | nl[2 * i + 1]));
    } else {
      auto [lf, ls] = AdpcmBlock(ch[0], in, 2, nl);
      auto [rf, rs] = AdpcmBlock(ch[1], in + 1, 2, nr);
      // A stereo block takes 30 bytes: both filters, both shifts, then 28 bytes with the left
      // nibble high and the right one low.
      out.push_back(uint8_t(lf << 4 | rf));
      out.push_back(uint8_t(ls << 4 | rs));
      for (int i = 0; i < 28; ++i) out.push_back(uint8_t(nl[i] << 4 | nr[i]));
    }
  }
  // The next chunk opens with this state, so one encoder must serve all chunks of a movie in
  // order.
  for (int c = 0; c < 2; ++c) st.s1[c] = ch[c].s1, st.s2[c] = ch[c].s2;
  return out;
}

// Packs each stereo pair into one byte, left in the high nibble. The chunk carries no state or
// count of its own, so decoding depends on all chunks before it; an unpaired last sample is
// dropped.
std::vector<uint8_t> EncodeImaChunk(const std::vector<int16_t>& stereo, ImaEncoder& st) {
  std::vector<uint8_t> out;
  ImaChannel ch[2] = {{st.sample[0], st.index[0]}, {st.sample[1], st.index[1]}};
  auto code = [](ImaChannel& c, int32_t target) {
    int32_t step = kImaStepSizes[std::clamp(c.index, 0, 88)], diff = target - c.sample;
    // Bit 3 is the sign, and the other bits stand for a whole, a half and a quarter step. With
    // step 16 and difference -30 the remainders are 30, 14 and 6, all bits are set, and the nibble
    // is 15.
    uint32_t nib = 0;
    if (diff < 0) nib = 8, diff = -diff;
    if (diff >= step) nib |= 4, diff -= step;
    if (diff >= step / 2) nib |= 2, diff -= step / 2;
    if (diff >= step / 4) nib |= 1;
    // Advances sample and index with the codec's own step, so the next difference is taken from
    // the decoded value and rounding errors do not pile up.
    ImaStep(c, nib);
    return nib;
  };
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    uint32_t l = code(ch[0], stereo[i]), r = code(ch[1], stereo[i + 1]);
    out.push_back(uint8_t(l << 4 | r));
  }
  for (int c = 0; c < 2; ++c) st.sample[c] = ch[c].sample, st.index[c] = ch[c].index;
  return out;
}

std::vector<uint8_t> Chunk(const char tag[4], const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(tag, tag + 4);
  // The stored size counts the eight bytes of tag and size too, so a payload of 4 bytes gives 12.
  AppendLeU32(out, uint32_t(payload.size() + 8));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<uint8_t> SoundHeader(int bits, int channels, int compression, int rate) {
  std::vector<uint8_t> out = {'P', 'T', 0, 0, 0x06, 1, 0x01, 0xFD};
  // Each field is a tag byte, a length byte and the value with its highest byte first; a rate of
  // 22050 is written as 0x84, 2, 0x56, 0x22.
  out.insert(out.end(), {0x81, 1, uint8_t(bits), 0x82, 1, uint8_t(channels), 0x83, 1, uint8_t(compression)});
  // Two bytes would read as negative from 32768 on: larger rates take three.
  if (rate < 32768) out.insert(out.end(), {0x84, 2, uint8_t(rate >> 8), uint8_t(rate)});
  else out.insert(out.end(), {0x84, 3, uint8_t(rate >> 16), uint8_t(rate >> 8), uint8_t(rate)});
  out.push_back(0x8A);
  return out;
}

RgbPicture SamplePicture(int width, int height, int n) {
  RgbPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* c = p.rgb.data() + (size_t(y) * width + x) * 3;
      // The 24-pixel square moves two pixels right and down for each step of n, from 8 to 10
      // between the first two pictures, while the background stays still. That gives the motion
      // encoder both moved and unchanged squares.
      bool square = x >= 8 + 2 * n && x < 32 + 2 * n && y >= 8 + 2 * n && y < 32 + 2 * n;
      c[0] = square ? 230 : uint8_t(x * 255 / std::max(1, width - 1));
      c[1] = square ? 40 : uint8_t(y * 255 / std::max(1, height - 1));
      c[2] = square ? 50 : 128;
    }
  return p;
}

std::vector<int16_t> SampleSound(int channels, int first, int count) {
  std::vector<int16_t> out;
  for (int i = first; i < first + count; ++i) {
    // Time is counted from the start of the movie, not of the call, so successive chunks join
    // without a jump in the waves.
    double t = i / 22050.0;
    out.push_back(int16_t(std::lround(8000 * std::sin(2 * 3.14159265358979 * 440 * t))));
    if (channels == 2) out.push_back(int16_t(std::lround(6000 * std::sin(2 * 3.14159265358979 * 660 * t))));
  }
  return out;
}

namespace {

// Palette pictures: a diagonal ramp of 128 entries and a square of entry 200 moving one pixel
// right and down a frame.
std::vector<uint8_t> SampleIndices(int width, int height, int n) {
  std::vector<uint8_t> out(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool square = x >= 8 + n && x < 32 + n && y >= 8 + n && y < 32 + n;
      // The mask keeps the ramp at 127 or below, so it never takes the square's entry 200.
      out[size_t(y) * width + x] = square ? 200 : uint8_t(((x + y) / 4) & 127);
    }
  return out;
}

std::vector<uint8_t> SamplePalette() {
  std::vector<uint8_t> out;
  for (int i = 0; i < 256; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(255 - i), uint8_t((i * 3) & 255)});
  return out;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); }

}  // namespace

// Writes the sound header and count first, then for each frame its sound chunk before its video
// chunk, and last the end chunk.
std::vector<uint8_t> MakeSampleMovie(const MovieSpec& m) {
  std::vector<uint8_t> out;
  // Stereo IMA sound at 22050 Hz gets the SEAD chunk, which states no format; any other sound
  // needs the SCHl header to name its bits, channels, compression and rate.
  if (m.compression == 10 && m.channels == 2 && m.rate == 22050) {
    Append(out, Chunk("SEAD", {0, 0, 0, 0}));
  } else if (m.compression >= 0) {
    Append(out, Chunk("SCHl", SoundHeader(16, m.channels, m.compression, m.rate)));
  }
  // The count chunk after the header keeps the sound chunks first in each pair the reader takes.
  if (m.compression >= 0) Append(out, Chunk("SCCl", {uint8_t(m.frames), 0, 0, 0}));
  // At 22050 Hz and 15 frames a second each frame carries 1470 samples per channel.
  int perFrame = m.rate / m.fps;
  ImaEncoder ima;
  AdpcmEncoder adpcm;
  RgbPicture previous;
  std::vector<uint8_t> previousIndices;
  for (int f = 0; f < m.frames; ++f) {
    if (m.compression >= 0) {
      std::vector<int16_t> sound = SampleSound(m.channels, f * perFrame, perFrame);
      // Any compression other than 0 and 7 goes to EncodeImaChunk, which takes its samples in
      // pairs, so such a specification must ask for two channels.
      std::vector<uint8_t> payload = m.compression == 0   ? EncodePcmChunk(sound, m.channels)
                                     : m.compression == 7 ? EncodeAdpcmChunk(sound, m.channels, adpcm)
                                                          : EncodeImaChunk(sound, ima);
      Append(out, Chunk("SCDl", payload));
    }
    switch (m.kind) {
      case 1:
      case 2: {
        std::vector<uint8_t> indices = SampleIndices(m.width, m.height, f);
        // Kind 1 makes every frame a key frame, while kind 2 does so for frames 0, 8, 16 and so
        // on. The frames between are coded against previousIndices, which must therefore be
        // updated after key frames too.
        if (f % 8 == 0 || m.kind == 1) Append(out, Chunk("kVGT", EncodeKeyFrame(m.width, m.height, SamplePalette(), indices)));
        else Append(out, Chunk("fVGT", EncodeBlockFrame(m.width, m.height, previousIndices, indices)));
        previousIndices = indices;
        break;
      }
      case 3:
        Append(out, Chunk("pQGT", EncodeIntraFrame(SamplePicture(m.width, m.height, f), m.quality)));
        break;
      case 4: {
        RgbPicture picture = SamplePicture(m.width, m.height, f);
        // The first frame has no previous picture and can be decoded by itself; the exact flag is
        // set on the odd frames, so a movie of two or more frames has both settings.
        Append(out, Chunk("pIQT", EncodeMotionFrame(picture, f ? &previous : nullptr, m.quality, f % 2 == 1)));
        previous = picture;
        break;
      }
      default:
        break;
    }
  }
  Append(out, Chunk("SCEl", {}));
  return out;
}

}  // namespace datakit
