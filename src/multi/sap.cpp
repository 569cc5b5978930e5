// Service advertisement over IPX datagrams: the SAP socket, the one-entry response that
// advertises a game, the general service query, and the parser that turns SAP datagrams into
// the game's own datagram packets.
#include <cstdio>
#include <cstring>

#include "multi/netcore.h"
#include "platform/bytes.h"

namespace {

// NetSapOpenAdvertiser fills this from the bound socket and NetSapSendAdvert copies its network
// and node into the entry, so the socket is opened before the first advert.
SockAddrIpx SapAddress{};

uint16_t BeU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void PutBeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// The node must point at 6 bytes; a null network stays zero, which IPX takes as the local network.
// The socket number comes in host order and is stored high byte first.
SockAddrIpx To(const uint8_t* network, const uint8_t* node, uint16_t socket) {
  SockAddrIpx a{};
  a.family = kSockFamilyIpx;
  if (network) std::memcpy(a.network, network, 4);
  std::memcpy(a.node, node, 6);
  PutBeU16(reinterpret_cast<uint8_t*>(&a.socket), socket);
  return a;
}

const uint8_t kBroadcastNode[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

void InUse(char* text, size_t size) {
  if (text) std::snprintf(text, size, "Error: SAP is in use by another program.");
}

}  // namespace

SockAddrIpx& NetSapAddress() { return SapAddress; }

// On success the caller owns the returned socket. Each failure after socket() closes it first, and
// a getsockname failure leaves the text empty.
SockHandle NetSapOpenAdvertiser(NetTransport*, NetSessionObject*, int, char* text, size_t size) {
  if (text && size) text[0] = 0;
  SockHandle s = WinSock.socket(kSockFamilyIpx, kSockDatagram, kSockProtoIpx);
  if (s == kSockInvalid) {
    // The code is read at once, before another Winsock call can replace it.
    int e = WinSock.WSAGetLastError();
    if (e == kSockErrAddressInUse) {
      InUse(text, size);
    } else {
      NetErrorReportCode(e, "IPX SAP socket()", 1, "multi\\sap", __LINE__);
      if (text) NetGetLastError(text, size);
    }
    return kSockInvalid;
  }
  int one = 1;
  // Without the broadcast option, Winsock refuses a sendto addressed to the broadcast node.
  WinSock.setsockopt(s, kSockLevelSocket, kSockOptBroadcast, &one, sizeof one);
  WinSock.setsockopt(s, kSockLevelSocket, kSockOptIpxExtended, &one, sizeof one);
  uint8_t zeroNode[6] = {};
  // Zero network and node leave the choice of interface to the stack; getsockname below then tells
  // the address that adverts must carry.
  SockAddrIpx a = To(nullptr, zeroNode, kIpxSocketSap);
  if (WinSock.bind(s, &a, sizeof a) != 0) {
    int e = WinSock.WSAGetLastError();
    if (e == kSockErrAddressInUse) {
      InUse(text, size);
    } else {
      NetErrorReportCode(e, "SAP Bind failed", 1, "multi\\sap", __LINE__);
      if (text) NetGetLastError(text, size);
    }
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  SockAddrIpx bound{};
  int length = sizeof bound;
  if (WinSock.getsockname(s, &bound, &length) != 0 || length != 14) {
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  SapAddress = bound;
  return s;
}

int NetSapSendAdvert(SockHandle s, const NetAddress* to, const char* name, int withdraw) {
  // A 2-byte operation and one 64-byte entry: type 2, name 48, network 4, node 6, socket 2, hop
  // count 2.
  uint8_t p[66] = {};
  PutBeU16(p, 2);
  uint8_t* e = p + 2;
  PutBeU16(e, kSapServerType);
  // The 48-byte name always ends with a terminator.
  if (name) std::memcpy(e + 2, name, strnlen(name, 47));
  std::memcpy(e + 50, SapAddress.network, 4);
  std::memcpy(e + 54, SapAddress.node, 6);
  PutBeU16(e + 60, kIpxSocketSpx);
  // A hop count of 16 means the service is gone; NetSapParse turns it into a withdrawn packet.
  PutBeU16(e + 62, withdraw ? 16 : 1);
  SockAddrIpx dest;
  if (to) {
    NetTransportIpx()->toSocketAddress(&dest, to);
  } else {
    dest = To(nullptr, kBroadcastNode, kIpxSocketSap);
  }
  return WinSock.sendto(s, p, 66, 0, &dest, sizeof dest) == 66 ? 1 : 0;
}

// Asks the local network first, then each listed one. The list must end with an entry of family 0,
// and the first failed send leaves the rest unasked.
int NetSapSendQuery(SockHandle s, int, const NetAddress* list) {
  uint8_t q[4];
  PutBeU16(q, 1);
  PutBeU16(q + 2, kSapServerType);
  SockAddrIpx dest = To(nullptr, kBroadcastNode, kIpxSocketSap);
  if (WinSock.sendto(s, q, 4, 0, &dest, sizeof dest) != 4) return 0;
  for (; list && list->family != 0; ++list) {
    if (list->family != 2) continue;
    static const uint8_t zero[6] = {};
    uint8_t network[4];
    std::memcpy(network, &list->address, 4);
    // An all-zero node means no particular host is known, so the whole of that network is asked.
    dest = To(network, std::memcmp(list->node, zero, 6) == 0 ? kBroadcastNode : list->node, kIpxSocketSap);
    if (WinSock.sendto(s, q, 4, 0, &dest, sizeof dest) != 4) return 0;
  }
  return 1;
}

// Gives one packet per call: the caller starts with a negative iterator and repeats with the same
// datagram until 0 comes back. The packet needs room for 66 bytes, and a query leaves the sender
// untouched.
int NetSapParse(const uint8_t* d, int length, uint8_t* packet, NetAddress* sender, int* iterator) {
  if (!d || !packet || !sender || !iterator || length < 2) return 0;
  uint16_t operation = BeU16(d);
  if (operation == 1 || operation == 3) {
    if (*iterator >= 0) return 0;
    *iterator = 0;
    NetPacketHeader(packet, kPktQuery, 4);
    return 1;
  }
  if (operation != 2) return 0;
  int count = (length - 2) / 64;  // whole entries only: a cut entry is never read
  // The iterator counts the entries left. With 130 bytes the count is 2: the first call reads
  // offset 2, the second offset 66, the third returns 0.
  if (*iterator < 0) *iterator = count;
  // A larger iterator would make the entry offset negative and read before the datagram.
  if (*iterator > count) *iterator = count;
  while (*iterator > 0) {
    const uint8_t* e = d + 2 + 64 * (count - *iterator);
    (*iterator)--;
    if (BeU16(e) != kSapServerType) continue;
    *sender = NetAddress{};
    sender->family = 2;
    sender->port = BeU16(e + 60);
    std::memcpy(&sender->address, e + 50, 4);
    std::memcpy(sender->node, e + 54, 6);
    if (BeU16(e + 62) == 16) {
      NetPacketHeader(packet, kPktWithdrawn, 4);
    } else {
      NetPacketHeader(packet, kPktAdvert, 66);
      std::memset(packet + 4, 0, 62);
    }
    // The name is copied behind the header terminated, also when the entry's 48 bytes are
    // all text (the packet stays the size its header gives).
    std::memcpy(packet + 4, e + 2, 47);
    packet[4 + 47] = 0;
    return 1;
  }
  return 0;
}
