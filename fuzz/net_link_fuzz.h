// For the fuzz targets that play a peer on a player link: one end of a non-blocking socket
// pair is the link, the other the peer, and the input reaches the link in two pieces (its
// first byte chooses where it is cut), so that a packet split across reads is exercised.
#pragma once

#include <cstddef>
#include <cstdint>

#include "multi/netcore.h"
#include "platform/net.h"

namespace fuzzlink {

struct Link {
  SockHandle ours = 0, peer = 0;
};

// Loads the sockets once, makes the pair and adds `ours` as a link with `handler`; false when
// any step fails (nothing is left open then).
inline bool Open(NetLinkHandler handler, Link* out) {
  static bool loaded = [] {
    char text[256];
    return WinSockLoad(text, sizeof text) == 1;
  }();
  if (!loaded) return false;
  SockHandle pair[2];
  if (SockPair(pair) != 0) return false;
  uint32_t on = 1;
  SockIoctl(pair[0], kSockFionbio, &on);
  SockIoctl(pair[1], kSockFionbio, &on);
  if (!NetLinkAdd(pair[0], handler, 1)) {
    SockClose(pair[0]);
    SockClose(pair[1]);
    return false;
  }
  // Closed at once at the end (no reset grace: nothing waits for the peer here).
  NetLinkFind(pair[0])->closeFunction = [](SockHandle s) { SockClose(s); };
  out->ours = pair[0];
  out->peer = pair[1];
  return true;
}

// Sends the input after its first byte from the peer in two pieces, calling `take`() after
// each; stops early when `take` answers false. The input holds at least one byte.
template <class Take>
void Feed(const Link& link, const uint8_t* data, size_t size, Take take) {
  const size_t cut = 1 + (size - 1) * data[0] / 256;
  const uint8_t* stream = data + 1;
  const size_t length = size - 1;
  for (int piece = 0; piece < 2; ++piece) {
    const size_t from = piece == 0 ? 0 : cut - 1, to = piece == 0 ? cut - 1 : length;
    if (to > from) SockSend(link.peer, stream + from, static_cast<int>(to - from), 0);
    if (!take()) break;
  }
}

// Closes the link (when the reader has not already) and the peer's end.
inline void Close(const Link& link) {
  if (NetLinkFind(link.ours)) NetLinkClose(link.ours);
  SockClose(link.peer);
}

}  // namespace fuzzlink
