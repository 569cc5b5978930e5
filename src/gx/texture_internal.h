// Private helpers shared by the texture, font and capture modules.
#pragma once

#include <cstdint>
#include <cstring>

#include "gx/gx.h"

namespace gxtex {

inline GXC& Ctx() { return *GXCurrentContext; }

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Channel value of an 8-bit component reduced by `loss` and placed at `shift`; an absent
// channel (shift or loss 31 or more) gives nothing.
inline uint32_t Place(uint32_t v8, int32_t loss, int32_t shift) {
  if (loss < 0 || loss > 8 || shift < 0 || shift > 31) return 0;
  return ((v8 & 0xFFu) >> loss) << shift;
}

}  // namespace gxtex
