// The palette codec: kind 1 key frames (palette and an LZ-compressed index picture) and
// kind 2 frames of 4x4 blocks copied from the previous picture or taken from the chunk.
#include <algorithm>
#include <cstring>

#include "movie/codec.h"
#include "platform/bytes.h"

namespace {

// Reads `bits` bits at bit position `pos` of a least-significant-bit-first stream.
uint32_t BitsLsb(const uint8_t* data, size_t pos, uint32_t bits) {
  // Picks single bits, lowest first: bit `i` of the result is stream bit `pos + i`. There is no
  // bounds check, so callers size the data first, and `bits` must not exceed 32. With `bits` at 0
  // the result is 0.
  uint32_t v = 0;
  for (uint32_t i = 0; i < bits; ++i, ++pos) v |= uint32_t((data[pos >> 3] >> (pos & 7)) & 1) << i;
  return v;
}

bool SizePictures(VideoCodec& c, uint32_t width, uint32_t height) {
  // Held to the largest frame a surface can take: the sizes come from the file.
  if (width == 0 || height == 0 || width > kVideoMaxSide || height > kVideoMaxSide) return false;
  c.width = width;
  c.height = height;
  // Rounded up to a multiple of 16 bytes. Both pictures are zeroed, so nothing of an earlier movie
  // size survives.
  size_t bytes = (size_t(width) * height + 15) & ~size_t(15);
  c.current.assign(bytes, 0);
  c.previous.assign(bytes, 0);
  c.rowTable.resize(size_t(2) * height);
  // Entry `height + dy` holds the byte offset of a move by `dy` rows, for `dy` from -height to
  // height - 1. For a 320x240 picture, entry 238 (`dy` = -2) is -640.
  for (uint32_t i = 0; i < 2 * height; ++i) c.rowTable[i] = (int32_t(i) - int32_t(height)) * int32_t(width);
  c.blockCodes.assign(size_t(width / 4) * (height / 4), 0);
  return true;
}

}  // namespace

// Each command copies 0 to 3 literals and then a match, or literals alone, until an end command or
// the end of the input. On failure `out` may be partly filled while `*written` stays 0.
bool LzDecompress(const uint8_t* src, size_t size, uint8_t* out, size_t capacity, size_t* announced,
                  size_t* written) {
  size_t in = 0, o = 0;
  *written = 0;
  *announced = 0;
  if (size < 2) return false;
  in = (src[0] & 1) ? 5 : 2;
  if (in + 3 > size) return false;
  *announced = size_t(src[in]) << 16 | size_t(src[in + 1]) << 8 | src[in + 2];
  in += 3;
  // Lengths and distances come from the stream: every literal run, every match and every
  // distance is held to the input, the output and what has been written so far.
  auto literals = [&](size_t n) {
    // `in` never passes `size` and `o` never passes `capacity`, so these subtractions cannot wrap,
    // as a sum with `n` might.
    if (n > size - in || n > capacity - o) return false;
    if (n) std::memcpy(out + o, src + in, n);
    in += n;
    o += n;
    return true;
  };
  auto match = [&](size_t length, size_t distance) {
    if (distance > o || length > capacity - o) return false;
    // Copied byte by byte in rising order because source and destination may overlap: distance 1
    // with length 5 repeats the last byte five times, which memcpy could not do.
    for (size_t i = 0; i < length; ++i, ++o) out[o] = out[o - distance];
    return true;
  };
  for (;;) {
    if (in >= size) break;  // a stream without its end command ends with its data
    uint32_t b0 = src[in];
    if (b0 < 0x80) {
      if (size - in < 2) return false;
      uint32_t b1 = src[in + 1];
      in += 2;
      // Two-byte command: length 3 to 10, distance 1 to 1024. The literals must go first, since
      // the match may reach back into them. Bytes 05 00 followed by 'A' give one literal, then
      // length 4 at distance 1: five 'A's in all.
      if (!literals(b0 & 3) || !match(((b0 & 0x1C) >> 2) + 3, ((b0 & 0x60) << 3) + b1 + 1)) return false;
    } else if (b0 < 0xC0) {
      if (size - in < 3) return false;
      uint32_t b1 = src[in + 1], b2 = src[in + 2];
      in += 3;
      // Three-byte command: length 4 to 67, distance 1 to 16384.
      if (!literals(b1 >> 6) || !match((b0 & 0x3F) + 4, ((b1 & 0x3F) << 8) + b2 + 1)) return false;
    } else if (b0 < 0xE0) {
      if (size - in < 4) return false;
      uint32_t b1 = src[in + 1], b2 = src[in + 2], b3 = src[in + 3];
      in += 4;
      // Four-byte command: length 5 to 1028, distance 1 to 131072.
      if (!literals(b0 & 3) || !match(((b0 & 0x0C) << 6) + b3 + 5, ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1))
        return false;
    } else if (b0 < 0xFC) {
      in += 1;
      // Literals alone, 4 to 112 in steps of four; the shorter remainders travel with the other
      // commands.
      if (!literals(((b0 & 0x1F) + 1) * 4)) return false;
    } else {
      in += 1;
      if (!literals(b0 & 3)) return false;
      // End command: its last 0 to 3 literals are out, and input after it is ignored.
      break;
    }
  }
  *written = o;
  return true;
}

