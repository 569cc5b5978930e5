// Fuzz target: the in-game byte stream a peer sends on a player link. The input goes into
// one end of a socket pair in two pieces (the first byte chooses where it is cut); the in-game
// handler frames it into the player's queue, and the game reads it back as its messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net_link_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16384) return 0;
  Net.transport = NetTransportTcp();
  Net.ownIndex = -1;
  Net.hostIndex = 1;
  fuzzlink::Link link;
  if (!fuzzlink::Open(NetGameLinkProc, &link)) {
    Net.transport = nullptr;
    return 0;
  }
  NetConnection* r = NetRecordCreate("Peer", NetLinkFind(link.ours), 1);
  if (!r) std::abort();
  uint8_t buffer[300];
  fuzzlink::Feed(link, data, size, [&] {
    NetGameLinkProc(link.ours, kSockEventRead, 0, NetLinkFind(link.ours));
    for (int n; Net.records[1] && (n = NetPeekSize(1)) >= 0;) {
      if (n > 255) std::abort();
      int want = n ? n : 1;
      if (NetReceive(1, buffer, want, 1) <= 0) break;
    }
    return Net.records[1] != nullptr;
  });
  fuzzlink::Close(link);
  NetRecordsFree();
  Net.transport = nullptr;
  return 0;
}
