// The IPX/SPX transport: player links over SPX streams at socket 0x87EC, and IPX addresses
// (network number and node) with their 20-digit text.
#include <cstdio>
#include <cstring>

#include "multi/netcore.h"

namespace {

// The swap is its own inverse, so it serves both directions: on a little-endian machine 0x87EC
// becomes 0xEC87 and back again.
uint16_t Swap16(uint16_t v) { return WinSock.htons(v); }

// A null network or node leaves those bytes zero, which in a bind leaves the choice of local
// address to the system.
SockAddrIpx SpxAddress(const uint8_t* network, const uint8_t* node) {
  SockAddrIpx a{};
  a.family = kSockFamilyIpx;
  if (network) std::memcpy(a.network, network, 4);
  if (node) std::memcpy(a.node, node, 6);
  a.socket = Swap16(kIpxSocketSpx);
  return a;
}

// Being able to create an SPX socket is enough for 1; a failed bind or name query only leaves
// localCount at 0.
int Probe(NetTransport* t) {
  SockHandle s = WinSock.socket(kSockFamilyIpx, kSockStream, kSockProtoSpx);
  if (s == kSockInvalid) {
    NetErrorReport("Create SPX socket", 1, "multi\\ipx", __LINE__);
    return 0;
  }
  SockAddrIpx a = SpxAddress(nullptr, nullptr);
  t->localCount = 0;
  if (WinSock.bind(s, &a, sizeof a) == 0) {
    SockAddrIpx bound{};
    int length = sizeof bound;
    // A full IPX address is 14 bytes: family 2, network 4, node 6, socket 2. Any other length is
    // not taken as one.
    if (WinSock.getsockname(s, &bound, &length) == 0 && length == 14) {
      NetAddress& l = t->local[0];
      l = NetAddress{};
      l.family = 2;
      l.port = kIpxSocketSpx;
      // Copied as raw bytes, so the network number keeps its wire order inside the integer; only
      // the port is held in host order.
      std::memcpy(&l.address, bound.network, 4);
      std::memcpy(l.node, bound.node, 6);
      t->localCount = 1;
    }
  }
  WinSock.closesocket(s);
  return 1;
}

int Init(NetTransport* t, NetSessionObject*) {
  t->initialised = 1;
  return 1;
}

void DefaultTarget(NetTransport*, uint8_t*) {}

SockHandle Listen() {
  SockHandle s = WinSock.socket(kSockFamilyIpx, kSockStream, kSockProtoSpx);
  if (s == kSockInvalid) {
    NetErrorReport("Open SPX socket", 1, "multi\\ipx", __LINE__);
    return kSockInvalid;
  }
  const char* failed = nullptr;
  SockAddrIpx a = SpxAddress(nullptr, nullptr);
  // Each step runs only when the one before it succeeded, so `failed` names the first that broke
  // and a single exit closes the socket.
  if (!NetSockNonBlocking(s))
    failed = "SPX socket ioctl";
  else if (WinSock.bind(s, &a, sizeof a) != 0)
    failed = "Bind failed";
  else if (WinSock.listen(s, 5) != 0)
    failed = "SPX Listen";
  if (failed) {
    NetErrorReport(failed, 1, "multi\\ipx", __LINE__);
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  return s;
}

// The handle may come back while the connection is still being made, so a valid result does not
// yet mean the peer answered.
SockHandle Connect(const NetAddress* to) {
  if (!to) return kSockInvalid;
  SockHandle s = WinSock.socket(kSockFamilyIpx, kSockStream, kSockProtoSpx);
  if (s == kSockInvalid) {
    NetErrorReport("Open SPX socket", 1, "multi\\ipx", __LINE__);
    return kSockInvalid;
  }
  if (!NetSockNonBlocking(s)) {
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  uint8_t network[4];
  std::memcpy(network, &to->address, 4);
  SockAddrIpx a = SpxAddress(network, to->node);  // the address's own socket is not used
  // On a non-blocking socket "would block" is the normal answer. The error is read at once, before
  // another socket call can replace it.
  if (WinSock.connect(s, &a, sizeof a) != 0 && WinSock.WSAGetLastError() != kSockErrWouldBlock) {
    NetErrorReport("Connect failed", 1, "multi\\ipx", __LINE__);
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  return s;
}

void ToNetAddress(NetAddress* out, const void* socketAddress) {
  SockAddrIpx a;
  std::memcpy(&a, socketAddress, sizeof a);
  *out = NetAddress{};
  out->family = 2;
  out->port = Swap16(a.socket);
  std::memcpy(&out->address, a.network, 4);
  std::memcpy(out->node, a.node, 6);
}

// `out` needs room for a whole SockAddrIpx. Unlike Connect, this keeps the port the address
// carries.
int ToSocketAddress(void* out, const NetAddress* in) {
  SockAddrIpx a{};
  a.family = kSockFamilyIpx;
  std::memcpy(a.network, &in->address, 4);
  std::memcpy(a.node, in->node, 6);
  a.socket = Swap16(in->port);
  std::memcpy(out, &a, sizeof a);
  return sizeof a;
}

// Needs 21 bytes for the 20 digits and terminator; a smaller buffer gets cut text and still 1. On
// 0, `out` is left untouched.
int AddressText(const NetAddress* a, char* out, size_t size) {
  if (!a || a->family != 2) return 0;
  uint8_t network[4];
  std::memcpy(network, &a->address, 4);
  std::snprintf(out, size, "%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X", network[0], network[1], network[2], network[3],
                a->node[0], a->node[1], a->node[2], a->node[3], a->node[4], a->node[5]);
  return 1;
}

}  // namespace


NetTransport* NetTransportIpx() {
  // One shared object, built on the first call; Probe and Init write their results into the
  // transport they are given, and callers must not free it.
  static NetTransport t{"IPX/SPX", 2, 60, 0, 0, 0, {}, Probe, Init, NetSapOpenAdvertiser, NetSapSendAdvert, NetSapParse,
                        NetSapSendQuery, Listen, Connect, ToNetAddress, ToSocketAddress, AddressText, DefaultTarget};
  return &t;
}