// The codec is changed only after all checks pass, so a refused header leaves the old size and
// palette. Palette entries past the count keep their former colours. At brightness 150 a component
// of 200 becomes 300 and is held at 255.
bool VideoReadKeyFrameHeader(VideoCodec& c, const uint8_t* p, size_t size) {
  if (size < 12) return false;
  uint32_t width = LeU16(p), height = LeU16(p + 2), count = LeU16(p + 6);
  // Held to the 256 entries of the palette and to the chunk: the count comes from the file.
  if (count > 256 || size < 12 + size_t(count) * 3) return false;
  if (width == 0 || height == 0 || width > kVideoMaxSide || height > kVideoMaxSide) return false;
  c.width = width;
  c.height = height;
  c.paletteCount = count;
  for (uint32_t i = 0; i < count * 3; ++i)
    c.palette[i] = uint8_t(std::min<uint32_t>(255, uint32_t(p[12 + i]) * uint32_t(std::max(0, c.format.brightness)) / 100));
  return true;
}

// Needs VideoReadKeyFrameHeader to have run on the same payload, since size and palette count are
// taken from the codec. Pixels the stream does not reach keep index 0 from SizePictures.
bool VideoDecodeKeyFrame(VideoCodec& c, const uint8_t* p, size_t size) {
  if (!SizePictures(c, c.width, c.height)) return false;
  size_t offset = 12 + size_t(c.paletteCount) * 3;
  if (offset > size) return false;
  size_t announced = 0, written = 0;
  size_t pixels = size_t(c.width) * c.height;
  if (!LzDecompress(p + offset, size - offset, c.current.data(), pixels, &announced, &written)) return false;
  // Palette mode outputs the index bytes themselves and needs no colour table.
  if (c.format.colourBits != 8) VideoBuildColourTable(c);
  return true;
}

bool VideoDecodeBlockFrame(VideoCodec& c, const uint8_t* p, size_t size) {
  if (c.current.empty()) return false;  // no key frame yet
  // The last picture becomes the copy source without moving any pixels.
  std::swap(c.current, c.previous);
  if (size < 12) return false;
  uint32_t v = LeU16(p), f = LeU16(p + 2), fours = LeU16(p + 4), n = LeU16(p + 6);
  uint32_t blocksX = c.width / 4, blocksY = c.height / 4;
  size_t blocks = size_t(blocksX) * blocksY;
  // Two 10-bit components per vector, padded to whole 4-byte words: 5 vectors take 100 bits, so 13
  // bytes, stored as 16.
  size_t vectorBytes = ((size_t(v) * 20 + 7) / 8 + 3) & ~size_t(3);
  size_t at = 12;
  // Every count comes from the file: the chunk must hold what they describe.
  if (n > 32 || vectorBytes > size - at) return false;
  const uint8_t* vectors = p + at;
  at += vectorBytes;
  // `at` is within `size` after each check, so `size - at` cannot wrap in the next one.
  if (size_t(f) * 16 > size - at) return false;
  const uint8_t* full = p + at;
  at += size_t(f) * 16;
  if (size_t(fours) * 8 > size - at) return false;
  const uint8_t* four = p + at;
  at += size_t(fours) * 8;
  size_t codeBytes = (size_t(n) * blocks + 7) / 8;
  if (codeBytes > size - at) return false;
  const uint8_t* codes = p + at;

  c.vectorOffsets.resize(v);
  int32_t h = int32_t(c.height);
  for (uint32_t j = 0; j < v; ++j) {
    auto value = [&](size_t k) {
      int32_t x = int32_t(BitsLsb(vectors, 10 * k, 10));
      // Sign-extends 10 bits to -512..511: 0x3FF becomes -1.
      return (x & 0x200) ? x - 0x400 : x;
    };
    int32_t dx = value(2 * size_t(j)), dy = value(2 * size_t(j) + 1);
    // A vector that leaves the row table is kept as "no copy" (INT32_MIN).
    c.vectorOffsets[j] = (dy + h < 0 || dy + h >= 2 * h) ? INT32_MIN : c.rowTable[size_t(h + dy)] + dx;
  }
  // Full blocks come first and four-colour blocks after them, so one index reaches both kinds.
  c.blockTable.resize((size_t(f) + fours) * 16);
  if (f) std::memcpy(c.blockTable.data(), full, size_t(f) * 16);
  for (uint32_t b = 0; b < fours; ++b) {
    const uint8_t* src = four + size_t(b) * 8;
    uint32_t sel = LeU32(src + 4);
    uint8_t* dst = c.blockTable.data() + (size_t(f) + b) * 16;
    // Four index bytes, then 2-bit selectors with the top left pixel in the highest bits. Hence
    // the loop runs backwards while it shifts: selector word 0xC0000001 gives pixel 0 `src[3]` and
    // pixel 15 `src[1]`.
    for (int px = 15; px >= 0; --px, sel >>= 2) dst[px] = src[sel & 3];
  }
  // With `n` at 0 the chunk carries no codes, and those of the preceding frame (zeros after a key
  // frame) are used again.
  if (n != 0 && blocks != 0) {
    c.blockCodes.resize(blocks);
    for (size_t b = 0; b < blocks; ++b) c.blockCodes[b] = BitsLsb(codes, b * n, n);
  }
  if (c.blockCodes.size() < blocks) c.blockCodes.resize(blocks, 0);

  const int64_t w = c.width, total = int64_t(c.width) * c.height;
  uint8_t* cur = c.current.data();
  const uint8_t* prev = c.previous.data();
  size_t tableBlocks = size_t(f) + fours;
  for (uint32_t by = 0; by < blocksY; ++by)
    for (uint32_t bx = 0; bx < blocksX; ++bx) {
      uint32_t code = c.blockCodes[size_t(by) * blocksX + bx];
      int64_t at0 = int64_t(by) * 4 * w + int64_t(bx) * 4;
      uint8_t* dst = cur + at0;
      // One number range serves the block kinds in turn. With 10 vectors, 3 full and 2 four-colour
      // blocks, codes 0-9 copy from the previous picture, 10-12 are full, 13-14 four-colour, and
      // 15 upwards leave the block unchanged.
      if (code < v) {
        int32_t off = c.vectorOffsets[code];
        int64_t from = at0 + off;
        // The displaced block must lie inside the previous picture.
        if (off == INT32_MIN || from < 0 || from + 3 * w + 4 > total) from = at0;
        for (int r = 0; r < 4; ++r) std::memcpy(dst + r * w, prev + from + r * w, 4);
      } else if (code - v < tableBlocks) {
        const uint8_t* src = c.blockTable.data() + size_t(code - v) * 16;
        for (int r = 0; r < 4; ++r) std::memcpy(dst + r * w, src + r * 4, 4);
      } else {
        // A code beyond the block table keeps the block of the previous picture.
        for (int r = 0; r < 4; ++r) std::memcpy(dst + r * w, prev + at0 + r * w, 4);
      }
    }
  return true;
}

