// The control envelope generator CTRLENV: maps its input through a piecewise-linear envelope
// read from a resource, with an optional random deviation of the input or of the output and
// an optional glide of the output towards each new value.
#include <algorithm>

#include "qavlen/frame/frame.h"
#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/protocol.h"
#include "qavlen/builtins/resources.h"

namespace qavlen {
namespace {

constexpr PortSpec kEnvPorts[6] = {{5, 2, "Control Input Socket"},           {1025, 512, "Envelope Resource Socket"},
                                   {4, 2, "Random Control Input Socket"},    {4, 2, "Mode Control Input Socket"},
                                   {4, 2, "Smoothing Control Input Socket"}, {3, 4, "Control Output Plug"}};

enum EnvInput { kIn, kRandom, kMode, kSmoothing };

struct EnvState {
  LnkInput inputs[4];  // input, random, mode, smoothing
  uint32_t envelopeObject, envelopePort;
  uint32_t target;
  uint32_t output;
  uint32_t lastTime;
  LnkEnvelope envelope;
};

QAVLEN_Result ResolveEnvelope(LnkNetworkBlock* block, uint32_t object, EnvState* s) {
  LnkObjectRecord far{};
  if (QAVLEN_Result rc = LnkResolveResource(block, object, 1, &far, &s->envelopeObject, &s->envelopePort)) return rc;
  return LnkReadResource(far, QAVLEN_MEM_VARIABLE, [s](const uint8_t* data, uint32_t size) {
    return LnkParseEnvelope(data, size, &s->envelope);
  });
}

// Every net on the output plug must lead to a function that takes control values.
QAVLEN_Result CheckOutputs(LnkNetworkBlock* block, uint32_t object) {
  uint32_t fo = 0, fp = 0;
  for (uint32_t nth = 0; QAVLEN_FindLNKNet(block, nth, object, 5, &fo, &fp) == QAVLEN_OK; ++nth) {
    LnkObjectRecord far{};
    if (!LnkObjectAt(block, fo, &far) || far.kind != LNKOBJ_FUNCTION) return QAVLEN_ERR_NET_INCOMPATIBLE;
    if (!LnkFarAccepts(block, fo, fp, LNKPORT_CONTROL_OUT)) return QAVLEN_ERR_NET_INCOMPATIBLE;
  }
  return QAVLEN_OK;
}

QAVLEN_Result Init(LnkNetworkBlock* block, uint32_t object, EnvState* s) {
  s->lastTime = 0xFFFFFFFF;
  QAVLEN_Result rc = LnkResolveInput(block, object, 0, true, kLnkAnyInput, &s->inputs[kIn], LNKPORT_CONTROL_OUT);
  if (!rc) rc = ResolveEnvelope(block, object, s);
  for (uint32_t i = kRandom; i <= kSmoothing && !rc; ++i)
    rc = LnkResolveInput(block, object, i + 1, false, kLnkAnyInput, &s->inputs[i], LNKPORT_CONTROL_OUT);
  if (!rc) rc = CheckOutputs(block, object);
  if (rc) return rc;
  LnkObjectRecord far{};
  const bool constant = LnkObjectAt(block, s->inputs[kIn].farObject, &far) && far.kind == LNKOBJ_CONSTVALUE;
  if (!constant) s->inputs[kIn].value = 0;
  s->output = s->target = 0;
  return QAVLEN_OK;
}

// r drawn from the runtime generator until it lies below R (a percentage, at most 127).
uint64_t DrawPercent(uint32_t R) {
  uint32_t r = 0;
  do r = static_cast<uint32_t>(LibRandom()) & 127;
  while (r >= R);
  return r;
}

// Moves v up or down by d; down stops at 0 and, held to the top, up stops at the largest value
// (it wrapped round to a small one).
uint32_t Deviate(uint32_t v, uint64_t d, bool up) {
  if (up) return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{v} + d, 0xFFFFFFFFu));
  return d < v ? static_cast<uint32_t>(v - d) : 0;
}

