// The movie's sound decoders.
#include "movie/sound_codec.h"

#include <algorithm>

#include "platform/bytes.h"

// Each row weights the previous sample and the one before it. Row 2 predicts 460/256 of the last
// sample minus 208/256 of the older one; row 0 predicts nothing, so its samples depend on the code
// alone.
const int32_t kAdpcmFilters[4][2] = {{0, 0}, {240, 0}, {460, -208}, {392, -220}};

const int16_t kImaStepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

namespace {

// Indexed by the code without its sign bit: small differences move one step size down, large ones
// up to eight up.
constexpr int8_t kImaIndexStep[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The difference of each code at each step size, built once.
struct ImaTable {
  int32_t diff[89][16];
  ImaTable() {
    for (int s = 0; s < 89; ++s)
      for (int code = 0; code < 16; ++code) {
        // Each shift truncates on its own, so the sum must stay in parts: step 7 with code 7 gives
        // 0 + 7 + 3 + 1 = 11, where 7 * 15 / 8 would give 13.
        int32_t step = kImaStepSizes[s], d = step >> 3;
        if (code & 4) d += step;
        if (code & 2) d += step >> 1;
        if (code & 1) d += step >> 2;
        diff[s][code] = (code & 8) ? -d : d;
      }
  }
};
const ImaTable& Ima() {
  static const ImaTable table;
  return table;
}

void PutSample(uint8_t* p, int32_t s) { PutLeU16(p, uint32_t(uint16_t(int16_t(s)))); }

}  // namespace

int32_t AdpcmSample(AdpcmChannel& ch, uint32_t filter, uint32_t shift, uint32_t nibble) {
  // Filters above 3 do not exist: such a block is decoded with filter 0 rather than read
  // outside the table.
  const int32_t* k = kAdpcmFilters[filter < 4 ? filter : 0];
  // The code's top bit becomes the sign bit, so the right shift extends it. A larger shift means a
  // smaller difference: code 15 gives -256 at shift 12, which is -1 once divided by 256 below.
  int32_t delta = int32_t(uint32_t(nibble & 15) << 28) >> ((shift & 15) + 8);
  // 128 rounds to nearest. With filter 1, s1 = 1000 and a delta of 256: (240000 + 256 + 128) >> 8
  // = 939.
  int64_t s = (int64_t(ch.s1) * k[0] + int64_t(ch.s2) * k[1] + delta + 128) >> 8;
  int32_t v = int32_t(std::clamp<int64_t>(s, -32768, 32767));
  // The older sample is taken before s1 is overwritten, and the clamped value is what later
  // predictions use.
  ch.s2 = ch.s1;
  ch.s1 = v;
  return v;
}

void AdpcmMonoDecode(AdpcmChannel& ch, const uint8_t* src, size_t blocks, uint8_t* out) {
  for (size_t b = 0; b < blocks; ++b, src += 15) {
    uint32_t filter = src[0] >> 4, shift = src[0] & 15;
    for (int i = 0; i < 28; ++i, out += 4) {
      // High nibble first: samples 0 and 1 come from src[1], sample 27 from the low half of
      // src[14].
      uint32_t nibble = (i & 1) ? src[1 + i / 2] & 15 : src[1 + i / 2] >> 4;
      int32_t s = AdpcmSample(ch, filter, shift, nibble);
      PutSample(out, s);
      PutSample(out + 2, s);
    }
  }
}

void AdpcmStereoDecode(AdpcmChannel& left, AdpcmChannel& right, const uint8_t* src, size_t blocks, uint8_t* out) {
  for (size_t b = 0; b < blocks; ++b, src += 30) {
    uint32_t lf = src[0] >> 4, rf = src[0] & 15, ls = src[1] >> 4, rs = src[1] & 15;
    for (int i = 0; i < 28; ++i, out += 4) {
      PutSample(out, AdpcmSample(left, lf, ls, src[2 + i] >> 4));
      PutSample(out + 2, AdpcmSample(right, rf, rs, src[2 + i] & 15));
    }
  }
}

int32_t ImaStep(ImaChannel& ch, uint32_t code) {
  code &= 15;
  int32_t index = std::clamp(ch.index, 0, 88);
  ch.sample = std::clamp(ch.sample + Ima().diff[index][code], -32768, 32767);
  // The difference above used the old index; the new one applies from the next code. From sample 0
  // and index 0, code 7 gives sample 11 and index 8.
  ch.index = std::clamp(index + kImaIndexStep[code & 7], 0, 88);
  return ch.sample;
}

void ImaDecodeStereo(const uint8_t* src, size_t bytes, uint8_t* out, ImaChannel& left, ImaChannel& right) {
  for (size_t i = 0; i < bytes; ++i, out += 4) {
    PutSample(out, ImaStep(left, src[i] >> 4));
    PutSample(out + 2, ImaStep(right, src[i] & 15));
  }
}
