// Decodes arbitrary bytes as a JPEG image and checks the BMP that comes out.
#include "image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[] = {0xFF, 0xD8, 0xFF};
  return FuzzDecodeImage(kSignature, sizeof kSignature, data, size);
}
