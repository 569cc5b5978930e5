// The client role: browsing for games, joining one, building the mesh (connecting to the
// players of higher index and accepting those of lower), readiness and the start.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "multi/netcore.h"
#include "multi/nethost.h"
#include "platform/bytes.h"

namespace {

void Raise(int kind, int sub, const NetAddress& address, uint32_t status, const char* callsign, uint32_t lifetime) {
  if (!Net.callback) return;
  uint8_t body[kNetInfoSize] = {};
  NetAddressWrite(body, address);
  PutLeU32(body + kNetInfoStatus, status);
  std::snprintf(reinterpret_cast<char*>(body + kNetInfoCallsign), 32, "%.30s", callsign ? callsign : "");
  NetCleanText(reinterpret_cast<char*>(body + kNetInfoCallsign), 32);
  PutLeU32(body + kNetInfoLifetime, lifetime);
  Net.callback(kind, sub, body, sizeof body);
}


int AssignedIndex = -1;  // the index the host's introduction gave this player

// The players the host has listed (introductions and the mesh list), by index: a peer's
// greeting counts only from the address listed at its index.
struct Listed {
  bool valid;
  NetAddress address;
};
Listed ListedPlayers[kNetPlayers];

void List(int index, const NetAddress& address, bool valid) {
  if (index >= 0 && index < kNetPlayers) ListedPlayers[index] = Listed{valid, address};
}

NetAddress OwnAddress() {
  NetTransport* t = Net.transport;
  return t && t->localCount ? t->local[0] : NetAddress{};
}

void ClientLinkProc(SockHandle s, int event, int error, NetLink* link);

const char* CallsignOf(const NetLink* link) {
  return link->player >= 0 && link->player < kNetPlayers && Net.records[link->player]
             ? Net.records[link->player]->callsign
             : "";
}

void RaisePacketInfo(int kind, int sub, const uint8_t* p) {
  char callsign[31] = {};
  std::memcpy(callsign, p + 28, 30);
  Raise(kind, sub, NetAddressRead(p + 10), LeU32(p + 24), callsign, 0);
}

// NetEvent 17 with the GameInfo rebuilt from a type 38 packet.
void RaiseGameInfo(const uint8_t* p) {
  if (!Net.callback) return;
  uint8_t info[492] = {};
  PutLeU32(info, p[9]);
  PutLeU32(info + 4, p[11]);
  PutLeU32(info + 8, p[10]);
  std::memcpy(info + 12, p + 12, 80);
  std::memcpy(info + 92, p + 92, 79);
  size_t text = strnlen(reinterpret_cast<const char*>(p + 252), std::min<size_t>(319, NetPacketLength(p) - 252u));
  std::memcpy(info + 172, p + 252, text);
  Net.callback(17, 0, info, sizeof info);
}

void SendReadyToHost(NetLink* closeOnFailure) {
  if (Net.hostIndex < 0 || !NetSendSimple(Net.hostIndex, kPktReady))
    if (closeOnFailure) NetLinkCloseLater(closeOnFailure->socket);
}

void PeerReady(NetLink* link) {
  int i = link->player;
  if (i < 0 || !Net.records[i] || Net.records[i]->ready) return;
  NetMarkReady(link);
  link->handshakeDeadline = 0;
  link->retries = 0;
  link->retried = 0;
  NetPostJoined(i, Net.records[i]->callsign);
  if (NetAllReady()) {
    NetLinkSetAllPlayers(NetGameLinkProc, 1);
    SendReadyToHost(link);
  }
}

void Greeting(const uint8_t* p, NetLink* link) {
  if (link->outgoing) return;
  NetAddress inner = NetAddressRead(p + 10);
  if (link->address.family == 2 && !NetAddressEqual(&inner, &link->address)) {
    NetLinkClose(link->socket);
    return;
  }
  if (link->player >= 0) return;
  int index = LeU16(p + 8);
  char callsign[31] = {};
  std::memcpy(callsign, p + 28, 30);
  auto drop = [&](const char* why) {
    link->dropping = 1;
    NetLogDrop(link->address, callsign, why);
    NetLinkCloseLater(link->socket);
  };
  // The peer's index names one of the eight records: outside the table, the own index or
  // one in use, the link is closed.
  if (index >= kNetPlayers || index == Net.ownIndex || Net.records[index]) return drop("greeted with an index that is not free");
  // Mended: whoever connected to this player's listen socket and greeted with a free index
  // was taken as that player, its messages then arriving as that player's. The greeting
  // counts only from the address the host listed at that index.
  if (!ListedPlayers[index].valid || !NetAddressEqual(&ListedPlayers[index].address, &link->address))
    return drop("greeted as a player the host has not listed at that address");
  NetConnection* r = NetRecordCreate(callsign, link, index);
  if (!r) return;
  r->status = LeU32(p + 24);
  if (!NetSendSimple(index, kPktReady)) {
    NetLinkCloseLater(link->socket);
    return;
  }
  NetMarkReady(link);
  link->handshakeDeadline = 0;
  link->retries = 0;
  NetPostJoined(index, callsign);
  if (NetAllReady()) {
    if (!Net.gameStarted) {
      NetLinkSetAllPlayers(NetGameLinkProc, 1);
      SendReadyToHost(link);
    } else {
      NetLinkSetHandler(link->socket, NetGameLinkProc);
      NetLinkSetKind(link->socket, 1);
    }
  }
}

void MeshStart(const uint8_t* p, NetLink* link) {
  int count = LeU16(p + 4);
  // The count is checked against the table and the packet's length before any entry is read.
  if (count > kNetPlayers || NetPacketLength(p) < 8 + 48 * count) {
    NetLinkClose(link->socket);
    return;
  }
  NetMarkReady(link);
  // An entry of address family 0 is a free index (a player who left): nobody is there.
  auto empty = [p](int i) { return NetAddressRead(p + 8 + 48 * i).family == 0; };
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    List(i, NetAddressRead(p + 8 + 48 * i), !empty(i));
    listed += !empty(i);
  }
  // The own index is the one the host assigned: matching the local address fails when
  // players share one (loopback, address translation). The address is the fallback for a
  // host that introduced nobody (a game in progress).
  int own = AssignedIndex;
  if (own < 0)
    for (int i = 0; i < count; ++i) {
      NetAddress a = NetAddressRead(p + 8 + 48 * i);
      if (NetIsLocalAddress(&a)) {
        own = i;
        break;
      }
    }
  if (own >= 0 && own < count && !empty(own)) {
    Net.ownIndex = own;
    char callsign[31] = {};
    std::memcpy(callsign, p + 8 + 48 * own + 18, 30);
    if (!Net.records[own]) NetRecordCreateOwn(callsign, own);
  }
  if (listed == Net.joinedCount && NetAllReady()) {
    NetLinkSetAllPlayers(NetGameLinkProc, 1);
    SendReadyToHost(link);
    Net.gameStarted = 1;
    return;
  }
  for (int i = Net.gameStarted ? 0 : Net.ownIndex + 1; i < count; ++i) {
    if (i == Net.ownIndex || i == Net.hostIndex || Net.records[i] || empty(i)) continue;
    const uint8_t* e = p + 8 + 48 * i;
    NetAddress address = NetAddressRead(e);
    SockHandle s = Net.transport->connect(&address);
    if (s == kSockInvalid) continue;
    if (!NetLinkAdd(s, ClientLinkProc, 2)) {
      WinSock.closesocket(s);
      continue;
    }
    NetLink* l = NetLinkFind(s);
    l->state = 1;
    l->connectRole = 2;
    l->outgoing = 1;
    l->address = address;
    char callsign[31] = {};
    std::memcpy(callsign, e + 18, 30);
    NetRecordCreate(callsign, l, i);
    set_wsaselect(s);
  }
  Net.gameStarted = 1;
}

