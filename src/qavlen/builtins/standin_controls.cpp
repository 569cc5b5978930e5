// NOT YET BUILT: the converters, the submixer, the control generators and the control
// demultiplexer. Each answers its name and no ports, and 500 to every other command, until its
// family lands.
#include "qavlen/builtins/standin_notbuilt.h"

namespace qavlen {
QAVLEN_STANDIN(LnkPitch, "Digital Audio Pitch Converter")
QAVLEN_STANDIN(LnkVol, "Digital Audio Volume Converter")
QAVLEN_STANDIN(LnkOsc, "Pulse Oscillator")
QAVLEN_STANDIN(LnkMix, "2-To-8 Channel Submixer")
QAVLEN_STANDIN(LnkCtrlEnv, "Control Envelope Generator")
QAVLEN_STANDIN(LnkCtrlDemux, "Control Demultiplexer")
QAVLEN_STANDIN(LnkNla, "Digital Audio Non-Linear Amplifier")
QAVLEN_STANDIN(LnkRandom, "Random Control Generator")
}  // namespace qavlen
