// What the built-in link functions share: their state buffers, the ends of their ports, their
// control inputs and outputs, and the shared shut-down. Private to the library.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>

#include "qavlen/qavlen.h"

namespace qavlen {

// A port description of a function's table.
struct PortSpec {
  uint32_t type;
  uint32_t accepts;
  const char* name;
};

// Answers LNKCMD_NAME, LNKCMD_PORTCOUNT and LNKCMD_PORTS from a function's table; other
// commands give false.
bool LnkDescribe(uint16_t command, void* params, const char* displayName, const PortSpec* ports, uint32_t count,
                 QAVLEN_Result* rc);

// The state of object `object`, null before its initialisation.
template <typename T>
T* LnkStateOf(LnkNetworkBlock* block, uint32_t object) {
  if (!block || object >= block->objectCount) return nullptr;
  return static_cast<T*>(LnkSlots(block)[object].state);
}

// Allocates a zeroed state in the fixed heap, locked for the network's life. Stored in the
// object's slot only by LnkKeepState; LnkDropState undoes the allocation.
QAVLEN_Result LnkNewState(uint32_t bytes, uint32_t* handle, void** state);
void LnkDropState(uint32_t handle);
void LnkKeepState(LnkNetworkBlock* block, uint32_t object, uint32_t handle, void* state);
// The shared shut-down: unlocks and frees the state and clears the slot; `none` when there is none.
QAVLEN_Result LnkShutDownState(LnkNetworkBlock* block, uint32_t object, QAVLEN_Result none);
// The shut-down handler most built-ins share: 503 when the object holds no state.
inline QAVLEN_Result LnkFreeFunctionState(LnkNetworkBlock* block, uint32_t object) {
  return LnkShutDownState(block, object, QAVLEN_ERR_NET_NOT_INITIALISED);
}

// The common LNKCMD_INIT: 504 when the object already holds a state; otherwise a zeroed state
// of `bytes` that `resolve` fills, kept in the object's slot only when it answers 0.
QAVLEN_Result LnkInitState(LnkNetworkBlock* block, uint32_t object, uint32_t bytes,
                           const std::function<QAVLEN_Result(void* state)>& resolve);

// A copy of one object's record; false when the number is out of range.
bool LnkObjectAt(LnkNetworkBlock* block, uint32_t object, LnkObjectRecord* out);
// The far end of a port (nth 0): false when no net touches it.
bool LnkFarEnd(LnkNetworkBlock* block, uint32_t object, uint32_t port, uint32_t* farObject, uint32_t* farPort);
// Whether the far port of a function has any of `bits` in its type (or in its accepts).
bool LnkFarType(LnkNetworkBlock* block, uint32_t farObject, uint32_t farPort, uint32_t bits);
bool LnkFarAccepts(LnkNetworkBlock* block, uint32_t farObject, uint32_t farPort, uint32_t bits);
// The u32 at byte 8 of a constant value's resource buffer (loaded into the fixed heap for the
// read when absent).
QAVLEN_Result LnkReadConstant(const LnkObjectRecord& object, uint32_t* value);
// The resource buffer named by an object: its handle, loaded into `space` when absent.
QAVLEN_Result LnkResourceHandle(const LnkObjectRecord& object, uint16_t space, uint32_t* handle, bool* loaded);
// Resolves a port that must be joined (502) to a resource object (505).
QAVLEN_Result LnkResolveResource(LnkNetworkBlock* block, uint32_t object, uint32_t port, LnkObjectRecord* resource,
                                 uint32_t* farObject, uint32_t* farPort);
// Hands the bytes of the resource buffer named by an object to `read` while it is locked; a
// buffer loaded for the purpose is freed again afterwards.
QAVLEN_Result LnkReadResource(const LnkObjectRecord& object, uint16_t space,
                              const std::function<QAVLEN_Result(const uint8_t*, uint32_t)>& read);

// A control input.
struct LnkInput {
  uint32_t farObject = LNK_UNCONNECTED;
  uint32_t farPort = LNK_UNCONNECTED;
  uint32_t isFunction = 0;
  char name[64] = {};
  uint32_t value = 0;
};

enum class InputFrom : uint32_t { Function = 1, Named = 2, Constant = 4 };
constexpr uint32_t operator|(InputFrom a, InputFrom b) { return uint32_t(a) | uint32_t(b); }
// An input that may be a function, a named value or a constant.
constexpr uint32_t kLnkAnyInput = InputFrom::Function | InputFrom::Named | uint32_t(InputFrom::Constant);

// Resolves a control input port: `required` gives 502 without a net; `allowed` is a set of
// InputFrom bits; a function's far port must accept control inputs (bit 4), or, when
// `farTypeBits` is given, have one of those bits in its own type.
QAVLEN_Result LnkResolveInput(LnkNetworkBlock* block, uint32_t object, uint32_t port, bool required,
                              uint32_t allowed, LnkInput* in, uint32_t farTypeBits = 0);
// Resolves a port that must lead to a function whose far port accepts one of `farAccepts`
// (505 otherwise); unconnected ends stay LNK_UNCONNECTED.
QAVLEN_Result LnkResolveFunctionPort(LnkNetworkBlock* block, uint32_t object, uint32_t port, bool required,
                                     uint32_t farAccepts, uint32_t* farObject, uint32_t* farPort);
// Resolves a control output port: it must lead to a function whose far port accepts bit 2.
inline QAVLEN_Result LnkResolveOutput(LnkNetworkBlock* block, uint32_t object, uint32_t port, bool required,
                                      uint32_t* farObject, uint32_t* farPort) {
  return LnkResolveFunctionPort(block, object, port, required, LNKPORT_CONTROL_OUT, farObject, farPort);
}
// Reads a function-driven input from its far end at the chunk time `timeMs`.
QAVLEN_Result LnkReadInput(LnkNetworkBlock* block, LnkInput* in, uint32_t timeMs);
// Sets every input named exactly as the value (empty names never match).
void LnkSetNamed(LnkInput* inputs, uint32_t count, const LnkNamedValue* value);

inline bool LnkTrue(uint32_t value) { return value >= LNK_ONE; }

// A data request of a function's own, for its pulls upstream.
constexpr uint32_t kLnkPullBytes = 1024;
struct LnkPullRequest {
  LnkDataRequest request;
  uint8_t data[kLnkPullBytes];
};
// The silence byte of a sample format: 128 for 8-bit data, else 0.
inline uint8_t LnkSilenceByte(const WaveFormat& format) { return format.bitsPerSample == 8 ? 128 : 0; }

}  // namespace qavlen