void VideoBuildColourTable(VideoCodec& c) {
  const VideoFormat& f = c.format;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t* rgb = c.palette + i * 3;
    // Drops the low bits each channel cannot hold: in 5-6-5, (255, 128, 0) becomes 31 << 11 | 32
    // << 5, or 0xFC00.
    uint32_t colour = (uint32_t(rgb[0]) >> (8 - f.redBits)) << f.redShift |
                      (uint32_t(rgb[1]) >> (8 - f.greenBits)) << f.greenShift |
                      (uint32_t(rgb[2]) >> (8 - f.blueBits)) << f.blueShift;
    // Holds the pixel twice, so a single 32-bit store writes both copies.
    if (f.doubled && f.colourBits <= 16) colour |= colour << 16;
    c.colourTable[i] = colour;
  }
}

uint32_t VideoBytesPerPixel(const VideoFormat& f) {
  uint32_t b = f.colourBits == 8 ? 1 : f.colourBits <= 16 ? 2 : 4;
  return f.doubled ? b * 2 : b;
}

void VideoOutputIndexed(const VideoCodec& c, const VideoTarget& t) {
  if (c.current.empty() || !t.pixels) return;
  const VideoFormat& f = c.format;
  uint32_t bpp = VideoBytesPerPixel(f);
  for (uint32_t y = 0; y < c.height; ++y) {
    const uint8_t* src = c.current.data() + size_t(y) * c.width;
    uint8_t* row = t.pixels + size_t(y) * t.pitch;
    // Must be tested before `bpp`: doubled palette mode also has 2 bytes per pixel but needs
    // indices, not colours.
    if (f.colourBits == 8) {
      if (!f.doubled) {
        std::memcpy(row, src, c.width);
      } else {
        for (uint32_t x = 0; x < c.width; ++x) row[2 * x] = row[2 * x + 1] = src[x];
      }
    } else if (bpp == 2) {
      // Reached for plain 16-bit pixels only; the 4-byte case below serves both doubled 16-bit and
      // plain 32-bit ones.
      for (uint32_t x = 0; x < c.width; ++x) PutLeU16(row + 2 * x, c.colourTable[src[x]]);
    } else if (bpp == 4) {
      for (uint32_t x = 0; x < c.width; ++x) PutLeU32(row + 4 * x, c.colourTable[src[x]]);
    } else {
      for (uint32_t x = 0; x < c.width; ++x) {
        PutLeU32(row + 8 * x, c.colourTable[src[x]]);
        PutLeU32(row + 8 * x + 4, c.colourTable[src[x]]);
      }
    }
  }
}

void VideoCodecRelease(VideoCodec& c) {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // With `current` empty, block frames are refused and VideoOutputIndexed draws nothing until the
  // next key frame.
  for (auto* v : {&c.current, &c.previous, &c.blockTable}) std::vector<uint8_t>().swap(*v);
  std::vector<int32_t>().swap(c.rowTable);
  std::vector<int32_t>().swap(c.vectorOffsets);
  std::vector<uint32_t>().swap(c.blockCodes);
}
