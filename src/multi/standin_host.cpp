// NOT YET BUILT: the host and client roles and the in-game data streams. Until they land,
// this stand-in gives the least of them that the transport needs end to end: a host that
// advertises, answers queries and takes join requests (refusing a ninth player with code 4,
// another game with 8 and a used callsign with 10) and welcomes the player; a client that
// browses, hears advertisements and joins. No mesh, readiness, chat or game start.
#include <cstdio>
#include <cstring>

#include "multi/netcore.h"
#include "multi/nethost.h"
#include "platform/bytes.h"

namespace {

// The game tag this host advertises. HostAdvertiseStart sets it, and the periodic advert, the
// query answer and the withdrawal in HostStop all build their name from it, so a withdrawal names
// the same game as the adverts did.
char Identity[8] = "KQ7";

// Packs one event into a body on the stack, so the callback's pointer is good only during the
// call. The body starts zeroed, and a callsign is cut to 30 characters.
void Raise(int kind, int sub, const NetAddress& address, uint32_t status, const char* callsign, uint32_t lifetime) {
  if (!Net.callback) return;
  uint8_t body[kNetInfoSize] = {};
  NetAddressWrite(body, address);
  PutLeU32(body + kNetInfoStatus, status);
  std::snprintf(reinterpret_cast<char*>(body + kNetInfoCallsign), 32, "%.30s", callsign ? callsign : "");
  PutLeU32(body + kNetInfoLifetime, lifetime);
  Net.callback(kind, sub, body, sizeof body);
}

// A refusal: the code goes out on the link, which then closes.
void Refuse(NetLink* link, uint32_t code) {
  SockHandle s = link->socket;
  NetSendCode(code, s);
  NetLinkClose(s);
}

// The checks run before a record exists, so a refused player leaves nothing in the table to undo.
// Event 1 is raised only after the welcome went out.
void HostHandleJoin(const uint8_t* p, NetLink* link) {
  if (Net.startPending) return Refuse(link, 7);
  if (Net.joinedCount >= kNetPlayers) return Refuse(link, 4);
  // One byte longer than the field copied into it and zeroed, so the text is terminated even when
  // the packet fills all seven bytes. The limit of 80 below is never reached: both strings end
  // sooner, which makes it a whole-string compare.
  char identity[8] = {};
  std::memcpy(identity, p + 27, 7);
  if (std::strncmp(identity, "KQ7", 80) != 0) return Refuse(link, 8);
  // A link that already carries a player gets no second record; its repeated join is dropped
  // without an answer.
  if (link->player >= 0) return;
  char callsign[31] = {};
  std::memcpy(callsign, p + 64, 30);
  for (int i = 0; i < kNetPlayers; ++i)
    if (Net.records[i] && Net.records[i]->joined && std::strncmp(Net.records[i]->callsign, callsign, 30) == 0)
      return Refuse(link, 10);
  int index = NetChoosePlayerIndex();
  NetConnection* r = index >= 0 ? NetRecordCreate(callsign, link, index) : nullptr;
  if (!r) return Refuse(link, 4);
  // Stored before the event is raised, because Raise takes the status from the record.
  r->status = LeU32(p + 22);
  if (!NetSendWelcome(index, Net.ownIndex, Net.ownCallsign, Net.gameStarted)) return;
  Raise(1, 0, r->address, r->status, r->callsign, 0);
}

// Serves the listening socket and, passed on through NetAccept, the links accepted from it.
void HostLinkProc(SockHandle s, int event, int error, NetLink* link) {
  switch (event) {
    case kSockEventRead: {
      uint8_t p[kNetPacketMax];
      // A socket error is treated like a read result of 0, so both close the link. A result of 2
      // leaves the link open with no packet to handle.
      int got = error ? 0 : pkt_sock_read(p, s);
      if (got == 2) return;
      if (got == 0) {
        NetLinkClose(s);  // a lost or misbehaving player (raises event 12 for a joined one)
        return;
      }
      if (NetPacketType(p) == kPktJoin) HostHandleJoin(p, link);
      return;
    }
    case kSockEventWrite: NetDrainLink(link); return;
    case kSockEventAccept: NetAccept(s, HostLinkProc); return;
    case kSockEventClose: NetLinkClose(s); return;
    default: return;
  }
}

// Branches that finish their work return. What reaches the end is a link to give up: a failed
// connect, a close, a read error or result 0, or a welcome that was not accepted.
void ClientLinkProc(SockHandle s, int event, int error, NetLink* link) {
  NetAddress address = link->address;
  if (event == kSockEventConnect && !error) {
    link->selectKind = 1;
    set_wsaselect(s);
    // ClientConnect sets this role on the link to the host. Clearing it before the send means the
    // join goes out once. If the send fails, the handshake deadline is set to now instead of
    // closing the link here.
    if (link->connectRole == 1) {
      link->connectRole = 0;
      NetTransport* t = Net.transport;
      NetAddress own = t && t->localCount ? t->local[0] : NetAddress{};
      if (!NetSendJoin(s, Net.ownCallsign, own, NetSettingsPassword(), Net.ownStatus)) link->handshakeDeadline = NetNow();
    }
    return;
  }
  if (event == kSockEventRead && !error) {
    uint8_t p[kNetPacketMax];
    int got = pkt_sock_read(p, s);
    if (got == 2) return;
    if (got == 1) {
      uint16_t type = NetPacketType(p);
      if (type == kPktWelcome) {
        int host = LeU16(p + 12);
        // A second welcome on a link that already has a player is turned down here too, and also
        // falls through to the close.
        if (host >= kNetPlayers || link->player >= 0) {
          // A player index outside the table is refused with the link.
        } else {
          char callsign[31] = {};
          std::memcpy(callsign, p + 14, 30);
          Net.hostIndex = host;
          if (NetRecordCreate(callsign, link, host)) Raise(1, 0, address, 0, callsign, 0);
          return;
        }
      } else if (type == kPktCode) {
        // The host's code becomes the event's sub kind: a callsign refused with 10 arrives as
        // event 3.10. Returning here keeps event 2 from following it.
        Raise(3, static_cast<int>(LeU32(p + 4)), address, 0, "", 0);
        NetLinkClose(s);
        return;
      } else {
        return;  // the rest of the client's packets come with the client role
      }
    }
  }
  if (event == kSockEventWrite) {
    NetDrainLink(link);
    return;
  }
  if (event == kSockEventAccept) {
    NetAccept(s, ClientLinkProc);
    return;
  }
  // The callsign and the joined state are taken before the close, since closing a link can free
  // the player's record.
  char callsign[31] = {};
  if (link->player >= 0 && Net.records[link->player]) std::memcpy(callsign, Net.records[link->player]->callsign, 30);
  bool joined = link->player >= 0;
  NetLinkClose(s);
  if (!joined) Raise(2, s & 0xFFFF, address, 0, callsign, 0);
}

}  // namespace