uint32_t Lookup(const LnkEnvelope& e, uint32_t v) {
  const LnkEnvelopePoint* p = e.points;
  if (v <= p[0].input) return p[0].output;
  for (uint32_t i = 0; i + 1 < e.pointCount; ++i) {
    if (p[i].input <= v && v < p[i + 1].input) {
      const uint64_t pc = uint64_t{v - p[i].input} * 100 / (p[i + 1].input - p[i].input);
      if (p[i].output < p[i + 1].output)
        return p[i].output + static_cast<uint32_t>(uint64_t{p[i + 1].output - p[i].output} * pc / 100);
      return p[i].output - static_cast<uint32_t>(uint64_t{p[i].output - p[i + 1].output} * pc / 100);
    }
  }
  return p[e.pointCount - 1].output;
}

void Compute(EnvState* s) {
  const uint32_t smoothing = s->inputs[kSmoothing].value;
  if (smoothing != 0 && s->output != s->target) {
    if (s->output < s->target) s->output = s->target - s->output > smoothing ? s->output + smoothing : s->target;
    else s->output = s->output - s->target > smoothing ? s->output - smoothing : s->target;
    return;
  }
  const uint32_t random = s->inputs[kRandom].value;
  const uint32_t mode = s->inputs[kMode].value;
  const uint32_t R = random >> 16;
  const bool jitter = random > LNK_ONE;
  uint32_t v = s->inputs[kIn].value;
  if (jitter && mode < 3 * LNK_ONE) {
    const uint64_t d = DrawPercent(R) * v / 100;
    const bool up = mode < LNK_ONE ? false : mode < 2 * LNK_ONE ? true : (LibRandom() & 1) != 0;
    v = Deviate(v, d, up);
  }
  uint32_t y = Lookup(s->envelope, v);
  if (jitter && mode >= 3 * LNK_ONE && mode < 5 * LNK_ONE) y = Deviate(y, DrawPercent(R) * y / 100, mode >= 4 * LNK_ONE);
  if (smoothing != 0) s->target = y;
  else s->output = y;
}

QAVLEN_Result Read(LnkNetworkBlock* block, EnvState* s, LnkControlValue* v) {
  const uint32_t t = v->timeMs;
  if (t != s->lastTime) {
    // The time stamp is taken first, so a network that reads back into the generator ends
    // here; a failing read keeps the values read before it.
    s->lastTime = t;
    const uint32_t before = s->inputs[kIn].value;
    if (QAVLEN_Result rc = LnkReadInput(block, &s->inputs[kIn], t)) return rc;
    const bool changed = !s->inputs[kIn].isFunction || s->inputs[kIn].value != before;
    if (changed) {
      for (uint32_t i = kRandom; i <= kSmoothing; ++i)
        if (QAVLEN_Result rc = LnkReadInput(block, &s->inputs[i], t)) return rc;
      Compute(s);
    }
  }
  v->value = s->output;
  return QAVLEN_OK;
}

}  // namespace

QAVLEN_Result LnkCtrlEnv(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Control Envelope Generator", kEnvPorts, 6, &rc)) return rc;
  auto* s = LnkStateOf<EnvState>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      return LnkInitState(block, object, sizeof(EnvState),
                          [&](void* at) { return Init(block, object, static_cast<EnvState*>(at)); });
    case LNKCMD_SHUTDOWN:
      return LnkFreeFunctionState(block, object);
    case LNKCMD_TICK:
    case LNKCMD_SETLOOPMODE:
    case LNKCMD_SETLOOPING:
      return QAVLEN_OK;
    case LNKCMD_SETNAMED:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      LnkSetNamed(s->inputs, 4, static_cast<const LnkNamedValue*>(params));
      return QAVLEN_OK;
    case LNKCMD_READ:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return Read(block, s, static_cast<LnkControlValue*>(params));
    case LNKCMD_WRITE: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      auto* v = static_cast<LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (v->port == 1 || v->port > 4) return QAVLEN_ERR_NET_BAD_PORT;
      s->inputs[v->port == 0 ? kIn : v->port - 1].value = v->value;
      return QAVLEN_OK;
    }
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

}  // namespace qavlen