bool FromHost(const NetLink* link) { return link->player >= 0 && link->player == Net.hostIndex; }

void ClientDispatch(const uint8_t* p, NetLink* link) {
  SockHandle s = link->socket;
  uint16_t type = NetPacketType(p);
  // Mended: the start, the flags, a player's status and the game information were taken from
  // any link, so that a peer of the mesh, or anybody who connected to the listen socket,
  // could start this player's game, open or close it to joiners, or speak for another
  // player. Only the host sends them.
  if ((type == kPktStart || type == kPktFlags || type == kPktStatus || type == kPktGameInfo) && !FromHost(link)) return;
  switch (type) {
    case kPktCode:
      // A refusal counts from the host (before its welcome too) or a peer; a stranger on the
      // listen socket is only closed (its code would be shown as the game's answer).
      if (link->outgoing || link->player >= 0) Raise(3, static_cast<int>(LeU32(p + 4)), link->address, 0, CallsignOf(link), 0);
      NetLinkClose(s);
      return;
    case kPktReady: PeerReady(link); return;
    case kPktStart:
      if (Net.callback) Net.callback(10, 0, nullptr, 0);
      NetLinkSetHandler(s, NetGameLinkProc);
      NetLinkSetKind(s, 1);
      if (!(NetSettings[1] & 1))
        for (SockHandle* h : {&Net.advertiser, &Net.listener, &Net.query})
          if (*h != kSockInvalid) {
            NetLinkClose(*h);
            *h = kSockInvalid;
          }
      return;
    case kPktPing: NetPingAnswer(p, link->player); return;
    case kPktPong:
      if (NetPongReceived(p, link->player)) {
        if (!NetSendSimple(link->player, kPktReady)) {
          NetLinkClose(s);
          return;
        }
        PeerReady(link);
      }
      return;
    case kPktHandshakeAck:
      link->handshakeDeadline = 0;
      link->retries = 0;
      link->retried = 0;
      return;
    case kPktChat:
      // Lines for everybody come from the host only.
      if (FromHost(link)) NetPostText(5, reinterpret_cast<const char*>(p + 4));
      return;
    case kPktWelcome: {
      int host = LeU16(p + 12);
      // The host's index names one of the eight records: checked, and the link closed on a
      // bad one.
      // Mended: a welcome was taken on any link, so that whoever connected to this player's
      // listen socket and welcomed it with a free index became its host (and the real host's
      // start, mesh list and mission were then ignored as a stranger's). It counts only on
      // the link this player opened to the host it joins.
      if (!link->toHost || host >= kNetPlayers || link->player >= 0 || Net.records[host]) {
        NetLogDrop(link->address, CallsignOf(link),
                   link->toHost ? "welcomed this player again, or with an index it cannot have" : "welcomed this player on a link it did not open to its host");
        NetLinkClose(s);
        return;
      }
      link->handshakeDeadline = 0;
      link->retries = 0;
      char callsign[31] = {};
      std::memcpy(callsign, p + 14, 30);
      Net.hostIndex = host;
      AssignedIndex = -1;
      for (Listed& l : ListedPlayers) l = Listed{};
      if (NetRecordCreate(callsign, link, host)) Raise(1, 0, link->address, 0, callsign, 0);
      Net.gameStarted = LeU32(p + 8) & 1;
      return;
    }
    case kPktJoin:
      NetSendCode(3, s);
      NetLinkClose(s);
      return;
    case kPktFlags:
      if (LeU32(p + 4) & 1) NetSettings[1] = (NetSettings[1] & ~1u) | (LeU32(p + 8) & 1);
      return;
    case kPktPlayerJoined:
    case kPktPlayerLeft: {
      // Introductions count only from the host; the one that names this player's own
      // callsign carries the index the host assigned.
      if (!FromHost(link)) return;
      int index = LeU16(p + 8);
      if (index >= kNetPlayers) {
        NetLinkClose(s);
        return;
      }
      if (NetPacketType(p) == kPktPlayerJoined && std::strncmp(reinterpret_cast<const char*>(p + 28), Net.ownCallsign, 30) == 0)
        AssignedIndex = index;
      List(index, NetAddressRead(p + 10), NetPacketType(p) == kPktPlayerJoined);
      RaisePacketInfo(4, NetPacketType(p) == kPktPlayerJoined ? 0 : 1, p);
      // Mended: a player the host has let go (it left, or went silent) kept its link here: a
      // client still waiting for that player's ready while building the mesh waited until
      // it gave up the whole game. The link to it closes, and with everybody else ready this
      // client says it is ready.
      if (type == kPktPlayerLeft && index != Net.ownIndex && index != Net.hostIndex && Net.records[index]) {
        NetConnection* gone = Net.records[index];
        if (NetLink* l = NetLinkFind(gone->socket)) {
          NetLogDrop(l->address, gone->callsign, "the host says it has left");
          l->dropping = 1;
        }
        NetLinkClose(gone->socket);
        bool meshUnderWay = Net.ownIndex >= 0 && Net.records[Net.ownIndex] && link->handler == ClientLinkProc;
        if (meshUnderWay && NetAllReady()) {
          NetLinkSetAllPlayers(NetGameLinkProc, 1);
          SendReadyToHost(link);
        }
      }
      return;
    }
    case kPktGreeting: Greeting(p, link); return;
    case kPktMeshStart:
      if (FromHost(link)) MeshStart(p, link);
      return;
    case kPktStatus: RaisePacketInfo(16, 0, p); return;
    case kPktGameInfo: RaiseGameInfo(p); return;
    case kPktRaw:
      // Mended: the lobby's messages (a mission file among them) were taken from anybody who
      // connected to the listen socket; they count only from the host's or a peer's link.
      if (link->player >= 0 && link->player < kNetPlayers && Net.records[link->player] && Net.callback)
        // Mended: sent with sub-kind 0 whoever sent it; now the sending link's player index.
        Net.callback(18, link->player, p + 4, NetPacketLength(p) - 4u);
      return;
    default: return;
  }
}

