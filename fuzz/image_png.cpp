// Decodes arbitrary bytes as a PNG image and checks the BMP that comes out.
#include "image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return FuzzDecodeImage(kSignature, sizeof kSignature, data, size);
}
