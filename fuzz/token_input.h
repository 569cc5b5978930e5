// For the fuzz targets of the world's text files: a token file over a copy of the input in the
// file-image pool, as a file opened from the game's folder would be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/mem.h"
#include "app/token.h"

namespace fuzztoken {

// Opens `f` over the input; TokenFileDestroy gives the copy back.
inline void Open(TokenFile* f, const uint8_t* data, size_t size) {
  if (!PoolFILM) PoolFILM = PoolCreate(0);
  TokenFileInit(f, 0);
  void* image = PoolAlloc(PoolFILM, size + 1, 0);
  if (size) std::memcpy(image, data, size);
  TokenFileAdoptImage(f, image, static_cast<uint32_t>(size));
}

}  // namespace fuzztoken
