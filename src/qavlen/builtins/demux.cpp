// The control demultiplexer CTRLDEMUX: routes one control value to one of eight outputs,
// picked by a selector, on every new time stamp or only on the rising edges of a sync input.
// An output that is not selected keeps the last value routed to it.
#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/protocol.h"

namespace qavlen {
namespace {

constexpr uint32_t kPlugs = 8;
constexpr uint32_t kFirstPlug = 3;

constexpr PortSpec kDemuxPorts[kFirstPlug + kPlugs] = {
    {5, 2, "Input Control Socket"},   {4, 2, "Selector Control Socket"}, {4, 2, "Sync Control Socket"},
    {2, 4, "Output Control Plug 1"}, {2, 4, "Output Control Plug 2"},   {2, 4, "Output Control Plug 3"},
    {2, 4, "Output Control Plug 4"}, {2, 4, "Output Control Plug 5"},   {2, 4, "Output Control Plug 6"},
    {2, 4, "Output Control Plug 7"}, {2, 4, "Output Control Plug 8"}};

enum DemuxInput { kIn, kSelector, kSync };

struct DemuxState {
  LnkInput inputs[3];  // input, selector, sync
  uint32_t plugObject[kPlugs], plugPort[kPlugs];
  uint32_t plugValue[kPlugs];
  uint32_t lastTime;
};

QAVLEN_Result Init(LnkNetworkBlock* block, uint32_t object, DemuxState* s) {
  QAVLEN_Result rc = QAVLEN_OK;
  for (uint32_t i = kIn; i <= kSync && !rc; ++i)
    rc = LnkResolveInput(block, object, i, i == kIn, kLnkAnyInput, &s->inputs[i]);
  for (uint32_t p = 0; p < kPlugs && !rc; ++p)
    rc = LnkResolveOutput(block, object, kFirstPlug + p, false, &s->plugObject[p], &s->plugPort[p]);
  return rc;
}

// The selected plug takes the input; a selector of 8.0 or more routes nothing.
void Route(DemuxState* s) {
  const uint32_t selected = s->inputs[kSelector].value >> 16;
  if (selected < kPlugs) s->plugValue[selected] = s->inputs[kIn].value;
}

// Reads the function-driven input and selector at `timeMs` into the state; on a failing read
// the state keeps what it had.
QAVLEN_Result ReadRouted(LnkNetworkBlock* block, DemuxState* s, uint32_t timeMs) {
  LnkInput in = s->inputs[kIn], selector = s->inputs[kSelector];
  if (QAVLEN_Result rc = LnkReadInput(block, &in, timeMs)) return rc;
  if (QAVLEN_Result rc = LnkReadInput(block, &selector, timeMs)) return rc;
  s->inputs[kIn].value = in.value;
  s->inputs[kSelector].value = selector.value;
  return QAVLEN_OK;
}

QAVLEN_Result Read(LnkNetworkBlock* block, DemuxState* s, LnkControlValue* v) {
  const uint32_t t = v->timeMs;
  if (t > s->lastTime) {
    // Held to one routing per time stamp from the start: a network that fed an output back to
    // the input or the sync read the demultiplexer again without end.
    s->lastTime = t;
    bool route = true;
    LnkInput& sync = s->inputs[kSync];
    if (sync.isFunction) {
      LnkInput now = sync;
      if (QAVLEN_Result rc = LnkReadInput(block, &now, t)) return rc;
      route = !LnkTrue(sync.value) && LnkTrue(now.value);
      sync.value = now.value;
    }
    if (route) {
      if (QAVLEN_Result rc = ReadRouted(block, s, t)) return rc;
      Route(s);
    }
  }
  v->value = s->plugValue[v->port - kFirstPlug];
  return QAVLEN_OK;
}

QAVLEN_Result SetNamed(LnkNetworkBlock* block, DemuxState* s, const LnkNamedValue* named) {
  if (!named || !named->name[0]) return QAVLEN_OK;
  LnkInput& sync = s->inputs[kSync];
  const bool rising = sync.name[0] && strncmp(sync.name, named->name, 64) == 0 && !LnkTrue(sync.value) &&
                      LnkTrue(named->value);
  LnkSetNamed(s->inputs, 3, named);
  if (!rising) return QAVLEN_OK;
  if (QAVLEN_Result rc = ReadRouted(block, s, 0)) return rc;
  Route(s);
  return QAVLEN_OK;
}

}  // namespace

QAVLEN_Result LnkCtrlDemux(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Control Demultiplexer", kDemuxPorts, kFirstPlug + kPlugs, &rc)) return rc;
  auto* s = LnkStateOf<DemuxState>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      return LnkInitState(block, object, sizeof(DemuxState),
                          [&](void* at) { return Init(block, object, static_cast<DemuxState*>(at)); });
    case LNKCMD_SHUTDOWN:
      return LnkFreeFunctionState(block, object);
    case LNKCMD_TICK:
    case LNKCMD_SETLOOPMODE:
      return QAVLEN_OK;
    case LNKCMD_SETNAMED:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      return SetNamed(block, s, static_cast<const LnkNamedValue*>(params));
    case LNKCMD_READ: {
      auto* v = static_cast<LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (v->port < kFirstPlug || v->port >= kFirstPlug + kPlugs) return QAVLEN_ERR_NET_BAD_PORT;
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      return Read(block, s, v);
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

}  // namespace qavlen
