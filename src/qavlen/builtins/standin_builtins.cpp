// NOT YET BUILT: the wavesample servers, the data multiplexer, the driver, the converters, the
// submixer, the control generators and the control demultiplexer. Each answers its name and
// no ports, and 500 to every other command, until its family lands (and replaces it).
#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/protocol.h"

namespace qavlen {
namespace {
QAVLEN_Result NotBuilt(uint16_t command, void* params, const char* name) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, name, nullptr, 0, &rc)) return rc;
  return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
}
}  // namespace

#define QAVLEN_STANDIN(fn, name) \
  QAVLEN_Result fn(uint16_t c, void* p, LnkNetworkBlock*, uint32_t) { return NotBuilt(c, p, name); }
QAVLEN_STANDIN(LnkSingleServe, "Single Digital Audio Wavesample Server")
QAVLEN_STANDIN(LnkMultiServe, "Multiple Digital Audio Wavesample Server")
QAVLEN_STANDIN(LnkDrive, "Digital Audio Driver")
QAVLEN_STANDIN(LnkPitch, "Digital Audio Pitch Converter")
QAVLEN_STANDIN(LnkVol, "Digital Audio Volume Converter")
QAVLEN_STANDIN(LnkOsc, "Pulse Oscillator")
QAVLEN_STANDIN(LnkMix, "2-To-8 Channel Submixer")
QAVLEN_STANDIN(LnkCtrlEnv, "Control Envelope Generator")
QAVLEN_STANDIN(LnkDataMux, "Wavesample Data Multiplexer")
QAVLEN_STANDIN(LnkCtrlDemux, "Control Demultiplexer")
QAVLEN_STANDIN(LnkNla, "Digital Audio Non-Linear Amplifier")
QAVLEN_STANDIN(LnkRandom, "Random Control Generator")
#undef QAVLEN_STANDIN

}  // namespace qavlen
