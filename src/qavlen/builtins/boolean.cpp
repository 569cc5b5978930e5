// The boolean functions AND, OR and NOT and the control distributor DIST16: control values
// only, a value of at least 1.0 being true.
#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/protocol.h"

namespace qavlen {
namespace {

// Each function is driven through a single entry that takes a command: LnkDescribe gets the first
// chance to answer, INIT resolves the object's connections into its state, and READ and WRITE then
// work on that state, failing with a not-initialised error when there is none. The gates work out
// their result afresh at each READ from the current input values. The distributor depends on
// history: READ and WRITE both feed DistTake, which compares the new input with the last one and
// moves the lit plug on a rising edge.
constexpr PortSpec kGatePorts[9] = {
    {4, 2, "Control Input #1"}, {4, 2, "Control Input #2"}, {4, 2, "Control Input #3"},
    {4, 2, "Control Input #4"}, {4, 2, "Control Input #5"}, {4, 2, "Control Input #6"},
    {4, 2, "Control Input #7"}, {4, 2, "Control Input #8"}, {2, 4, "Control Output"}};
// The output is port 1 here but port 8 for AND and OR; in both tables it follows the last input,
// which GateInit relies on.
constexpr PortSpec kNotPorts[2] = {{4, 2, "Control Input"}, {2, 4, "Control Output"}};
constexpr PortSpec kDistPorts[17] = {
    {5, 2, "Control Input Socket"},    {2, 4, "Control Output Plug 1"},  {2, 4, "Control Output Plug 2"},
    {2, 4, "Control Output Plug 3"},   {2, 4, "Control Output Plug 4"},  {2, 4, "Control Output Plug 5"},
    {2, 4, "Control Output Plug 6"},   {2, 4, "Control Output Plug 7"},  {2, 4, "Control Output Plug 8"},
    {2, 4, "Control Output Plug 9"},   {2, 4, "Control Output Plug 10"}, {2, 4, "Control Output Plug 11"},
    {2, 4, "Control Output Plug 12"},  {2, 4, "Control Output Plug 13"}, {2, 4, "Control Output Plug 14"},
    {2, 4, "Control Output Plug 15"},  {2, 4, "Control Output Plug 16"}};

// AND, OR and NOT: NOT uses the first input only.
struct GateState {
  // For NOT only entry 0 is resolved, so code that walks all eight must stay on the AND and OR
  // paths.
  LnkInput inputs[8];
  uint32_t outObject, outPort, output;
};

enum class Gate { And, Or, Not };

QAVLEN_Result GateInit(Gate g, LnkNetworkBlock* block, uint32_t object, GateState* s) {
  const uint32_t inputs = g == Gate::Not ? 1 : 8;
  QAVLEN_Result rc = QAVLEN_OK;
  for (uint32_t i = 0; i < inputs && !rc; ++i)
    rc = LnkResolveInput(block, object, i, g == Gate::Not, kLnkAnyInput, &s->inputs[i]);
  // The input count doubles as the output's port number: 1 for NOT, 8 for AND and OR.
  if (!rc) rc = LnkResolveOutput(block, object, inputs, true, &s->outObject, &s->outPort);
  return rc;
}

QAVLEN_Result GateRead(Gate g, GateState* s, LnkNetworkBlock* block, LnkControlValue* v) {
  const uint32_t inputs = g == Gate::Not ? 1 : 8;
  // All inputs are refreshed for the caller's time before any is judged; the first failure ends
  // the read and leaves the previous output in place.
  for (uint32_t i = 0; i < inputs; ++i)
    if (QAVLEN_Result rc = LnkReadInput(block, &s->inputs[i], v->timeMs)) return rc;
  uint32_t out = 0;
  switch (g) {
    case Gate::And:
      // Starts true and is pulled down by any connected false input. Unconnected inputs are passed
      // over, so an AND with nothing connected answers LNK_ONE, while an OR with nothing connected
      // answers 0.
      out = LNK_ONE;
      for (const LnkInput& in : s->inputs)
        if (in.farObject != LNK_UNCONNECTED && !LnkTrue(in.value)) out = 0;
      break;
    case Gate::Or:
      for (const LnkInput& in : s->inputs)
        if (in.farObject != LNK_UNCONNECTED && LnkTrue(in.value)) out = LNK_ONE;
      break;
    case Gate::Not:
      out = LnkTrue(s->inputs[0].value) ? 0 : LNK_ONE;
      break;
  }
  s->output = out;
  v->value = out;
  return QAVLEN_OK;
}

QAVLEN_Result GateEntry(Gate g, uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (g == Gate::Not ? LnkDescribe(command, params, "Boolean NOT", kNotPorts, 2, &rc)
                     : LnkDescribe(command, params, g == Gate::And ? "Boolean AND" : "Boolean OR", kGatePorts, 9, &rc))
    return rc;
  auto* s = LnkStateOf<GateState>(block, object);
  const uint32_t inputs = g == Gate::Not ? 1 : 8;
  switch (command) {
    case LNKCMD_INIT:
      // Held to one state per object (in the common initialisation): a second one lost the first.
      return LnkInitState(block, object, sizeof(GateState),
                          [&](void* at) { return GateInit(g, block, object, static_cast<GateState*>(at)); });
    case LNKCMD_SHUTDOWN:
      return LnkFreeFunctionState(block, object);
    case LNKCMD_TICK:
      // Nothing to advance: the result is worked out on READ.
      return QAVLEN_OK;
    case LNKCMD_SETNAMED:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      LnkSetNamed(s->inputs, inputs, static_cast<const LnkNamedValue*>(params));
      return QAVLEN_OK;
    case LNKCMD_READ:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return GateRead(g, s, block, static_cast<LnkControlValue*>(params));
    case LNKCMD_WRITE: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      auto* v = static_cast<LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      // Only input ports can be written. For AND and OR port 7 is the last one accepted, and for
      // NOT only port 0 is.
      if (v->port >= inputs) return QAVLEN_ERR_NET_BAD_PORT;
      s->inputs[v->port].value = v->value;
      return QAVLEN_OK;
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

struct DistState {
  LnkInput input;
  // Indexed from 0, so index p belongs to port p + 1. LNK_UNCONNECTED in plugObject makes DistTake
  // pass the plug over.
  uint32_t plugObject[16], plugPort[16], plugValue[16];
  // Time of the latest READ that refreshed the input; further reads at that time reuse its result.
  uint32_t lastReadMs;
  // Index of the plug reached last; the next search begins one after it.
  uint32_t current;
};

// Takes a new input value; a rising edge lights the next connected plug.
void DistTake(DistState* s, uint32_t value) {
  // Must be worked out before the stored value is replaced. Inputs of 0, 1.0, 1.0, 0, 1.0 give two
  // rising edges; a held or falling input leaves the lit plug as it is.
  const bool rising = LnkTrue(value) && !LnkTrue(s->input.value);
  s->input.value = value;
  if (!rising) return;
  // Held to one round of the plugs: with none connected the search went on for ever.
  for (uint32_t step = 0; step < 16; ++step) {
    // Wraps from index 15 to 0. With current at 2 and only indexes 2 and 5 connected, one edge
    // lights 5, and the next passes 6 to 15, 0 and 1 to light 2 again.
    s->current = (s->current + 1) % 16;
    if (s->plugObject[s->current] == LNK_UNCONNECTED) continue;
    // Cleared only once a connected plug is found, so that one plug at a time is lit.
    for (uint32_t& v : s->plugValue) v = 0;
    s->plugValue[s->current] = LNK_ONE;
    return;
  }
}

QAVLEN_Result DistInit(LnkNetworkBlock* block, uint32_t object, DistState* s) {
  QAVLEN_Result rc = QAVLEN_OK;
  uint32_t fo = 0, fp = 0;
  LnkObjectRecord far{};
  if (!LnkFarEnd(block, object, 0, &fo, &fp)) {
    rc = QAVLEN_ERR_NET_REQUIRED_PORT;
  } else if (!LnkObjectAt(block, fo, &far)) {
    rc = QAVLEN_ERR_NET_INCOMPATIBLE;
  } else if (far.kind == LNKOBJ_FUNCTION) {
    if (!LnkFarType(block, fo, fp, LNKPORT_CONTROL_OUT)) rc = QAVLEN_ERR_NET_INCOMPATIBLE;
    s->input.isFunction = 1;
  } else if (far.kind == LNKOBJ_NAMEDVALUE) {
    std::memcpy(s->input.name, far.a, 63);
  } else {
    rc = QAVLEN_ERR_NET_INCOMPATIBLE;
  }
  // Stored before the loop below, which reuses fo and fp for the plugs.
  s->input.farObject = fo;
  s->input.farPort = fp;
  for (uint32_t p = 0; p < 16 && !rc; ++p) {
    // Marked unconnected first, because a plug without a far end is allowed and skips the rest of
    // the pass.
    s->plugObject[p] = s->plugPort[p] = LNK_UNCONNECTED;
    if (!LnkFarEnd(block, object, p + 1, &fo, &fp)) continue;
    if (!LnkObjectAt(block, fo, &far) || far.kind != LNKOBJ_FUNCTION) rc = QAVLEN_ERR_NET_INCOMPATIBLE;
    else if (!LnkFarType(block, fo, fp, LNKPORT_CONTROL_IN)) rc = QAVLEN_ERR_NET_BAD_PORT;
    s->plugObject[p] = fo;
    s->plugPort[p] = fp;
  }
  return rc;
}

}  // namespace

QAVLEN_Result LnkAnd(uint16_t c, void* p, LnkNetworkBlock* b, uint32_t o) { return GateEntry(Gate::And, c, p, b, o); }
QAVLEN_Result LnkOr(uint16_t c, void* p, LnkNetworkBlock* b, uint32_t o) { return GateEntry(Gate::Or, c, p, b, o); }
QAVLEN_Result LnkNot(uint16_t c, void* p, LnkNetworkBlock* b, uint32_t o) { return GateEntry(Gate::Not, c, p, b, o); }

QAVLEN_Result LnkDist16(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Control Distributor", kDistPorts, 17, &rc)) return rc;
  auto* s = LnkStateOf<DistState>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      return LnkInitState(block, object, sizeof(DistState),
                          [&](void* at) { return DistInit(block, object, static_cast<DistState*>(at)); });
    case LNKCMD_SHUTDOWN:
      return LnkShutDownState(block, object, QAVLEN_OK);
    case LNKCMD_TICK:
    case LNKCMD_SETNAMED:
    case LNKCMD_SETLOOPMODE:
    case LNKCMD_SETLOOPING:
      return QAVLEN_OK;
    case LNKCMD_READ: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      auto* v = static_cast<LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      // The input is pulled once for each later time, so plugs read at the same time see the same
      // edge: after plug 1 is read at 40 ms, reading plug 2 at 40 ms only looks up its value.
      if (v->timeMs > s->lastReadMs) {
        s->lastReadMs = v->timeMs;
        if (s->input.isFunction) {
          // Read into a copy, so that s->input keeps the old value DistTake needs to recognise an
          // edge.
          LnkInput probe = s->input;
          if (QAVLEN_Result r = LnkReadInput(block, &probe, v->timeMs)) return r;
          DistTake(s, probe.value);
        }
      }
      if (v->port < 1 || v->port > 16) return QAVLEN_ERR_NET_BAD_PORT;
      // Port 0 is the input, so port 3 reads plugValue[2].
      v->value = s->plugValue[v->port - 1];
      return QAVLEN_OK;
    }
    case LNKCMD_WRITE: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      auto* v = static_cast<LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      // Written values pass through the same edge test as pulled ones: writing 1.0 twice in a row
      // moves the plug at most once.
      DistTake(s, v->value);
      return QAVLEN_OK;
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

}  // namespace qavlen
