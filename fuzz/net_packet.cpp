// Fuzz target: the byte stream a peer sends on a player link. The input goes into one end of
// a socket pair in two pieces (the first byte chooses where it is cut); the packet reader
// takes whole packets from the other end until it waits or fails, and every packet it hands
// out must match its type's layout.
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
  if (!NetLinkAdd(pair[0], nullptr, 1)) {
    SockClose(pair[0]);
    SockClose(pair[1]);
    return 0;
  }
  // Closed at once at the end (no reset grace: nothing waits for the peer here).
  NetLinkFind(pair[0])->closeFunction = [](SockHandle s) { SockClose(s); };
  size_t cut = 1 + (size - 1) * data[0] / 256;
  const uint8_t* stream = data + 1;
  size_t length = size - 1;
  uint8_t buffer[kNetPacketMax];
  for (int piece = 0; piece < 2; ++piece) {
    size_t from = piece == 0 ? 0 : cut - 1, to = piece == 0 ? cut - 1 : length;
    if (to > from) SockSend(pair[1], stream + from, static_cast<int>(to - from), 0);
    int result;
    while ((result = pkt_sock_read(buffer, pair[0])) == 1) {
      if (!NetPacketCheck(buffer, NetPacketLength(buffer))) std::abort();  // a packet that should have been refused
    }
    if (result == 0) break;
  }
  NetLinkClose(pair[0]);
  SockClose(pair[1]);
  return 0;
}
