// The wavesample data multiplexer: passes on the data of one of eight sources, chosen by a
// selector input, optionally switching only on a rising edge of a sync input; silence when
// the selector names no joined source.
#include <algorithm>

#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/wavedata.h"

namespace qavlen {
namespace {

// Keeps one MuxState per network object and answers the commands that LnkDataMux receives. Init
// resolves the eight sources, the selector, the sync and the plug, and must succeed before a pull,
// write or format query is accepted. Selector and sync values arrive by write, by name, or from a
// function read during a pull, and they change the selector held in the state. Pull then forwards
// the request to the chosen source through the state's own LnkPull and copies the answer into the
// caller's data area.
constexpr PortSpec kPorts[11] = {
    {256, 128, "Wavesample Data Socket 1"}, {256, 128, "Wavesample Data Socket 2"},
    {256, 128, "Wavesample Data Socket 3"}, {256, 128, "Wavesample Data Socket 4"},
    {256, 128, "Wavesample Data Socket 5"}, {256, 128, "Wavesample Data Socket 6"},
    {256, 128, "Wavesample Data Socket 7"}, {256, 128, "Wavesample Data Socket 8"},
    {4, 2, "Selector Control Socket"},      {4, 2, "Sync Control Socket"},
    {129, 256, "Wavesample Data Plug"}};

struct MuxState {
  uint32_t sourceObject[8], sourcePort[8];
  LnkPull pull;  // the multiplexer's own request for forwarded pulls
  LnkInput selectorInput;
  // With sync joined, new selector values wait here until a rising edge copies them to selector.
  uint32_t pendingSelector;
  uint32_t selector;  // its whole part picks socket 1 to 8 as 0 to 7
  LnkInput sync;
  uint32_t plugObject, plugPort;
  // Init asks each joined source in turn, so the last joined one's format stays. It also shapes
  // the silence.
  WaveFormat format;
};

bool SyncJoined(const MuxState* s) { return s->sync.farObject != LNK_UNCONNECTED; }

QAVLEN_Result Init(LnkNetworkBlock* block, uint32_t object) {
  uint32_t handle = 0;
  void* at = nullptr;
  if (QAVLEN_Result rc = LnkNewState(sizeof(MuxState), &handle, &at)) return rc;
  auto* s = static_cast<MuxState*>(at);
  // Every failure between LnkNewState and LnkKeepState must leave through here, or the state block
  // would not be dropped.
  auto fail = [&](QAVLEN_Result rc) {
    LnkDropState(handle);
    return rc;
  };
  for (uint32_t k = 0; k < 8; ++k) {
    if (QAVLEN_Result rc = LnkResolveData(block, object, k, QAVLEN_OK, false, LNKPORT_DATA_IN, &s->sourceObject[k],
                                          &s->sourcePort[k]))
      return fail(rc);
    if (s->sourceObject[k] == LNK_UNCONNECTED) continue;
    if (QAVLEN_Result rc = QAVLEN_TalkLNKNetFunc(LNKCMD_GETFORMAT, &s->format, block, s->sourceObject[k]))
      return fail(rc);
  }
  if (QAVLEN_Result rc = LnkResolveValue(block, object, 8, 0, &s->selectorInput)) return fail(rc);
  // The first selector applies at once, even with sync joined, so no edge is needed before data
  // can flow.
  s->selector = s->selectorInput.value;
  if (QAVLEN_Result rc = LnkResolveValue(block, object, 9, 0, &s->sync)) return fail(rc);
  if (QAVLEN_Result rc = LnkResolveData(block, object, 10, QAVLEN_ERR_LNK_NO_NET, false, LNKPORT_DATA_OUT,
                                        &s->plugObject, &s->plugPort))
    return fail(rc);
  LnkKeepState(block, object, handle, s);
  return QAVLEN_OK;
}

void TakeSelector(MuxState* s, uint32_t value) {
  if (SyncJoined(s))
    s->pendingSelector = value;
  else
    s->selector = value;
}

// A new sync value: a rising edge switches to the pending selector (one from a function is
// read afresh, with time stamp 0).
QAVLEN_Result TakeSync(MuxState* s, LnkNetworkBlock* block, uint32_t value) {
  // Compared before the next line overwrites the old level: false to true switches, while a
  // repeated true does nothing.
  const bool rising = !LnkTrue(s->sync.value) && LnkTrue(value);
  s->sync.value = value;
  if (!rising) return QAVLEN_OK;
  if (s->selectorInput.isFunction) {
    if (QAVLEN_Result rc = LnkReadInput(block, &s->selectorInput, 0)) return rc;
    s->pendingSelector = s->selectorInput.value;
  }
  s->selector = s->pendingSelector;
  return QAVLEN_OK;
}

QAVLEN_Result Pull(MuxState* s, LnkNetworkBlock* block, LnkDataRequest* r) {
  if (s->selectorInput.isFunction) {
    if (QAVLEN_Result rc = LnkReadInput(block, &s->selectorInput, r->timeMs)) return rc;
    TakeSelector(s, s->selectorInput.value);
  }
  if (s->sync.isFunction) {
    // Read into a copy, so the old level survives for the edge test and a failing read leaves the
    // state's sync unchanged.
    LnkInput probe = s->sync;
    if (QAVLEN_Result rc = LnkReadInput(block, &probe, r->timeMs)) return rc;
    const bool rising = !LnkTrue(s->sync.value) && LnkTrue(probe.value);
    s->sync.value = probe.value;
    // A function-driven selector was read above for this same time stamp, so the edge switches to
    // the current value, not the previous one.
    if (rising) s->selector = s->pendingSelector;
  }
  // 0x00028000 (2.5) gives 2, the third socket; 0x00080000 gives 8, which names no source.
  const uint32_t k = s->selector >> 16;
  uint8_t* out = LnkRequestData(r);
  const uint32_t want = r->requestedBytes;
  r->returnedBytes = 0;
  // The range test must come first, since it guards the index into sourceObject.
  if (k >= 8 || s->sourceObject[k] == LNK_UNCONNECTED) {
    if (LnkSilence(s->format, out, want)) r->returnedBytes = want;
    return QAVLEN_OK;
  }
  // Held to the forwarding request's data area: a larger request is pulled in pieces (it was
  // written past the area).
  while (r->returnedBytes < want) {
    // A request of kLnkDataArea + 100 bytes becomes two pieces, the full area and then 100.
    const uint32_t piece = std::min(want - r->returnedBytes, kLnkDataArea);
    s->pull.request = LnkDataRequest{piece, 0, r->timeMs};
    const QAVLEN_Result rc = QAVLEN_TalkLNKNetFunc(LNKCMD_TALK, &s->pull, block, s->sourceObject[k]);
    // Once some bytes are copied, a later error ends the pull as a short success; only a failing
    // first piece reports its code, such as out of data.
    if (rc) return r->returnedBytes ? QAVLEN_OK : rc;
    // Held to what was asked: a source that claimed more had the excess copied past the request.
    const uint32_t got = std::min(s->pull.request.returnedBytes, piece);
    std::memcpy(out + r->returnedBytes, s->pull.data, got);
    r->returnedBytes += got;
    // A short piece means the source has no more for now; this also ends the loop when it returns
    // nothing.
    if (got < piece) break;
  }
  return QAVLEN_OK;
}

}  // namespace

QAVLEN_Result LnkDataMux(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Wavesample Data Multiplexer", kPorts, 11, &rc)) return rc;
  auto* s = LnkStateOf<MuxState>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      if (!block) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (s) return QAVLEN_ERR_NET_ALREADY_INITIALISED;
      return Init(block, object);
    case LNKCMD_SHUTDOWN:
      return LnkShutDownState(block, object, QAVLEN_ERR_NET_NOT_INITIALISED);
    case LNKCMD_TICK:
    case LNKCMD_SETLOOPMODE:
      return QAVLEN_OK;
    case LNKCMD_SETNAMED: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      const auto* v = static_cast<const LnkNamedValue*>(params);
      if (!v || !v->name[0]) return QAVLEN_OK;
      // Selector before sync: if both inputs share a name, the edge below already sees the new
      // pending value.
      if (s->selectorInput.name[0] && std::strncmp(s->selectorInput.name, v->name, 64) == 0)
        TakeSelector(s, v->value);
      if (s->sync.name[0] && std::strncmp(s->sync.name, v->name, 64) == 0) return TakeSync(s, block, v->value);
      return QAVLEN_OK;
    }
    case LNKCMD_TALK:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      if (!params) return QAVLEN_ERR_INVALID_ARGUMENT;
      return Pull(s, block, static_cast<LnkDataRequest*>(params));
    case LNKCMD_WRITE: {
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      const auto* v = static_cast<const LnkControlValue*>(params);
      if (!v) return QAVLEN_ERR_INVALID_ARGUMENT;
      // Port numbers are indexes into kPorts: 8 is the selector, 9 the sync.
      if (v->port == 8) {
        TakeSelector(s, v->value);
        return QAVLEN_OK;
      }
      if (v->port == 9) return TakeSync(s, block, v->value);
      return QAVLEN_ERR_NET_BAD_PORT;
    }
    case LNKCMD_GETFORMAT:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      return LnkGet(params, s->format);
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

}  // namespace qavlen
