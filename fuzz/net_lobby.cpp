// Fuzz target: the lobby packets a peer sends on a link, as the link handlers dispatch them
// (joins, introductions, the mesh list, readiness, start, chat, status, game information, lobby
// messages, greetings, the answers to a game query). The first byte chooses the link (its low
// two bits: 0 a client's link to the host, 1 the client's link to its host, 2 a link a peer
// opened to the client after the host listed that peer, 3 the query link to a game), the
// second where the stream is cut in two. The transport connects nowhere: a mesh list names
// addresses that are never reached.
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

// Runs the link's handler for read events until it has nothing more (at most 64 packets); the
// handler may change (the in-game handler after a start).
void Serve(SockHandle s) {
  for (int k = 0; k < 64; ++k) {
    NetLink* link = NetLinkFind(s);
    if (!link || !link->handler) break;
    link->handler(s, kSockEventRead, 0, link);
  }
}

int Ignore(int, int, const void*, size_t) { return 1; }

void Reset() {
  Net.callback = nullptr;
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
  const int role = data[0] & 3;
  SockHandle hostEnd = kSockInvalid;  // the test's end of the client's host link (roles 2)
  if (role == 0) {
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
  } else if (role == 3) {
    NetAddress game{1, 1791, 0x7F000001, {}};
    NextConnect = pair[0];
    if (ClientQueryGame(&game) != pair[0]) {
      NextConnect = kSockInvalid;
      SockClose(pair[0]);
      SockClose(pair[1]);
      Reset();
      return 0;
    }
    NetLinkFind(pair[0])->handler(pair[0], kSockEventConnect, 0, NetLinkFind(pair[0]));
  } else {
    // Role 2: the client's host link comes first, on a pair of its own: the host welcomes the
    // client and lists a peer at 127.0.0.7 as player 2; the input then arrives on a link that
    // peer opened to the client.
    SockHandle host[2] = {pair[0], pair[1]};
    if (role == 2 && SockPair(host) == 0) {
      SockIoctl(host[0], kSockFionbio, &on);
      SockIoctl(host[1], kSockFionbio, &on);
    }
    NetSessionObject session{};
    std::strcpy(session.callsign, "Joiner");
    NetAddress hostAddress{1, 1791, 0x7F000001, {}};
    NextConnect = host[0];
    if (ClientConnect(&session, &hostAddress, "", 0) != host[0]) {
      NextConnect = kSockInvalid;
      for (SockHandle h : {pair[0], pair[1], host[0], host[1]}) SockClose(h);
      Reset();
      return 0;
    }
    if (role == 2) {
      Net.callback = Ignore;
      NetLinkFind(host[0])->closeFunction = CloseNow;
      uint8_t welcome[74], peer[88];
      NetBuildWelcome(welcome, 0, "Host", 0);
      NetBuildPlayerInfo(peer, kPktPlayerJoined, 2, "Peer", NetAddress{1, 0, 0x7F000007, {}}, 0);
      SockSend(host[1], welcome, sizeof welcome, 0);
      SockSend(host[1], peer, sizeof peer, 0);
      Serve(host[0]);
      hostEnd = host[1];
      if (!NetLinkAdd(pair[0], NetLinkFind(Net.listener)->handler, 1)) {
        for (SockHandle h : {pair[0], pair[1], host[1]}) SockClose(h);
        Reset();
        return 0;
      }
      NetLinkFind(pair[0])->address = NetAddress{1, 0, 0x7F000007, {}};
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
    Serve(pair[0]);
    NetLinkRunDeferred();
  }
  if (hostEnd != kSockInvalid) SockClose(hostEnd);
  Reset();
  SockClose(pair[1]);
  return 0;
}
