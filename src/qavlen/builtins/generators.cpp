// The control generators OSC (a square pulse at a controlled rate, with a gate and a random
// jitter of its interval) and RANDOM (a random value within controlled bounds). Each computes
// its output at most once per time stamp.
#include "qavlen/frame/frame.h"
#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/protocol.h"

namespace qavlen {
namespace {

constexpr PortSpec kOscPorts[4] = {{4, 2, "Rate Control Socket"},
                                   {4, 2, "On/Off Gate Socket"},
                                   {4, 2, "Random Control Socket"},
                                   {3, 4, "Pulse Control Plug"}};
constexpr PortSpec kRandomPorts[3] = {
    {4, 2, "Lower Bounds Control Input"}, {4, 2, "Upper Bounds Control Input"}, {2, 4, "Control Output"}};

// ---- the pulse oscillator ----

enum OscInput { kRate, kGate, kJitter };

struct OscState {
  LnkInput inputs[3];  // rate, gate, random
  uint32_t output;     // 0 or 1.0
  uint32_t lastTime;
  uint64_t nextToggle;  // stream time in milliseconds, 48.16
};

QAVLEN_Result OscInit(LnkNetworkBlock* block, uint32_t object, OscState* s) {
  static constexpr uint32_t kDefaults[3] = {LNK_ONE, LNK_ONE, 0};
  QAVLEN_Result rc = QAVLEN_OK;
  for (uint32_t i = 0; i < 3 && !rc; ++i) {
    rc = LnkResolveInput(block, object, i, false, kLnkAnyInput, &s->inputs[i], LNKPORT_CONTROL_OUT);
    // Unjoined and named inputs hold their defaults until they are set.
    if (!rc && s->inputs[i].farObject == LNK_UNCONNECTED) s->inputs[i].value = kDefaults[i];
    if (!rc && s->inputs[i].name[0]) s->inputs[i].value = kDefaults[i];
  }
  return rc;
}

// A new gate value: a rising edge starts the pulse at `timeMs`.
void OscGate(OscState* s, uint32_t value, uint32_t timeMs) {
  if (!LnkTrue(s->inputs[kGate].value) && LnkTrue(value)) s->nextToggle = uint64_t{timeMs} << 16;
  s->inputs[kGate].value = value;
}

QAVLEN_Result OscRead(LnkNetworkBlock* block, OscState* s, LnkControlValue* v) {
  const uint32_t t = v->timeMs;
  if (t == s->lastTime) {
    v->value = s->output;
    return QAVLEN_OK;
  }
  // The time stamp is taken first, so a network that reads back into the oscillator ends
  // here; a failing read keeps the values read before it.
  s->lastTime = t;
  LnkInput gate = s->inputs[kGate];
  if (QAVLEN_Result rc = LnkReadInput(block, &gate, t)) return rc;
  if (gate.isFunction) OscGate(s, gate.value, t);
  if (QAVLEN_Result rc = LnkReadInput(block, &s->inputs[kRate], t)) return rc;
  if (QAVLEN_Result rc = LnkReadInput(block, &s->inputs[kJitter], t)) return rc;
  const uint32_t rate = s->inputs[kRate].value;
  if (!LnkTrue(s->inputs[kGate].value) || !LnkTrue(rate)) {
    s->output = 0;
    v->value = 0;
    return QAVLEN_OK;
  }
  if (t < (s->nextToggle >> 16)) {
    v->value = s->output;
    return QAVLEN_OK;
  }
  s->output = LnkTrue(s->output) ? 0 : LNK_ONE;
  uint64_t interval = 65536000u / (rate >> 16);
  const uint32_t jitter = s->inputs[kJitter].value >> 16;
  if (jitter >= 1) {
    uint32_t r = 0;
    do r = static_cast<uint32_t>(LibRandom()) & 127;
    while (r > jitter);
    const uint64_t d = r * interval / 100;
    // Held at 0: a jitter above 100 percent turned the interval negative.
    interval = (r & 1) ? interval + d : (d < interval ? interval - d : 0);
  }
  s->nextToggle += interval;
  v->value = s->output;
  return QAVLEN_OK;
}

// ---- the random generator ----

struct RandomState {
  LnkInput lower, upper;
  uint32_t plugObject, plugPort;
  uint32_t output;
  uint32_t lastTime;
};

// Draws that may be taken before a value falls within narrow bounds.
constexpr int kMaxDraws = 4096;

uint32_t Draw(uint32_t lower, uint32_t upper) {
  // Held to lower: with lower above upper no value could be drawn and the search never ended,
  // and bounds too narrow for the halving to land in give up after a bounded search.
  if (lower > upper) return lower;
  for (int i = 0; i < kMaxDraws; ++i) {
    uint32_t v = (static_cast<uint32_t>(LibRandom()) << 16) + static_cast<uint32_t>(LibRandom());
    while (v > upper) v >>= 1;
    if (v >= lower) return v;
  }
  return lower;
}

QAVLEN_Result RandomInit(LnkNetworkBlock* block, uint32_t object, RandomState* s) {
  QAVLEN_Result rc = LnkResolveInput(block, object, 0, false, kLnkAnyInput, &s->lower);
  if (!rc) rc = LnkResolveInput(block, object, 1, false, kLnkAnyInput, &s->upper);
  if (!rc && s->upper.farObject == LNK_UNCONNECTED) s->upper.value = 0x7FFFFFFF;
  if (!rc) rc = LnkResolveOutput(block, object, 2, true, &s->plugObject, &s->plugPort);
  return rc;
}

QAVLEN_Result RandomRead(LnkNetworkBlock* block, RandomState* s, LnkControlValue* v) {
  if (v->timeMs > s->lastTime) {
    s->lastTime = v->timeMs;
    if (QAVLEN_Result rc = LnkReadInput(block, &s->lower, v->timeMs)) return rc;
    if (QAVLEN_Result rc = LnkReadInput(block, &s->upper, v->timeMs)) return rc;
    s->output = Draw(s->lower.value, s->upper.value);
  }
  v->value = s->output;
  return QAVLEN_OK;
}

}  // namespace

QAVLEN_Result LnkOsc(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Pulse Oscillator", kOscPorts, 4, &rc)) return rc;
  auto* s = LnkStateOf<OscState>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      return LnkInitState(block, object, sizeof(OscState),
                          [&](void* at) { return OscInit(block, object, static_cast<OscState*>(at)); });
    case LNKCMD_SHUTDOWN:
      return LnkShutDownState(block, object, QAVLEN_OK);
    case LNKCMD_TICK:
    case LNKCMD_SETLOOPMODE:
    case LNKCMD_SETLOOPING:
      return QAVLEN_OK;
    case LNKCMD_SETNAMED: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      const auto* named = static_cast<const LnkNamedValue*>(params);
      if (!named || !named->name[0]) return QAVLEN_OK;
      const LnkInput& gate = s->inputs[kGate];
      if (gate.name[0] && strncmp(gate.name, named->name, 64) == 0) OscGate(s, named->value, s->lastTime);
      LnkSetNamed(s->inputs, 3, named);
      return QAVLEN_OK;
    }
    case LNKCMD_READ:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return OscRead(block, s, static_cast<LnkControlValue*>(params));
    case LNKCMD_WRITE: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      auto* v = static_cast<LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (v->port > kJitter) return QAVLEN_ERR_NET_BAD_PORT;
      s->inputs[v->port].value = v->value;
      return QAVLEN_OK;
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

QAVLEN_Result LnkRandom(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Random Control Generator", kRandomPorts, 3, &rc)) return rc;
  auto* s = LnkStateOf<RandomState>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      // Held to one state per object (in the common initialisation): a second one lost the first.
      return LnkInitState(block, object, sizeof(RandomState),
                          [&](void* at) { return RandomInit(block, object, static_cast<RandomState*>(at)); });
    case LNKCMD_SHUTDOWN:
      return LnkFreeFunctionState(block, object);
    case LNKCMD_TICK:
      return QAVLEN_OK;
    case LNKCMD_SETNAMED:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      LnkSetNamed(&s->lower, 1, static_cast<const LnkNamedValue*>(params));
      LnkSetNamed(&s->upper, 1, static_cast<const LnkNamedValue*>(params));
      return QAVLEN_OK;
    case LNKCMD_READ:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return RandomRead(block, s, static_cast<LnkControlValue*>(params));
    case LNKCMD_WRITE: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      auto* v = static_cast<LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (v->port > 1) return QAVLEN_ERR_NET_BAD_PORT;
      (v->port == 0 ? s->lower : s->upper).value = v->value;
      return QAVLEN_OK;
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

}  // namespace qavlen