// Builds the dotted name that NetAdvertParse takes apart: identity KQ7 and callsign Ann give
// "ZRGAME.KQ7.Ann."
void NetAdvertName(char* out, size_t size, const char* callsign, const char* identity) {
  std::snprintf(out, size, "ZRGAME.%s.%.30s.", identity ? identity : "", callsign ? callsign : "");
}

// Splits "ZRGAME.KQ7.Ann." into "KQ7" and "Ann". The identity must be closed by a dot, while the
// callsign may also end with the string. On 0 neither output has been written.
int NetAdvertParse(const char* name, char* identity, size_t identitySize, char* callsign, size_t callsignSize) {
  if (!name || std::strncmp(name, "ZRGAME.", 7) != 0) return 0;
  const char* p = name + 7;
  size_t n = 0;
  while (p[n] && p[n] != '.' && n < 29) ++n;
  if (p[n] != '.') return 0;
  std::snprintf(identity, identitySize, "%.*s", static_cast<int>(n), p);
  p += n + 1;
  n = 0;
  while (p[n] && p[n] != '.' && n < 29) ++n;
  std::snprintf(callsign, callsignSize, "%.*s", static_cast<int>(n), p);
  return 1;
}

SockHandle HostAdvertiseStart(NetSessionObject* session, const char* identity) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !Net.transport || !session || !identity || std::strlen(identity) >= 7) return kSockInvalid;
  std::snprintf(Identity, sizeof Identity, "%s", identity);
  int index = NetChoosePlayerIndex();
  Net.isHost = 1;
  Net.ownIndex = Net.hostIndex = index;
  SockHandle listener = Net.transport->listen();
  if (listener == kSockInvalid) return kSockInvalid;
  if (!NetLinkAdd(listener, HostLinkProc, 3)) {
    // Without a link there is nothing for NetLinkClose to find, so the bare socket is closed
    // directly. Once the link exists, failures go through NetLinkClose.
    WinSock.closesocket(listener);
    return kSockInvalid;
  }
  Net.listener = listener;
  std::memcpy(Net.ownCallsign, session->callsign, 30);
  if (NetConnection* own = NetRecordCreateOwn(Net.ownCallsign, index))
    if (Net.transport->localCount) own->address = Net.transport->local[0];
  // An advertiser that is already open is kept and used again.
  if (Net.advertiser == kSockInvalid) {
    char text[256];
    SockHandle a = Net.transport->openAdvertiser(Net.transport, session, 4, text, sizeof text);
    if (a == kSockInvalid) {
      if (text[0]) NetPostText(8, text);
      NetLinkClose(listener);
      return kSockInvalid;
    }
    if (!NetLinkAdd(a, NetDatagramProc, 1)) {
      WinSock.closesocket(a);
      return kSockInvalid;
    }
    Net.advertiser = a;
  }
  // Zero means due now: HostAdvertiseTask sends on its next run without comparing times.
  Net.nextAdvertTime = 0;
  NetTaskEnable(0);
  set_wsaselect(listener);
  set_wsaselect(Net.advertiser);
  NetAddress first = Net.transport->localCount ? Net.transport->local[0] : NetAddress{};
  Raise(12, 0, first, Net.ownStatus, Net.ownCallsign, 0);
  return listener;
}

