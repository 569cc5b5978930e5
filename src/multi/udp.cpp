// UDP advertisements and queries of the TCP/IP transport: one packet per datagram, on the
// target's port.
#include <cstring>

#include "multi/netcore.h"
#include "platform/bytes.h"

namespace {

// Sends 66-byte packets that announce, withdraw or ask for sessions, one sendto per packet.
// NetUdpOpenAdvertiser binds its socket to the port worked out from the session, while queries,
// and adverts without a recipient, go to the shared target that NetTcpTarget gives at the time of
// sending. SendTo takes a host-order address and port, and a send counts as done only when the
// whole length was accepted.
int SendTo(SockHandle s, const uint8_t* packet, int length, uint32_t address, uint16_t port) {
  SockAddrInet a{};
  a.family = kSockFamilyInet;
  a.port = WinSock.htons(port);
  a.address = WinSock.ntohl(address);
  return WinSock.sendto(s, packet, length, 0, &a, sizeof a) == length ? 1 : 0;
}

}  // namespace

SockHandle NetUdpOpenAdvertiser(NetTransport* t, NetSessionObject* session, int, char* text, size_t size) {
  NetTarget target = NetTcpTargetFor(session);
  if (text && size) text[0] = 0;
  SockHandle s = WinSock.socket(kSockFamilyInet, kSockDatagram, kSockProtoUdp);
  if (s == kSockInvalid) {
    NetErrorReport("UDP socket()", 1, "multi\\udp", __LINE__);
    if (text) NetGetLastError(text, size);
    return kSockInvalid;
  }
  int one = 1;
  // Without this option the system refuses a sendto to a broadcast address.
  WinSock.setsockopt(s, kSockLevelSocket, kSockOptBroadcast, &one, sizeof one);
  SockAddrInet a{};
  a.family = kSockFamilyInet;
  a.port = WinSock.htons(target.port);
  if (WinSock.bind(s, &a, sizeof a) != 0) {
    int e = WinSock.WSAGetLastError();
    if (e == kSockErrAddressInUse) {
      if (text) std::snprintf(text, size, "Error: TCP port already in use.");
    } else {
      NetErrorReportCode(e, "UDP Bind failed", 1, "multi\\udp", __LINE__);
      if (text) NetGetLastError(text, size);
    }
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  return s;
}

int NetUdpSendAdvert(SockHandle s, const NetAddress* to, const char* name, int withdraw) {
  uint8_t p[66] = {};
  NetPacketHeader(p, withdraw ? kPktWithdrawn : kPktAdvert, 66);
  // The name field is always terminated: a 48-character name is cut to 47.
  if (name) std::memcpy(p + 4, name, strnlen(name, 47));
  // A packet for one address goes to that address's own port; the branch below uses the target's.
  if (to) {
    uint8_t address[32];
    int n = NetTransportTcp()->toSocketAddress(address, to);
    return WinSock.sendto(s, p, 66, 0, address, n) == 66 ? 1 : 0;
  }
  const NetTarget& target = NetTcpTarget();
  return SendTo(s, p, 66, target.address, target.port);
}

int NetUdpSendQuery(SockHandle s, int, const NetAddress* list) {
  uint8_t p[66] = {};
  NetPacketHeader(p, kPktQuery, 66);
  const NetTarget& target = NetTcpTarget();
  if (!SendTo(s, p, 66, target.address, target.port)) return 0;
  // The list may be null and ends at an entry of family 0; entries of a family other than 1 are
  // skipped, and the listed ports give way to the target's. The first failed send ends the query
  // with 0, leaving later entries unasked.
  for (; list && list->family != 0; ++list) {
    if (list->family != 1) continue;
    if (!SendTo(s, p, 66, list->address, target.port)) return 0;
  }
  return 1;
}