void ClientLinkProc(SockHandle s, int event, int error, NetLink* link) {
  NetGuard guard(NetLock());
  if (!link) link = NetLinkFind(s);
  if (!link) return;
  NetAddress address = link->address;
  if (event == kSockEventRead) {
    uint8_t p[kNetPacketMax + 1];
    int got = error ? 0 : pkt_sock_read(p, s);
    if (got == 2) return;
    // The host's link is not held to the lobby's budget: the mission comes that way.
    if (got == 1 && !FromHost(link) && !NetLobbyWithinBudget(link, p)) {
      NetLogDrop(address, CallsignOf(link), kNetLobbyBudgetText);
      got = 0;
      link->dropping = 1;
    } else if (got == 1) {
      p[NetPacketLength(p)] = 0;  // texts end with their packet
      ClientDispatch(p, link);
      return;
    }
    char callsign[31] = {};
    std::snprintf(callsign, sizeof callsign, "%.30s", CallsignOf(link));
    if (!link->dropping) NetLogDrop(address, callsign, error ? "its connection failed" : NetLastErrorText());
    NetLinkClose(s);
    Raise(2, s & 0xFFFF, address, 0, callsign, 0);
    return;
  }
  if (event == kSockEventWrite) {
    NetDrainLink(link);
    return;
  }
  if (event == kSockEventAccept) {
    NetAccept(s, ClientLinkProc);
    return;
  }
  if (event == kSockEventConnect && !error) {
    link->selectKind = 1;
    set_wsaselect(s);
    link->handshakeDeadline = NetNow() + 4000;
    if (!link->retried) link->retries = 4;
    bool sent;
    if (link->connectRole == 1) {
      link->connectRole = 0;
      sent = NetSendJoin(s, Net.ownCallsign, OwnAddress(), NetSettingsPassword(), Net.ownStatus);
    } else {
      sent = NetSendPlayerInfoOn(s, kPktGreeting, Net.ownIndex, Net.ownCallsign, OwnAddress(), Net.ownStatus);
    }
    if (!sent) {
      link->handshakeDeadline = NetNow();
      if (!link->retried) link->retries = 4;
    }
    return;
  }
  char callsign[31] = {};
  std::snprintf(callsign, sizeof callsign, "%.30s", CallsignOf(link));
  if (link->connectRole == 1 && Net.connectDeadline && static_cast<int32_t>(NetNow() - Net.connectDeadline) < 0) {
    NetLinkClose(s);
    SockHandle again = Net.transport ? Net.transport->connect(&address) : kSockInvalid;
    if (again == kSockInvalid || !NetLinkAdd(again, ClientLinkProc, 2)) {
      if (Net.callback) Net.callback(2, 65535, nullptr, 0);
      return;
    }
    NetLink* l = NetLinkFind(again);
    l->address = address;
    l->outgoing = 1;
    l->connectRole = 1;
    l->toHost = 1;
    set_wsaselect(again);
    return;
  }
  if (link->connectRole == 2 && link->state == 1 && Net.hostIndex >= 0 && Net.records[Net.hostIndex]) {
    char line[128];
    std::snprintf(line, sizeof line, "'%s' could not connect to '%s'.", Net.ownCallsign, callsign);
    NetSendTextOn(Net.records[Net.hostIndex]->socket, kPktChatToHost, line);
    NetSendCode(6, s);
    NetLinkClose(Net.records[Net.hostIndex]->socket);
  }
  if (NetLinkFind(s)) NetLinkClose(s);
  Raise(2, s & 0xFFFF, address, 0, callsign, 0);
}

