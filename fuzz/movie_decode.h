// Shared by the movie decoder fuzz targets: a 16-bit target sized for the frame the codec
// has read, held small so the fuzzer spends its time in the decoders.
#pragma once

#include <vector>

#include "movie/codec.h"

struct FuzzPicture {
  std::vector<uint8_t> pixels;
  VideoTarget target;
  // False when the frame is too large to be worth decoding here.
  bool Make(const VideoCodec& codec) {
    uint32_t w = (codec.width + 15) & ~15u, h = (codec.height + 15) & ~15u;
    if (!w || !h || uint64_t(w) * h > 256 * 256) return false;
    uint32_t bpp = VideoBytesPerPixel(codec.format);
    pixels.assign(size_t(w) * h * bpp, 0);
    target = VideoTarget{pixels.data(), int32_t(w * bpp), w, h};
    return true;
  }
};

inline VideoCodec FuzzCodec(uint8_t options) {
  VideoCodec c;
  c.format.colourBits = (options & 1) ? 32 : 16;
  if (options & 1) c.format.redBits = c.format.greenBits = c.format.blueBits = 8, c.format.redShift = 16,
                   c.format.greenShift = 8, c.format.blueShift = 0;
  c.format.doubled = options & 2;
  VideoBuildCodecTables(c);
  return c;
}
