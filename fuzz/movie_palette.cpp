// Hands arbitrary frames to the palette codec: an option byte, a u32 size, a key frame of
// that size, then block frames of the rest, decoded one after the other (each 4-byte size
// first).
#include "movie_decode.h"
#include "platform/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  VideoCodec c = FuzzCodec(data[0]);
  size_t keySize = LeU32(data + 1);
  data += 5, size -= 5;
  if (keySize > size) return 0;
  FuzzPicture picture;
  if (!VideoReadKeyFrameHeader(c, data, keySize) || !picture.Make(c)) return 0;
  if (VideoDecodeKeyFrame(c, data, keySize)) VideoOutputIndexed(c, picture.target);
  data += keySize, size -= keySize;
  for (int frames = 0; frames < 8 && size > 0; ++frames) {
    size_t n = size >= 4 ? LeU32(data) : size;
    if (size >= 4) data += 4, size -= 4;
    if (n > size) n = size;
    if (VideoDecodeBlockFrame(c, data, n)) VideoOutputIndexed(c, picture.target);
    data += n, size -= n;
  }
  return 0;
}
