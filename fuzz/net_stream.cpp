// Fuzz target: the in-game byte stream a peer sends on a player link. The input goes into
// one end of a socket pair in two pieces (the first byte chooses where it is cut); the in-game
// handler frames it into the player's queue, and the game reads it back as its messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "multi/netcore.h"
#include "platform/net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = [] {
    char text[256];
    return WinSockLoad(text, sizeof text) == 1;
  }();
  if (!loaded || size < 1 || size > 16384) return 0;
  SockHandle pair[2];
  if (SockPair(pair) != 0) return 0;
  uint32_t on = 1;
  SockIoctl(pair[0], kSockFionbio, &on);
  SockIoctl(pair[1], kSockFionbio, &on);
  Net.transport = NetTransportTcp();
  Net.ownIndex = -1;
  Net.hostIndex = 1;
  if (!NetLinkAdd(pair[0], NetGameLinkProc, 1)) {
    SockClose(pair[0]);
    SockClose(pair[1]);
    return 0;
  }
  NetLinkFind(pair[0])->closeFunction = [](SockHandle s) { SockClose(s); };
  NetConnection* r = NetRecordCreate("Peer", NetLinkFind(pair[0]), 1);
  if (!r) std::abort();
  size_t cut = 1 + (size - 1) * data[0] / 256;
  const uint8_t* stream = data + 1;
  size_t length = size - 1;
  uint8_t buffer[300];
  for (int piece = 0; piece < 2 && Net.records[1]; ++piece) {
    size_t from = piece == 0 ? 0 : cut - 1, to = piece == 0 ? cut - 1 : length;
    if (to > from) SockSend(pair[1], stream + from, static_cast<int>(to - from), 0);
    NetGameLinkProc(pair[0], kSockEventRead, 0, NetLinkFind(pair[0]));
    for (int n; Net.records[1] && (n = NetPeekSize(1)) >= 0;) {
      if (n > 255) std::abort();
      int want = n ? n : 1;
      if (NetReceive(1, buffer, want, 1) <= 0) break;
    }
  }
  if (NetLinkFind(pair[0])) NetLinkClose(pair[0]);
  SockClose(pair[1]);
  NetRecordsFree();
  Net.transport = nullptr;
  return 0;
}
