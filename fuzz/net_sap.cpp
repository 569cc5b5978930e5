// Fuzz target: a datagram heard on the SAP socket. The parser is run to its end as the
// advertiser's handler runs it; every packet it yields must be a game query, advertisement
// or withdrawal whose name is terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "multi/netcore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kNetPacketMax) return 0;
  uint8_t packet[kNetPacketMax];
  NetAddress sender{};
  int iterator = -1, yielded = 0;
  while (NetSapParse(data, static_cast<int>(size), packet, &sender, &iterator)) {
    uint16_t type = NetPacketType(packet);
    if (type != kPktQuery && type != kPktAdvert && type != kPktWithdrawn) std::abort();
    if (type != kPktQuery && !std::memchr(packet + 4, 0, 48)) std::abort();
    if (++yielded > static_cast<int>(size / 64) + 1) std::abort();  // one packet per entry at most
  }
  return 0;
}
