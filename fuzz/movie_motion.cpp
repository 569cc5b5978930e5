// Hands arbitrary kind 4 frames (after an option byte) to the transform codec's decoder, with
// a previous picture for its copied macroblocks.
#include "movie_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  VideoCodec c = FuzzCodec(data[0]);
  FuzzPicture picture, previous;
  if (!VideoReadTransformHeader(c, 4, data + 1, size - 1) || !picture.Make(c) || !previous.Make(c)) return 0;
  VideoDecodeMotionFrame(c, data + 1, size - 1, picture.target, previous.target);
  return 0;
}