// The answers on the query link. False for a player list whose count does not fit the table
// or the packet (the link is then closed).
bool ClientQueryReply(const uint8_t* p) {
  switch (NetPacketType(p)) {
    case kPktPlayerList: {
      int count = LeU16(p + 4);
      if (count > kNetPlayers || NetPacketLength(p) < 8 + 48 * count) return false;
      for (int i = count - 1; i >= 0; --i) {
        const uint8_t* e = p + 8 + 48 * i;
        if (NetAddressRead(e).family == 0) continue;  // a free index
        char callsign[31] = {};
        std::memcpy(callsign, e + 18, 30);
        Raise(12, 0, NetAddressRead(e), LeU32(e + 14), callsign, 0);
      }
      return true;
    }
    case kPktPlayerJoined: RaisePacketInfo(12, 0, p); return true;
    case kPktPlayerLeft: RaisePacketInfo(12, 1, p); return true;
    case kPktStatus: RaisePacketInfo(16, 0, p); return true;
    case kPktGameInfo: RaiseGameInfo(p); return true;
    default: return true;
  }
}

void ClientQueryLinkProc(SockHandle s, int event, int error, NetLink* link) {
  NetGuard guard(NetLock());
  if (!link) link = NetLinkFind(s);
  if (!link) return;
  NetAddress address = link->address;
  auto ended = [&] {
    char callsign[31] = {};
    std::snprintf(callsign, sizeof callsign, "%.30s", CallsignOf(link));
    NetLinkClose(s);
    Raise(13, s & 0xFFFF, address, 0, callsign, 0);
  };
  if (event == kSockEventConnect && !error) {
    link->selectKind = 1;
    set_wsaselect(s);
    uint8_t request[4];
    NetPacketHeader(request, kPktInfoRequest, 4);
    if (!NetSendOn(s, request)) ended();
    return;
  }
  if (event == kSockEventRead) {
    uint8_t p[kNetPacketMax + 1];
    int got = error ? 0 : pkt_sock_read(p, s);
    if (got == 2) return;
    if (got == 1) {
      p[NetPacketLength(p)] = 0;  // texts end with their packet
      if (ClientQueryReply(p)) return;
    }
    ended();
    return;
  }
  if (event == kSockEventWrite) return;
  ended();
}

