// NOT YET BUILT: the wavesample servers, the data multiplexer and the driver. Each answers its
// name and no ports, and 500 to every other command, until its family lands.
#include "qavlen/builtins/standin_notbuilt.h"

namespace qavlen {
QAVLEN_STANDIN(LnkMultiServe, "Multiple Digital Audio Wavesample Server")
QAVLEN_STANDIN(LnkDataMux, "Wavesample Data Multiplexer")
}  // namespace qavlen
