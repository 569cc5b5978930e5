// The TCP/IP transport: player links over TCP, the target of advertisements and queries, the
// broadcast rule, and TCP/IP addresses.
#include <cstdio>
#include <cstring>

#include "multi/netcore.h"

namespace {

// Opens the stream sockets that link players and works out where advertisements and queries go.
// Probe fills the transport's list of local addresses, and NetTcpTargetFor derives a broadcast
// address from the first of them, so without a successful Probe that address falls back to all
// ones. Init stores the result in Target, whose port Listen and Connect then use and which the
// datagram code reads through NetTcpTarget. Addresses are kept in host byte order and swapped only
// on the way to or from a socket address.
NetTarget Target{0, kNetDefaultPort, 0};

int Probe(NetTransport* t) {
  SockHandle s = WinSock.socket(kSockFamilyInet, kSockStream, kSockProtoTcp);
  if (s == kSockInvalid) {
    NetErrorReport("Create TCP socket", 1, "multi\\tcp", __LINE__);
    return 0;
  }
  SockAddrInet any{};
  // Port 0 and address 0 let the system choose, so this bind tests only that TCP/IP works at all
  // and clashes with no other program.
  any.family = kSockFamilyInet;
  if (WinSock.bind(s, &any, sizeof any) != 0) {
    NetErrorReport("Bind", 1, "multi\\tcp", __LINE__);
    WinSock.closesocket(s);
    return 0;
  }
  WinSock.closesocket(s);
  char name[501] = {};
  const SockHostEntry* host = nullptr;
  if (WinSock.gethostname(name, 500) == 0) host = WinSock.gethostbyname(name);
  if (!host || host->count <= 0) {
    NetErrorReport("Get local IP address", 1, "multi\\tcp", __LINE__);
    return 0;
  }
  t->localCount = 0;
  for (int i = 0; i < host->count && i < 3; ++i) {
    NetAddress& a = t->local[t->localCount++];
    a = NetAddress{};
    a.family = 1;
    a.address = WinSock.ntohl(host->addresses[i]);
  }
  return 1;
}

int Init(NetTransport* t, NetSessionObject* session) {
  t->initialised = 1;
  Target = NetTcpTargetFor(session);
  return 1;
}

void DefaultTarget(NetTransport* t, uint8_t* target12) {
  NetTarget d{NetBroadcastAddress(t->localCount ? t->local[0].address : 0), kNetDefaultPort, 0};
  NetTargetWrite(target12, d);
}

SockHandle Listen() {
  SockHandle s = WinSock.socket(kSockFamilyInet, kSockStream, kSockProtoTcp);
  if (s == kSockInvalid) {
    NetErrorReport("Open TCP socket", 1, "multi\\tcp", __LINE__);
    return kSockInvalid;
  }
  const char* failed = nullptr;
  SockAddrInet a{};
  a.family = kSockFamilyInet;
  a.port = WinSock.htons(Target.port);
  if (!NetSockNonBlocking(s))
    failed = "TCP socket ioctl";
  else if (WinSock.bind(s, &a, sizeof a) != 0)
    failed = "Bind failed";
  else if (WinSock.listen(s, 5) != 0)
    failed = "TCP Listen";
  if (failed) {
    // The error code is taken before closesocket, which may replace it.
    int e = WinSock.WSAGetLastError();
    // The port another program holds is said as the advertiser says it.
    if (e == kSockErrAddressInUse)
      NetSetLastError("Error: TCP port already in use.");
    else
      NetErrorReportCode(e, failed, 1, "multi\\tcp", __LINE__);
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  return s;
}

SockHandle Connect(const NetAddress* to) {
  if (!to) return kSockInvalid;
  SockHandle s = WinSock.socket(kSockFamilyInet, kSockStream, kSockProtoTcp);
  if (s == kSockInvalid) {
    NetErrorReport("Open TCP socket", 1, "multi\\tcp", __LINE__);
    return kSockInvalid;
  }
  if (!NetSockNonBlocking(s)) {
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  SockAddrInet a{};
  a.family = kSockFamilyInet;
  a.port = WinSock.htons(Target.port);  // the address's own port is not used
  a.address = WinSock.ntohl(to->address);  // (the byte swap is its own inverse)
  // On a non-blocking socket, connect normally answers would-block while the handshake goes on, so
  // that counts as started; the caller gets a socket that may not be connected yet.
  if (WinSock.connect(s, &a, sizeof a) != 0 && WinSock.WSAGetLastError() != kSockErrWouldBlock) {
    NetErrorReport("Connect failed", 1, "multi\\tcp", __LINE__);
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  return s;
}

void ToNetAddress(NetAddress* out, const void* socketAddress) {
  SockAddrInet in;
  std::memcpy(&in, socketAddress, sizeof in);
  *out = NetAddress{};
  out->family = 1;
  out->port = static_cast<uint16_t>(WinSock.htons(in.port));
  out->address = WinSock.ntohl(in.address);
}

// out needs room for a whole SockAddrInet; the returned size is the length to hand to sendto.
int ToSocketAddress(void* out, const NetAddress* in) {
  SockAddrInet a{};
  a.family = kSockFamilyInet;
  a.port = WinSock.htons(in->port);
  a.address = WinSock.ntohl(in->address);
  std::memcpy(out, &a, sizeof a);
  return sizeof a;
}

int AddressText(const NetAddress* a, char* out, size_t size) {
  if (!a || a->family != 1) return 0;
  std::snprintf(out, size, "%u.%u.%u.%u", a->address >> 24 & 0xFF, a->address >> 16 & 0xFF, a->address >> 8 & 0xFF,
                a->address & 0xFF);
  return 1;
}

}  // namespace


uint32_t NetBroadcastAddress(uint32_t a) {
  if ((a >> 29) == 0b110) return a | 0xFFu;       // class C
  if ((a >> 30) == 0b10) return a | 0xFFFFu;      // class B
  if ((a >> 31) == 0) return 0xFFFFFFFFu;         // class A
  return a | 0xFFFFFFu;                           // classes D and E
}

NetTarget& NetTcpTarget() { return Target; }

// Port and address are settled separately: a session without a port gets the default one, and a
// target that is not explicit gets the broadcast address in place of its own. A null session gets
// both.
NetTarget NetTcpTargetFor(const NetSessionObject* session) {
  NetTarget t = session ? NetTargetRead(session->target) : NetTarget{0, 0, 0};
  if (t.port == 0) t.port = kNetDefaultPort;
  if (!t.isExplicit) {
    NetTransport* tcp = NetTransportTcp();
    t.address = NetBroadcastAddress(tcp->localCount ? tcp->local[0].address : 0);
  }
  return t;
}

void NetDefaultTarget(uint8_t* target12) {
  NetGuard guard(NetLock());
  NetTransport* t = NetTransportFind(1);
  if (!t) {
    std::memset(target12, 0, 12);
    return;
  }
  t->defaultTarget(t, target12);
}

NetTransport* NetTransportTcp() {
  // The initialisers are positional and must follow the field order of NetTransport. Being static,
  // the record is built once, and every caller shares its local addresses and state.
  static NetTransport t{"TCP/IP", 1, 15, 0, 0, 0, {}, Probe, Init, NetUdpOpenAdvertiser, NetUdpSendAdvert, nullptr,
                        NetUdpSendQuery, Listen, Connect, ToNetAddress, ToSocketAddress, AddressText, DefaultTarget};
  return &t;
}
