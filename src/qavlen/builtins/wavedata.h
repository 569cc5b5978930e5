// What the wavesample functions share: the pull request with its data area, silence in a
// format, the ends of their data ports and the trigger table of the servers. Private to the
// library.
#pragma once

#include <cstdint>

#include "qavlen/builtins/protocol.h"

namespace qavlen {

// The data area of the pulls that a function sends upstream.
constexpr uint32_t kLnkDataArea = 1024;

struct LnkPull {
  LnkDataRequest request;
  uint8_t data[kLnkDataArea];
};
static_assert(sizeof(LnkDataRequest) == 12, "the data area follows the request");

// Writes `bytes` bytes of silence (128 for 8-bit samples, 0 for 16-bit); false, writing
// nothing, for other sample sizes.
bool LnkSilence(const WaveFormat& format, uint8_t* at, uint32_t bytes);

// The far end of a wavesample data port: a function whose far port has `bits` in its type
// (byType) or in its accepts. `missing` is the answer when no net joins the port (0: optional,
// the ends are then LNK_UNCONNECTED); other kinds or ports answer 505.
QAVLEN_Result LnkResolveData(LnkNetworkBlock* block, uint32_t object, uint32_t port, QAVLEN_Result missing,
                             bool byType, uint32_t bits, uint32_t* farObject, uint32_t* farPort);

// What a trigger value does to a server in its mode (16.16): play, stop, restart or nothing.
enum class TriggerAct { None, Play, Stop, Restart };
TriggerAct LnkTriggerEdge(uint32_t mode, uint32_t before, uint32_t after);

// The three values of a command that reads or writes a u32 or a record; 101 without params.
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

namespace qavlen {

// A state as LnkNewState makes it, for a state that holds addresses: heap buffers are aligned
// to 4 bytes only, so the state starts at the first address aligned for it in its buffer.
QAVLEN_Result LnkNewAlignedState(uint32_t bytes, uint32_t* handle, void** state);

// The resource name pair of an object record ({a, b}).
NamePair LnkPairOf(const LnkObjectRecord& object);
// Whether the far end of an input is a constant value (its value was read at initialisation).
bool LnkInputIsConstant(LnkNetworkBlock* block, const LnkInput& input);

// A control input of a wavesample function: a function, a named value or a constant; unjoined
// it keeps `initial` (a constant sets its own value).
QAVLEN_Result LnkResolveValue(LnkNetworkBlock* block, uint32_t object, uint32_t port, uint32_t initial,
                              LnkInput* input);

}  // namespace qavlen