// Registers a connecting socket as an outgoing link to the address; a socket the link table
// cannot take is closed and null answered.
NetLink* AddOutgoingLink(SockHandle s, NetLinkHandler handler, const NetAddress* address) {
  if (!NetLinkAdd(s, handler, 2)) {
    WinSock.closesocket(s);
    return nullptr;
  }
  NetLink* link = NetLinkFind(s);
  link->address = *address;
  link->outgoing = 1;
  return link;
}

}  // namespace

SockHandle ClientQueryGame(const NetAddress* address) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !Net.transport || !address) return kSockInvalid;
  if (Net.query != kSockInvalid) NetLinkClose(Net.query);
  Net.query = kSockInvalid;
  SockHandle s = Net.transport->connect(address);
  if (s == kSockInvalid) return kSockInvalid;
  if (!AddOutgoingLink(s, ClientQueryLinkProc, address)) return kSockInvalid;
  Net.query = s;
  set_wsaselect(s);
  return s;
}

void ClientCloseQuery() {
  NetGuard guard(NetLock());
  if (Net.query != kSockInvalid) NetLinkClose(Net.query);
  Net.query = kSockInvalid;
}

void NetDatagramDispatch(const uint8_t* p, const NetAddress* sender) {
  uint16_t type = NetPacketType(p);
  if (type == kPktQuery) {
    HostAnswerQuery(sender);
    return;
  }
  if (type != kPktAdvert && type != kPktWithdrawn) return;
  char name[49] = {};
  std::memcpy(name, p + 4, 48);
  char identity[32], callsign[32];
  if (!NetAdvertParse(name, identity, sizeof identity, callsign, sizeof callsign)) return;
  if (std::strncmp(identity, "KQ7", 80) != 0) return;
  uint32_t period = Net.transport ? Net.transport->period : 0;
  Raise(11, type == kPktAdvert ? 0 : 1, *sender, 0, callsign, type == kPktAdvert ? period + period / 4 : 0);
}

