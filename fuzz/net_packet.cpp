// Fuzz target: the byte stream a peer sends on a player link. The input goes into one end of
// a socket pair in two pieces (the first byte chooses where it is cut); the packet reader
// takes whole packets from the other end until it waits or fails, and every packet it hands
// out must match its type's layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net_link_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16384) return 0;
  fuzzlink::Link link;
  if (!fuzzlink::Open(nullptr, &link)) return 0;
  uint8_t buffer[kNetPacketMax];
  fuzzlink::Feed(link, data, size, [&] {
    int result;
    while ((result = pkt_sock_read(buffer, link.ours)) == 1) {
      if (!NetPacketCheck(buffer, NetPacketLength(buffer))) std::abort();  // a packet that should have been refused
    }
    return result != 0;
  });
  fuzzlink::Close(link);
  return 0;
}
