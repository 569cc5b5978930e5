// The ports and control inputs that the two wavesample servers share: the resource socket,
// the trigger and mode inputs and the data plug. Private to the library.
#pragma once

#include <cstdint>

#include "qavlen/builtins/protocol.h"

namespace qavlen {

struct LnkServerPorts {
  uint32_t resourceObject, resourcePort;
  LnkInput trigger, mode;  // 16.16; both start at 1.0 (a constant sets its own value)
  uint32_t plugObject, plugPort;
};

// What a trigger value does to a server in its mode (16.16): play, stop, restart or nothing.
enum class TriggerAct { None, Play, Stop, Restart };
TriggerAct LnkTriggerEdge(uint32_t mode, uint32_t before, uint32_t after);

// Resolves ports 0 to 3: the resource (required, 502; a resource object, 505) comes back in
// `resource`; `playing` is 1 when no trigger is joined; the plug answers 409 when unjoined.
QAVLEN_Result LnkResolveServerPorts(LnkNetworkBlock* block, uint32_t object, LnkServerPorts* ports,
                                    LnkObjectRecord* resource, uint32_t* playing);
// Reads the inputs that functions drive, mode first; `triggerRead` tells whether the trigger
// was read, `before` its value before the read.
QAVLEN_Result LnkReadServerInputs(LnkNetworkBlock* block, LnkServerPorts* ports, uint32_t timeMs, bool* triggerRead,
                                  uint32_t* before);
// A named value or a write (port 1 trigger, port 2 mode): sets the value; true when it is the
// trigger's, with its value before in `before`. A write to another port answers 506.
bool LnkServerNamed(LnkServerPorts* ports, const LnkNamedValue* value, uint32_t* before);
QAVLEN_Result LnkServerWrite(LnkServerPorts* ports, const LnkControlValue* value, bool* trigger, uint32_t* before);

// LNKCMD_SETNAMED and LNKCMD_WRITE of a server: a new trigger value goes to
// onTrigger(before, after), whose answer is the command's.
template <typename OnTrigger>
QAVLEN_Result LnkServerInput(LnkServerPorts* ports, uint16_t command, const void* params, OnTrigger onTrigger) {
  uint32_t before = 0;
  if (command == LNKCMD_SETNAMED) {
    const auto* v = static_cast<const LnkNamedValue*>(params);
    return LnkServerNamed(ports, v, &before) ? onTrigger(before, v->value) : QAVLEN_OK;
  }
  const auto* v = static_cast<const LnkControlValue*>(params);
  bool trigger = false;
  if (QAVLEN_Result rc = LnkServerWrite(ports, v, &trigger, &before)) return rc;
  return trigger ? onTrigger(before, v->value) : QAVLEN_OK;
}

}  // namespace qavlen