void NetDatagramProc(SockHandle s, int event, int error, NetLink*) {
  if (event != kSockEventRead) return;
  if (!error) {
    uint8_t d[kNetPacketMax];
    uint8_t from[32] = {};
    int fromLength = sizeof from;
    int n = WinSock.recvfrom(s, d, sizeof d, 0, from, &fromLength);
    if (n >= 0) {
      NetAddress sender;
      Net.transport->toNetAddress(&sender, from);
      if (NetIsLocalAddress(&sender)) return;
      if (!Net.transport->parseReply) {
        // Mended: the answer to a query is a 66-byte advertisement, so that a short query
        // (4 bytes from anybody, its sender's address forged) made this host a reflector that
        // sent out many times what it was sent. A query is answered only when it is at least
        // as long as the answer (ours are 66 bytes).
        if (n >= 4 && NetPacketType(d) == kPktQuery && n < 66) return;
        if (n >= 4 && n <= kNetPacketMax) {
          // A datagram shorter than its type's layout is read as zero-padded.
          uint8_t packet[kNetPacketMax] = {};
          std::memcpy(packet, d, static_cast<size_t>(n));
          NetDatagramDispatch(packet, &sender);
        }
        return;
      }
      uint8_t packet[kNetPacketMax];
      int iterator = -1;
      NetAddress from2;
      while (Net.transport->parseReply(d, n, packet, &from2, &iterator)) {
        if (NetPacketType(packet) == kPktQuery) from2 = sender;
        NetDatagramDispatch(packet, &from2);
      }
      return;
    }
    error = WinSock.WSAGetLastError();
  }
  if (error == kSockErrWouldBlock || error == 0) return;
  // Mended: a receive error closed the advertiser for the rest of the session, and such an
  // error is what one datagram from anybody brings about (one too long for the buffer, or the
  // notice that an earlier datagram found nobody). Those concern that datagram only: it is
  // ignored and the advertiser goes on answering.
  if (error == kSockErrMessageSize || error == kSockErrConnReset || error == kSockErrRefused || error == 10051 ||
      error == 10065)
    return;  // (10051, 10065: the network or host of an earlier datagram unreachable)
  NetErrorReportCode(error, "pkt_sock_read()", 1, "multi\\netslave", __LINE__);
  NetLinkCloseLater(s);
}

int NetBrowseStart() {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !Net.transport) return 0;
  Net.isHost = 0;
  char text[256];
  SockHandle a = Net.transport->openAdvertiser(Net.transport, Net.session, 4, text, sizeof text);
  if (a == kSockInvalid) {
    if (text[0]) {
      NetSetLastError("%s", text);
      NetPostText(8, text);
    }
    return 0;
  }
  Net.advertiser = a;
  NetTaskEnable(1);
  if (!NetLinkAdd(a, NetDatagramProc, 1)) return 0;
  Net.transport->sendQuery(a, 0, Net.hasQueryTargets ? Net.queryTargets : nullptr);
  Net.nextQueryTime = 0;
  set_wsaselect(a);
  return 1;
}

int NetSetDirectQuery(int on, const NetAddress* address) {
  NetGuard guard(NetLock());
  if (!Net.transport) return 0;
  if (!on) {
    Net.hasQueryTargets = 0;
    return 1;
  }
  if (Net.advertiser == kSockInvalid || !address) return 0;
  Net.queryTargets[0] = *address;
  Net.queryTargets[1] = NetAddress{};
  Net.hasQueryTargets = 1;
  Net.transport->sendQuery(Net.advertiser, 0, Net.queryTargets);
  Net.nextQueryTime = 0;
  return 1;
}

