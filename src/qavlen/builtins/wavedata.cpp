// The pieces that the wavesample functions share.
#include "qavlen/builtins/wavedata.h"

namespace qavlen {

bool LnkSilence(const WaveFormat& format, uint8_t* at, uint32_t bytes) {
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
  std::memset(at, LnkSilenceByte(format), bytes);
  return true;
}

QAVLEN_Result LnkResolvePlug(LnkNetworkBlock* block, uint32_t object, uint32_t port, uint32_t* farObject,
                             uint32_t* farPort) {
  if (QAVLEN_Result rc = LnkResolveFunctionPort(block, object, port, false, LNKPORT_DATA_OUT, farObject, farPort))
    return rc;
  return *farObject == LNK_UNCONNECTED ? QAVLEN_ERR_LNK_NO_NET : QAVLEN_OK;
}

NamePair LnkPairOf(const LnkObjectRecord& object) {
  NamePair p{};
  std::memcpy(p.file, object.a, 63);
  std::memcpy(p.record, object.b, 63);
  return p;
}

QAVLEN_Result LnkResolveValue(LnkNetworkBlock* block, uint32_t object, uint32_t port, uint32_t initial,
                              LnkInput* input) {
  if (QAVLEN_Result rc = LnkResolveInput(block, object, port, false, kLnkAnyInput, input)) return rc;
  LnkObjectRecord far{};
  const bool constant = input->farObject != LNK_UNCONNECTED && LnkObjectAt(block, input->farObject, &far) &&
                        far.kind == LNKOBJ_CONSTVALUE;
  if (!constant) input->value = initial;
  return QAVLEN_OK;
}

}  // namespace qavlen
