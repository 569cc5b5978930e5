// NOT YET BUILT: stand-in for the codec until it lands.
#include "platform/dcl.h"

std::vector<uint8_t> DclImplode(const uint8_t*, size_t, DclMode, unsigned) { return {}; }
DclResult DclExplode(const uint8_t*, size_t, uint8_t*, size_t, size_t* outSize) {
  if (outSize) *outSize = 0;
  return DclResult::BadData;
}
const char* DclResultText(DclResult) { return "codec not built"; }
