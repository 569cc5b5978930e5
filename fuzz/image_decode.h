// Shared by the image fuzz targets: decodes arbitrary bytes behind a forced signature, so every
// input reaches one decoder, and checks the BMP that comes out.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image.h"

inline int FuzzDecodeImage(const uint8_t* signature, size_t signatureSize, const uint8_t* data, size_t size) {
  std::vector<uint8_t> input(signature, signature + signatureSize);
  if (size >= signatureSize && std::memcmp(data, signature, signatureSize) == 0) input.clear();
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
