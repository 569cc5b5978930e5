// The IFF layer's file access, shared by the audio readers and the library files. Private to
// the library.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

namespace qavlen {

constexpr uint32_t kDead = QAVLEN_FOURCC('D', 'E', 'A', 'D');

// Moves `bytes` bytes at ctx->position and advances it (105 short read, 107 bad seek).
QAVLEN_Result IffReadAt(IffContext* ctx, void* dest, uint32_t bytes);
// Writes `bytes` bytes at ctx->position and advances it (106, 109, 110 on failure).
QAVLEN_Result IffWriteAt(IffContext* ctx, const void* source, uint32_t bytes);
// The host path of a context's name ("" when the name is not a terminated string).
bool IffNameIsValid(const IffContext* ctx);
// A u32 in the context's byte order.
uint32_t IffOrder32(const IffContext* ctx, const uint8_t* p);
uint16_t IffOrder16(const IffContext* ctx, const uint8_t* p);

}  // namespace qavlen
