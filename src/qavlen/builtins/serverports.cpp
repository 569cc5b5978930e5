// The ports and control inputs of the wavesample servers.
#include "qavlen/builtins/serverports.h"

#include "qavlen/builtins/wavedata.h"

namespace qavlen {

// Resolves the ports of a wavesample server and turns new values of its two control inputs into
// trigger actions. At initialisation the ports are resolved in order, and the first failure ends
// the work. Later values arrive by a function read, by name or by a direct write. Each path stores
// the new trigger value and hands back the old one, since LnkTriggerEdge needs both to see an
// edge.
QAVLEN_Result LnkResolveServerPorts(LnkNetworkBlock* block, uint32_t object, LnkServerPorts* p,
                                    LnkObjectRecord* resource, uint32_t* playing) {
  if (QAVLEN_Result rc = LnkResolveResource(block, object, 0, resource, &p->resourceObject, &p->resourcePort))
    return rc;
  if (QAVLEN_Result rc = LnkResolveValue(block, object, 1, LNK_ONE, &p->trigger)) return rc;
  *playing = p->trigger.farObject == LNK_UNCONNECTED;
  if (QAVLEN_Result rc = LnkResolveValue(block, object, 2, LNK_ONE, &p->mode)) return rc;
  return LnkResolvePlug(block, object, 3, &p->plugObject, &p->plugPort);
}

TriggerAct LnkTriggerEdge(uint32_t mode, uint32_t before, uint32_t after) {
  const uint32_t m = mode >> 16;
  const bool rising = !LnkTrue(before) && LnkTrue(after);
  const bool falling = LnkTrue(before) && !LnkTrue(after);
  if (m == 0) return LnkTrue(after) ? TriggerAct::Play : TriggerAct::Stop;
  if (m >= 3) return TriggerAct::None;
  if (rising) return TriggerAct::Restart;
  if (falling && m == 2) return TriggerAct::Stop;
  return TriggerAct::None;
}

QAVLEN_Result LnkReadServerInputs(LnkNetworkBlock* block, LnkServerPorts* p, uint32_t timeMs, bool* triggerRead,
                                  uint32_t* before) {
  *triggerRead = false;
  // Mode comes first so that an edge in the same chunk is judged in the new mode.
  if (p->mode.isFunction)
    if (QAVLEN_Result rc = LnkReadInput(block, &p->mode, timeMs)) return rc;
  if (!p->trigger.isFunction) return QAVLEN_OK;
  *before = p->trigger.value;
  if (QAVLEN_Result rc = LnkReadInput(block, &p->trigger, timeMs)) return rc;
  *triggerRead = true;
  return QAVLEN_OK;
}

bool LnkServerNamed(LnkServerPorts* p, const LnkNamedValue* v, uint32_t* before) {
  if (!v || !v->name[0]) return false;
  // One name may drive both inputs, so the trigger is still checked after a match here; a false
  // answer can therefore still mean a changed mode.
  if (p->mode.name[0] && std::strncmp(p->mode.name, v->name, 64) == 0) p->mode.value = v->value;
  if (!p->trigger.name[0] || std::strncmp(p->trigger.name, v->name, 64) != 0) return false;
  *before = p->trigger.value;
  p->trigger.value = v->value;
  return true;
}

QAVLEN_Result LnkServerWrite(LnkServerPorts* p, const LnkControlValue* v, bool* trigger, uint32_t* before) {
  *trigger = false;
  if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (v->port == 2) {
    p->mode.value = v->value;
    return QAVLEN_OK;
  }
  if (v->port != 1) return QAVLEN_ERR_NET_BAD_PORT;
  *before = p->trigger.value;
  p->trigger.value = v->value;
  *trigger = true;
  return QAVLEN_OK;
}

}  // namespace qavlen
