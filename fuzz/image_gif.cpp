// Decodes arbitrary bytes as a GIF image and checks the BMP that comes out.
#include "image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[] = {'G', 'I', 'F', '8', '9', 'a'};
  return FuzzDecodeImage(kSignature, sizeof kSignature, data, size);
}
