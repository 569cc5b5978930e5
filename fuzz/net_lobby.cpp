// Fuzz target: the lobby packets a peer sends on a player link, as the host's and a client's
// link handlers dispatch them (joins, introductions, the mesh list, readiness, start, chat,
// status, game information, lobby messages). The first byte chooses the role (bit 0: the
// client's link to its host, else a link to the host), the second where the stream is cut in
// two. The transport connects nowhere: a mesh list names addresses that are never reached.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "multi/netcore.h"
#include "multi/nethost.h"
#include "platform/net.h"

namespace {

SockHandle NextConnect = kSockInvalid;

SockHandle Connect(const NetAddress*) {
  SockHandle s = NextConnect;
  NextConnect = kSockInvalid;
  return s;
}
SockHandle Listen() { return SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp); }
int SendAdvert(SockHandle, const NetAddress*, const char*, int) { return 1; }

NetTransport& Transport() {
  static NetTransport t = [] {
    NetTransport fake = *NetTransportTcp();
    fake.connect = Connect;
    fake.listen = Listen;
    fake.sendAdvert = SendAdvert;
    return fake;
  }();
  return t;
}

void CloseNow(SockHandle s) { SockClose(s); }

void Reset() {
  NetLinkCloseAll();
  NetRecordsFree();
  Net.transport = nullptr;
  Net.isHost = Net.gameStarted = Net.startPending = 0;
  Net.ownIndex = Net.hostIndex = -1;
  Net.advertiser = Net.listener = Net.query = kSockInvalid;
  std::memset(NetSettings, 0, sizeof NetSettings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = [] {
    char text[256];
    return WinSockLoad(text, sizeof text) == 1;
  }();
  if (!loaded || size < 2 || size > 16384) return 0;
  SockHandle pair[2];
  if (SockPair(pair) != 0) return 0;
  uint32_t on = 1;
  SockIoctl(pair[0], kSockFionbio, &on);
  SockIoctl(pair[1], kSockFionbio, &on);
  Reset();
  Net.transport = &Transport();
  bool client = data[0] & 1;
  if (client) {
    NetSessionObject session{};
    std::strcpy(session.callsign, "Joiner");
    NetAddress host{1, 1791, 0x7F000001, {}};
    NextConnect = pair[0];
    if (ClientConnect(&session, &host, "", 0) != pair[0]) {
      NextConnect = kSockInvalid;
      SockClose(pair[0]);
      SockClose(pair[1]);
      Reset();
      return 0;
    }
  } else {
    Net.isHost = 1;
    Net.ownIndex = Net.hostIndex = 0;
    std::strcpy(Net.ownCallsign, "Host");
    NetRecordCreateOwn("Host", 0);
    if (!NetLinkAdd(pair[0], HostLinkProc, 1)) {
      SockClose(pair[0]);
      SockClose(pair[1]);
      Reset();
      return 0;
    }
  }
  for (int i = 0; i < Net.linksUsed; ++i)
    if (Net.links[i].inUse) Net.links[i].closeFunction = CloseNow;  // nothing waits for a reset
  const uint8_t* stream = data + 2;
  size_t length = size - 2;
  size_t cut = length * data[1] / 256;
  for (int piece = 0; piece < 2; ++piece) {
    size_t from = piece == 0 ? 0 : cut, to = piece == 0 ? cut : length;
    if (to > from) SockSend(pair[1], stream + from, static_cast<int>(to - from), 0);
    // One packet per read event; the handler may change (the in-game handler after a start).
    for (int k = 0; k < 64; ++k) {
      NetLink* link = NetLinkFind(pair[0]);
      if (!link || !link->handler) break;
      link->handler(pair[0], kSockEventRead, 0, link);
    }
  }
  Reset();
  SockClose(pair[1]);
  return 0;
}
