// Hands arbitrary kind 3 frames (after an option byte) to the transform codec's intra decoder.
#include "movie_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  VideoCodec c = FuzzCodec(data[0]);
  FuzzPicture picture;
  if (!VideoReadTransformHeader(c, 3, data + 1, size - 1) || !picture.Make(c)) return 0;
  VideoDecodeIntraFrame(c, data + 1, size - 1, picture.target);
  return 0;
}
