// The pieces that the wavesample functions share.
#include "qavlen/builtins/wavedata.h"

#include <cstddef>

namespace qavlen {

// Gives the wavesample functions their common steps: filling with silence, finding and checking
// what is joined to a port, turning trigger values into actions, and making aligned states. The
// resolvers look up the far end through the network block and hand back object and port numbers,
// or an error.
bool LnkSilence(const WaveFormat& format, uint8_t* at, uint32_t bytes) {
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
  std::memset(at, format.bitsPerSample == 8 ? 128 : 0, bytes);
  return true;
}

QAVLEN_Result LnkResolveData(LnkNetworkBlock* block, uint32_t object, uint32_t port, QAVLEN_Result missing,
                             bool byType, uint32_t bits, uint32_t* farObject, uint32_t* farPort) {
  *farObject = *farPort = LNK_UNCONNECTED;
  // The far end stays in locals until every check has passed, so an error leaves both outputs
  // LNK_UNCONNECTED.
  uint32_t fo = 0, fp = 0;
  if (!LnkFarEnd(block, object, port, &fo, &fp)) return missing;
  LnkObjectRecord far{};
  if (!LnkObjectAt(block, fo, &far) || far.kind != LNKOBJ_FUNCTION) return QAVLEN_ERR_NET_INCOMPATIBLE;
  if (!(byType ? LnkFarType(block, fo, fp, bits) : LnkFarAccepts(block, fo, fp, bits)))
    return QAVLEN_ERR_NET_INCOMPATIBLE;
  *farObject = fo;
  *farPort = fp;
  return QAVLEN_OK;
}

// The upper half of mode picks the rule: 0 follows the level, 1 restarts on a rising edge, 2 also
// stops on a falling one. With 0x00020000 a change from true to false gives Stop; with 0x00010000
// it gives None.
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

}  // namespace qavlen

namespace qavlen {

QAVLEN_Result LnkNewAlignedState(uint32_t bytes, uint32_t* handle, void** state) {
  constexpr uintptr_t kAlign = alignof(std::max_align_t);
  void* at = nullptr;
  // The extra kAlign bytes cover the shift below: with an alignment of 16, a buffer at 0x1004
  // gives a state at 0x1010, 12 bytes in.
  if (QAVLEN_Result rc = LnkNewState(bytes + kAlign, handle, &at)) return rc;
  *state = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(at) + kAlign - 1) & ~(kAlign - 1));
  return QAVLEN_OK;
}

NamePair LnkPairOf(const LnkObjectRecord& object) {
  NamePair p{};
  // One byte short of 64, and the pair starts zeroed, so each name is terminated.
  std::memcpy(p.file, object.a, 63);
  std::memcpy(p.record, object.b, 63);
  return p;
}

bool LnkInputIsConstant(LnkNetworkBlock* block, const LnkInput& input) {
  LnkObjectRecord far{};
  return input.farObject != LNK_UNCONNECTED && LnkObjectAt(block, input.farObject, &far) &&
         far.kind == LNKOBJ_CONSTVALUE;
}

QAVLEN_Result LnkResolveValue(LnkNetworkBlock* block, uint32_t object, uint32_t port, uint32_t initial,
                              LnkInput* input) {
  if (QAVLEN_Result rc = LnkResolveInput(block, object, port, false,
                                         InputFrom::Function | InputFrom::Named | uint32_t(InputFrom::Constant), input))
    return rc;
  // Inputs from a function or a named value start from initial as well; a constant alone keeps
  // what LnkResolveInput read.
  if (!LnkInputIsConstant(block, *input)) input->value = initial;
  return QAVLEN_OK;
}

}  // namespace qavlen
