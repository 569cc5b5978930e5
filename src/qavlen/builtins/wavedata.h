// What the wavesample functions add to the shared protocol pieces: silence in a format, data
// plugs, control values of servers and multiplexers, and the get and set commands of records.
// Private to the library.
#pragma once

#include <cstdint>

#include "qavlen/builtins/protocol.h"

namespace qavlen {

// Writes `bytes` bytes of silence; false, writing nothing, for sample sizes other than 8 and 16.
bool LnkSilence(const WaveFormat& format, uint8_t* at, uint32_t bytes);

// A wavesample data plug: joined to a function whose far port accepts data (505 otherwise);
// the net search's 409 when it is not joined.
QAVLEN_Result LnkResolvePlug(LnkNetworkBlock* block, uint32_t object, uint32_t port, uint32_t* farObject,
                             uint32_t* farPort);

// The resource name pair of an object record ({a, b}).
NamePair LnkPairOf(const LnkObjectRecord& object);

// A control input of a wavesample function: a function, a named value or a constant; unjoined
// (or not a constant) it starts at `initial`.
QAVLEN_Result LnkResolveValue(LnkNetworkBlock* block, uint32_t object, uint32_t port, uint32_t initial,
                              LnkInput* input);

// The commands that read or write a u32 or a record; 101 without params.
template <typename T>
QAVLEN_Result LnkGet(void* params, const T& value) {
  if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
  std::memcpy(params, &value, sizeof value);
  return QAVLEN_OK;
}
template <typename T>
QAVLEN_Result LnkSet(const void* params, T* value) {
  if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
  std::memcpy(value, params, sizeof *value);
  return QAVLEN_OK;
}

}  // namespace qavlen