SockHandle ClientConnect(NetSessionObject* session, const NetAddress* host, const char*, int seconds) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !Net.transport || !session || !host) return kSockInvalid;
  SockHandle listener = Net.transport->listen();
  Net.isHost = 0;
  std::memcpy(Net.ownCallsign, session->callsign, 30);
  if (listener == kSockInvalid) {
    NetSetLastError("Could not create network socket.");
    return kSockInvalid;
  }
  Net.listener = listener;
  NetLinkAdd(listener, ClientLinkProc, 3);
  AssignedIndex = -1;
  for (Listed& l : ListedPlayers) l = Listed{};
  Net.connectDeadline = seconds ? NetNow() + static_cast<uint32_t>(seconds) * 1000 : 0;
  SockHandle s = Net.transport->connect(host);
  if (s == kSockInvalid) {
    if (Net.callback) Net.callback(2, 65535, nullptr, 0);
    return kSockInvalid;
  }
  NetLink* link = AddOutgoingLink(s, ClientLinkProc, host);
  if (!link) return kSockInvalid;
  link->connectRole = 1;
  link->toHost = 1;
  set_wsaselect(listener);
  set_wsaselect(s);
  return s;
}

void ClientInGameControl(NetLink* link, const uint8_t* packet) {
  NetGuard guard(NetLock());
  if (Net.isHost || !link || link->player < 0 || link->player != Net.hostIndex) return;
  uint16_t type = NetPacketType(packet);
  if (type == kPktStart || type == kPktFlags || type == kPktPlayerJoined || type == kPktPlayerLeft)
    ClientDispatch(packet, link);
}

void ClientQueryTask() {
  if (!Net.transport || Net.advertiser == kSockInvalid) return;
  uint32_t now = NetNow();
  if (static_cast<int32_t>(now - Net.nextQueryTime) < 0 && Net.nextQueryTime != 0) return;
  Net.transport->sendQuery(Net.advertiser, 0, Net.hasQueryTargets ? Net.queryTargets : nullptr);
  Net.nextQueryTime = now + Net.transport->period * 1000;
}

void ClientWatchdog() {
  NetGuard guard(NetLock());
  uint32_t now = NetNow();
  for (int i = 0; i < Net.linksUsed; ++i) {
    NetLink& l = Net.links[i];
    if (!l.inUse || !l.handshakeDeadline || static_cast<int32_t>(now - l.handshakeDeadline) < 0) continue;
    NetAddress address = l.address;
    char callsign[31] = {};
    std::snprintf(callsign, sizeof callsign, "%.30s", CallsignOf(&l));
    SockHandle old = l.socket;
    if (l.retries <= 0 || !Net.transport) {
      NetLinkClose(old);
      Raise(2, old & 0xFFFF, address, 0, callsign, 0);
      continue;
    }
    l.retries--;
    l.retried = 1;
    // The new connection is started before the old socket goes, so that a failure closes the
    // link through its own socket once.
    SockHandle s = Net.transport->connect(&address);
    if (s == kSockInvalid) {
      NetLinkClose(old);
      Raise(2, old & 0xFFFF, address, 0, callsign, 0);
      continue;
    }
    NetSockHardClose(old);
    l.socket = s;
    l.handshakeDeadline = now + 4000;
    l.connectRole = 0;
    l.selectKind = 2;
    if (l.player >= 0 && l.player < kNetPlayers) {
      Net.playerSockets[l.player] = s;
      if (Net.records[l.player]) Net.records[l.player]->socket = s;
    }
    set_wsaselect(s);
  }
}

void NetStopSearch() {
  NetGuard guard(NetLock());
  NetTaskDisable(1);
  if (Net.advertiser != kSockInvalid) NetLinkClose(Net.advertiser);
  Net.advertiser = kSockInvalid;
}

void NetSetPlayerStatus(uint32_t status) {
  NetGuard guard(NetLock());
  Net.ownStatus = status;
  if (!Net.transport || Net.ownIndex < 0) return;
  uint8_t p[88];
  NetBuildPlayerInfo(p, kPktStatus, Net.ownIndex, Net.ownCallsign, OwnAddress(), status);
  if (Net.isHost) {
    NetSendToAll(p);
    Raise(12, 0, OwnAddress(), status, Net.ownCallsign, 0);
  } else if (Net.hostIndex >= 0 && Net.records[Net.hostIndex]) {
    NetSendPacket(p, Net.hostIndex);
  }
}
