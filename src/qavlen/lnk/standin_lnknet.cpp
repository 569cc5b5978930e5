// NOT YET BUILT: link networks. Until they land no network exists, so every network call
// answers that the link service is inactive.
#include "qavlen/digout/dolinks.h"

extern "C" {
QAVLEN_Result QAVLEN_SendLNKNetwork(uint16_t, void*, uint32_t) { return 400; }
QAVLEN_Result QAVLEN_ShutDownLNKNetwork(uint32_t) { return 400; }
QAVLEN_Result QAVLEN_DestroyLNKNetwork(uint32_t) { return 400; }
}
