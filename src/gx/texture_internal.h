// Private helpers shared by the texture, font and capture modules.
#pragma once

#include <cstdint>
#include <cstring>

#include "gx/gx.h"
#include "platform/bytes.h"

namespace gxtex {

inline GXC& Ctx() { return *GXCurrentContext; }


// Channel value of an 8-bit component reduced by `loss` and placed at `shift`; an absent
// channel (shift or loss 31 or more) gives nothing.
inline uint32_t Place(uint32_t v8, int32_t loss, int32_t shift) {
  if (loss < 0 || loss > 8 || shift < 0 || shift > 31) return 0;
  return ((v8 & 0xFFu) >> loss) << shift;
}

}  // namespace gxtex
