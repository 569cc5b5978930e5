// Decodes arbitrary bytes as a JPEG image (the signature is forced, so every input reaches
// that decoder) and checks the BMP that comes out.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[] = {0xFF, 0xD8, 0xFF};
  std::vector<uint8_t> input(kSignature, kSignature + sizeof kSignature);
  if (size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0) input.clear();
  input.insert(input.end(), data, data + size);
  std::vector<uint8_t> bmp;
  std::string error;
  if (ImageDecodeToBmp(input.data(), input.size(), bmp, &error)) {
    if (bmp.size() < kBmpFileHeaderSize + kBmpInfoHeaderSize || bmp[0] != 'B' || bmp[1] != 'M') std::abort();
    uint32_t fileSize = bmp[2] | bmp[3] << 8 | bmp[4] << 16 | uint32_t{bmp[5]} << 24;
    if (fileSize != bmp.size()) std::abort();
  } else if (error.empty() || !bmp.empty()) {
    std::abort();
  }
  return 0;
}