void HostAnswerQuery(const NetAddress* sender) {
  NetGuard guard(NetLock());
  if (!Net.isHost || Net.advertiser == kSockInvalid || !Net.transport) return;
  char name[64];
  NetAdvertName(name, sizeof name, Net.ownCallsign, Identity);
  Net.transport->sendAdvert(Net.advertiser, sender, name, 0);
}

// The withdrawal must go first: it needs the advertiser socket and the own callsign, while the
// steps after it take down links, records and timed tasks.
void HostStop() {
  NetGuard guard(NetLock());
  if (Net.advertiser != kSockInvalid && Net.transport) {
    char name[64];
    NetAdvertName(name, sizeof name, Net.ownCallsign, Identity);
    Net.transport->sendAdvert(Net.advertiser, nullptr, name, 1);
    NetLinkClose(Net.advertiser);
  }
  NetLinkCloseAll();
  NetRecordsFree();
  NetTaskClearAll();
  Net.isHost = 0;
  Net.ownIndex = Net.hostIndex = -1;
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
  // The lifetime outlasts the advert period by a quarter, so an advert that is a little late does
  // not lapse. A period of 8 gives 10; a withdrawal carries 0.
  Raise(11, type == kPktAdvert ? 0 : 1, *sender, 0, callsign, type == kPktAdvert ? period + period / 4 : 0);
}

// Reads one datagram per notice. A transport without parseReply delivers the packet as it stands;
// otherwise parseReply is called until it finds no further packet in the datagram.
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
      // Datagrams from this machine's own addresses are ignored, so a host does not hear its own
      // adverts.
      if (NetIsLocalAddress(&sender)) return;
      if (!Net.transport->parseReply) {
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
        // A query is answered to the address the datagram came from, not to the one parseReply
        // filled in.
        if (NetPacketType(packet) == kPktQuery) from2 = sender;
        NetDatagramDispatch(packet, &from2);
      }
      return;
    }
    error = WinSock.WSAGetLastError();
  }
  // Having nothing to read is no failure, so the socket stays open for the next notice.
  if (error == kSockErrWouldBlock || error == 0) return;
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
    if (text[0]) NetPostText(8, text);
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

// Switching on needs an open advertiser, because a query goes out at once. Switching off only
// drops the target, and later queries pass null again.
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

// A returned socket means the connection is under way, not that the player is in. The outcome
// comes later as events from ClientLinkProc: 1 joined, 2 failed, 3 refused.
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
  // Seconds become milliseconds: 20 sets the deadline 20,000 after now. Zero sets no deadline.
  Net.connectDeadline = seconds ? NetNow() + static_cast<uint32_t>(seconds) * 1000 : 0;
  SockHandle s = Net.transport->connect(host);
  if (s == kSockInvalid) {
    // This event has no body, so a callback must check the pointer before reading it.
    if (Net.callback) Net.callback(2, 65535, nullptr, 0);
    return kSockInvalid;
  }
  if (!NetLinkAdd(s, ClientLinkProc, 2)) {
    WinSock.closesocket(s);
    return kSockInvalid;
  }
  NetLink* link = NetLinkFind(s);
  // The address and role must be set before notices are asked for, since the connect event reads
  // both.
  link->address = *host;
  link->outgoing = 1;
  link->connectRole = 1;
  set_wsaselect(listener);
  set_wsaselect(s);
  return s;
}

namespace netstandin {

void HostAdvertiseTask() {
  if (!Net.transport || Net.advertiser == kSockInvalid) return;
  uint32_t now = NetNow();
  // The signed difference keeps the order right when the clock wraps: with now at 0xFFFFFF00 and
  // the next time at 0x100 it is -512, so the task still waits.
  if (static_cast<int32_t>(now - Net.nextAdvertTime) < 0 && Net.nextAdvertTime != 0) return;
  char name[64];
  NetAdvertName(name, sizeof name, Net.ownCallsign, Identity);
  Net.transport->sendAdvert(Net.advertiser, nullptr, name, 0);
  Net.nextAdvertTime = now + Net.transport->period * 1000;
}

void ClientQueryTask() {
  if (!Net.transport || Net.advertiser == kSockInvalid) return;
  uint32_t now = NetNow();
  if (static_cast<int32_t>(now - Net.nextQueryTime) < 0 && Net.nextQueryTime != 0) return;
  Net.transport->sendQuery(Net.advertiser, 0, Net.hasQueryTargets ? Net.queryTargets : nullptr);
  Net.nextQueryTime = now + Net.transport->period * 1000;
}

void ClientWatchdog() {}

// Separate from the global NetFlush of the data streams: this one drains the record's outgoing
// data and does not send the pending stream packet. The 1 says that the record exists, not that
// everything was sent.
int NetFlush(int player) {
  if (player < 0 || player >= kNetPlayers || !Net.records[player]) return 0;
  NetDrainOutgoing(Net.records[player]);
  return 1;
}

}  // namespace netstandin
