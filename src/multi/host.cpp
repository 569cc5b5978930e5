// The host role: advertises the game, takes join requests through their ordered checks,
// introduces every new player to the others so that the clients can build the mesh one at a
// time, relays chat and status, answers game-information subscribers and starts the game.
#include <cstdio>
#include <cstring>

#include "multi/netcore.h"
#include "multi/nethost.h"
#include "platform/bytes.h"

namespace {

char Identity[8] = "KQ7";

void Raise(int kind, int sub, const NetAddress& address, uint32_t status, const char* callsign) {
  if (!Net.callback) return;
  uint8_t body[kNetInfoSize] = {};
  NetAddressWrite(body + kNetInfoAddress, address);
  PutLeU32(body + kNetInfoStatus, status);
  std::snprintf(reinterpret_cast<char*>(body + kNetInfoCallsign), 32, "%.30s", callsign ? callsign : "");
  NetCleanText(reinterpret_cast<char*>(body + kNetInfoCallsign), 32);
  Net.callback(kind, sub, body, sizeof body);
}

// A refusal: the code goes out on the link, which then closes (one log line says why).
void Refuse(NetLink* link, uint32_t code, const char* callsign = "") {
  SockHandle s = link->socket;
  NetSendCode(code, s);
  char why[96];
  std::snprintf(why, sizeof why, "join refused with code %u (%s)", code, NetRefusalText(code));
  NetLogDrop(link->address, callsign, why);
  NetLinkClose(s);
}

// The chat budget of one player: lines and bytes a second; beyond it lines are dropped, and
// the host is told once (until a second passes without a dropped line).
constexpr uint32_t kChatLinesPerSecond = 5;
constexpr uint32_t kChatBytesPerSecond = 1024;

bool ChatWithinBudget(NetConnection* r, size_t bytes) {
  uint32_t second = NetNow() / 1000;
  if (second != r->chatSecond) {
    r->chatSecond = second;
    r->chatLines = r->chatBytes = 0;
    // chatNoticed: 0 nothing dropped, 1 dropped in this second, 2 dropped in the last one.
    r->chatNoticed = r->chatNoticed == 1 ? 2 : 0;
  }
  if (r->chatLines < kChatLinesPerSecond && r->chatBytes + bytes <= kChatBytesPerSecond) {
    r->chatLines++;
    r->chatBytes += static_cast<uint32_t>(bytes);
    return true;
  }
  if (r->chatNoticed == 0) {
    char line[96];
    std::snprintf(line, sizeof line, "%.30s is sending chat too fast: lines dropped.", r->callsign);
    std::fprintf(stderr, "network: %s\n", line);
    NetPostText(5, line);
  }
  r->chatNoticed = 1;
  return false;
}

// Sends on every player link (state 1) and every game-information subscriber (state 2); a
// failed send closes that link later.
void SendToLinks(const uint8_t* packet) {
  for (int i = 0; i < Net.linksUsed; ++i) {
    NetLink& l = Net.links[i];
    if (!l.inUse || (l.state != 1 && l.state != 2)) continue;
    bool ok = l.state == 1 && l.player >= 0 && Net.records[l.player] ? NetSendPacket(packet, l.player)
                                                                      : NetSendOn(l.socket, packet);
    if (!ok) NetLinkCloseLater(l.socket);
  }
}

void SendPlayerList(int player, uint16_t type) {
  uint8_t p[kNetPacketMax];
  NetBuildPlayerList(p, type);
  if (type == kPktMeshStart && Net.records[player]) Net.records[player]->meshListSent = true;
  if (!NetSendPacket(p, player) && Net.records[player]) NetLinkCloseLater(Net.records[player]->socket);
}

void StartNow();

// The mesh is built one client at a time in index order: the first player that is not ready
// gets the list (once) and the others wait for it; with everybody ready the game starts.
// Mended: the list went to the player whose index equals the ready count, which is no player
// once one has left (its index stays free until somebody joins): the start then waited for
// ever. It goes to the first player, by index, that is not ready yet.
void AdvanceStart() {
  if (!Net.startPending || Net.gameStarted) return;
  if (NetAllReady()) return StartNow();
  for (int i = 0; i < kNetPlayers; ++i) {
    NetConnection* r = Net.records[i];
    if (i == Net.ownIndex || !r || !r->joined || r->ready) continue;
    if (!r->meshListSent) SendPlayerList(i, kPktMeshStart);
    return;
  }
}

void SendFlagsAndStart(int player) {
  uint8_t flags[12];
  NetFlagsInit(flags);
  NetFlagsSet(flags, 0, NetSettings[1] & 1);
  if (player < 0) {
    NetSendToAll(flags);
    uint8_t start[4];
    NetPacketHeader(start, kPktStart, 4);
    NetSendToAll(start);
  } else {
    NetSendPacket(flags, player);
    NetSendSimple(player, kPktStart);
  }
}

// Step 11 of a join: the new player learns of every joined player, then everybody (itself
// included) learns of the new player.
void Introduce(int index) {
  NetConnection* r = Net.records[index];
  if (!r) return;
  for (int i = 0; i < kNetPlayers; ++i) {
    NetConnection* o = Net.records[i];
    if (i == index || !o || !o->joined) continue;
    if (!NetSendPlayerInfo(index, kPktPlayerJoined, i, o->callsign, o->address, o->status))
      NetLinkCloseLater(r->socket);
  }
  uint8_t p[88];
  NetBuildPlayerInfo(p, kPktPlayerJoined, index, r->callsign, r->address, r->status);
  SendToLinks(p);
  Raise(1, 0, r->address, r->status, r->callsign);
}

void HandleJoin(const uint8_t* p, NetLink* link) {
  NetAddress inner = NetAddressRead(p + 8);
  if (link->address.family == 2 && !NetAddressEqual(&inner, &link->address)) {
    NetLogDrop(link->address, "", "its join request names another address");
    NetLinkClose(link->socket);
    return;
  }
  if (Net.startPending) return Refuse(link, 7);
  if (Net.joinedCount >= kNetPlayers) return Refuse(link, 4);
  char identity[8] = {};
  std::memcpy(identity, p + 27, 7);
  if (std::strncmp(identity, Identity, 80) != 0) return Refuse(link, 8);
  if (link->player >= 0) return;
  char callsign[31] = {};
  std::memcpy(callsign, p + 64, 30);
  // Mended: a callsign of 30 characters was compared whole with those kept (cut to 29), so it
  // was taken beside the player whose callsign is its first 29 characters, and the two then
  // shared one name (seats, chat, the plane requests). It is compared as it will be kept.
  callsign[29] = 0;
  // Mended: any callsign was taken, control bytes (terminal escapes, line breaks) and empty
  // ones included, and relayed to every player. Such a join is refused as the host refuses a
  // player (code 3).
  if (!NetCallsignValid(callsign, 30)) return Refuse(link, 3);
  for (int i = 0; i < kNetPlayers; ++i)
    if (Net.records[i] && Net.records[i]->joined && std::strncmp(Net.records[i]->callsign, callsign, 30) == 0)
      return Refuse(link, 10, callsign);
  const char* password = NetSettingsPassword();
  if (Net.gameStarted && password[0] && std::strncmp(reinterpret_cast<const char*>(p + 34), password, 30) != 0)
    return Refuse(link, 9);
  int index = NetChoosePlayerIndex();
  NetConnection* r = index >= 0 ? NetRecordCreate(callsign, link, index) : nullptr;
  if (!r) return Refuse(link, 4);
  r->status = LeU32(p + 22);
  if (!NetSendWelcome(index, Net.ownIndex, Net.ownCallsign, Net.gameStarted)) {
    NetLinkCloseLater(link->socket);
    if (Net.gameStarted) SendPlayerList(index, kPktMeshStart);
    return;
  }
  if (Net.gameStarted) {
    // Mended: the players already flying were never told of the newcomer, so that its
    // greetings could not be told from a stranger's. They learn of it first.
    uint8_t joined[88];
    NetBuildPlayerInfo(joined, kPktPlayerJoined, index, r->callsign, r->address, r->status);
    for (int i = 0; i < kNetPlayers; ++i)
      if (i != index && i != Net.ownIndex && Net.records[i] && Net.records[i]->joined) NetSendPacket(joined, i);
    SendPlayerList(index, kPktMeshStart);
    return;
  }
  Introduce(index);
}

void CompleteJoin(NetLink* link) {
  int index = link->player;
  if (index < 0 || !Net.records[index]) return;
  if (!NetSendWelcome(index, Net.ownIndex, Net.ownCallsign, Net.gameStarted)) NetLinkCloseLater(link->socket);
  if (!Net.gameStarted) Introduce(index);
}

void AdmitLatecomer(NetLink* link) {
  NetLinkSetHandler(link->socket, NetGameLinkProc);
  NetLinkSetKind(link->socket, 1);
  SendFlagsAndStart(link->player);
  if (NetConnection* r = Net.records[link->player]) Raise(1, 0, r->address, r->status, r->callsign);
}

void LostPlayer(NetLink* link, const char* why) {
  NetAddress address = link->address;
  char callsign[31] = {};
  int index = link->player;
  uint32_t status = 0;
  if (index >= 0 && Net.records[index]) {
    std::memcpy(callsign, Net.records[index]->callsign, 30);
    status = Net.records[index]->status;
  }
  if (!link->dropping) NetLogDrop(address, callsign, why);
  NetLinkClose(link->socket);
  if (index < 0) return;
  uint8_t p[88];
  NetBuildPlayerInfo(p, kPktPlayerLeft, index, callsign, address, status);
  SendToLinks(p);
  // A start waiting for this player goes on with the others.
  AdvanceStart();
}

void StartNow() {
  NetLinkSetAllPlayers(NetGameLinkProc, 1);
  Net.gameStarted = 1;
  Net.startPending = 0;
  SendFlagsAndStart(-1);
  if (Net.callback) Net.callback(10, 0, nullptr, 0);
}

}  // namespace

void HostRelayChat(NetConnection* r, const char* text) {
  NetGuard guard(NetLock());
  if (!Net.isHost || !r || !text) return;
  // Mended: every line was relayed, however many came: one player could flood every other
  // player (and the log). Each player has a budget of lines and bytes a second.
  if (!ChatWithinBudget(r, std::strlen(text))) return;
  // The line goes out under the sending link's callsign: a player cannot speak for another.
  // The client's own "callsign: " prefix is replaced.
  size_t own = std::strlen(r->callsign);
  if (std::strncmp(text, r->callsign, own) == 0 && std::strncmp(text + own, ": ", 2) == 0) text += own + 2;
  char line[600];
  std::snprintf(line, sizeof line, "%s: %s", r->callsign, text);
  NetCleanText(line, sizeof line);  // printable: control bytes become spaces
  uint8_t out[kNetPacketMax];
  NetBuildText(out, kPktChat, line);
  NetSendToAll(out);
  NetPostText(5, line);
}

const char* NetRefusalText(uint32_t code) {
  static const char* const texts[] = {
      "The version of your game is too old.", "Game is closed.", "The game host has refused your connection.",
      "There are too many players.", "Suggest you retry the connection.", "Suggest you retry the connection.",
      "Player connection failed", "The other player is playing a diferent game",
      "Wrong password specified to join game in progress", "Callsign already in use. Chose a new one."};
  if (code == 0 || code > 10) return "Internal error: invalid error number";
  return texts[code - 1];
}

void HostLinkProc(SockHandle s, int event, int error, NetLink* link) {
  NetGuard guard(NetLock());
  if (!link) link = NetLinkFind(s);
  if (!link) return;
  switch (event) {
    case kSockEventWrite: NetDrainLink(link); return;
    case kSockEventAccept: NetAccept(s, HostLinkProc); return;
    case kSockEventClose:
      // Mended: a player whose connection closed (rather than failing a read) was only closed
      // here, so the other players were never told it had left and kept it in their lists.
      // It leaves as a lost player does.
      if (link->player >= 0)
        LostPlayer(link, error ? NetErrorText(error) : "it closed its connection");
      else
        NetLinkClose(s);
      return;
    case kSockEventRead: break;
    default: return;
  }
  uint8_t p[kNetPacketMax + 1];
  int got = error ? 0 : pkt_sock_read(p, s);
  if (got == 2) return;
  if (got == 0) return LostPlayer(link, error ? "its connection failed" : NetLastErrorText());
  // Mended: whatever a peer sent here was read, one packet a notice, for as long as it kept
  // sending: a flood kept the window thread busy (and with it the frames it serves). A link
  // that sends the lobby more than its budget a second is dropped.
  if (!NetLobbyWithinBudget(link, p)) return LostPlayer(link, kNetLobbyBudgetText);
  p[NetPacketLength(p)] = 0;  // texts end with their packet
  NetConnection* r = link->player >= 0 ? Net.records[link->player] : nullptr;
  switch (NetPacketType(p)) {
    case kPktCode: {
      // Notices count from a player's link only (a stranger's would be shown as a refusal).
      if (!r) return;
      // Mended: every notice was raised, and the host's screen shows each in a box of its own:
      // a player repeating notices buried the host under boxes. One notice a link is raised.
      if (link->noticed) return;
      link->noticed = 1;
      uint32_t code = LeU32(p + 4);
      if (Net.callback) Net.callback(3, static_cast<int>(code), nullptr, 0);
      if (code == 6) {
        NetAddress address = link->address;
        char callsign[31] = {};
        if (r) std::memcpy(callsign, r->callsign, 30);
        NetLinkClose(s);
        Raise(2, s & 0xFFFF, address, 0, callsign);
      }
      return;
    }
    case kPktReady:
      if (!r || r->ready) return;
      // Mended: a ready packet counted whenever it came, so that a client could start the
      // host's game before the host asked for a start (and all clients together always could).
      // Only a player that was sent the mesh list (the host's start, or a join into a running
      // game) may say it is ready; the game starts when every listed player is.
      if (!r->meshListSent) return;
      NetMarkReady(link);
      if (Net.gameStarted) return AdmitLatecomer(link);
      AdvanceStart();
      return;
    case kPktPing: NetPingAnswer(p, link->player); return;
    case kPktPong:
      if (NetPongReceived(p, link->player)) CompleteJoin(link);
      return;
    // Mended: a line for everybody (type 22) was shown as it came, from any link, even one that
    // had not joined, under whatever name its text gave. Such lines come from the host only;
    // a client's line comes as type 23 and is stamped with its link's callsign.
    case kPktChat: return;
    case kPktChatToHost:
      if (r) HostRelayChat(r, reinterpret_cast<const char*>(p + 4));
      return;
    case kPktInfoRequest: {
      link->state = 2;
      uint8_t info[kNetPacketMax];
      NetBuildGameInfo(info, Net.gameInfo, Net.gameStarted);
      uint8_t list[kNetPacketMax];
      NetBuildPlayerList(list, kPktPlayerList);
      if (!NetSendOn(s, info) || !NetSendOn(s, list)) NetLinkClose(s);
      return;
    }
    case kPktJoin: HandleJoin(p, link); return;
    case kPktStatus: {
      if (!r) return;
      // A status is relayed as the sending link's player's: index, address and callsign are
      // the link's own, only the status word is the packet's.
      r->status = LeU32(p + 24);
      uint8_t out[88];
      NetBuildPlayerInfo(out, kPktStatus, link->player, r->callsign, r->address, r->status);
      Raise(16, 0, r->address, r->status, r->callsign);
      NetSendToAll(out);
      return;
    }
    case kPktRaw:
      // Mended: the lobby's messages (seats, set-up choices) were taken from any link, even one
      // that never joined; they count only from a player's.
      // Mended: every lobby message arrived with sub-kind 0, so no screen could tell who sent
      // it; the sub-kind is the sending link's player index (see netevents.h).
      if (r && Net.callback) Net.callback(18, link->player, p + 4, NetPacketLength(p) - 4u);
      return;
    default: return;
  }
}

void NetAdvertName(char* out, size_t size, const char* callsign, const char* identity) {
  std::snprintf(out, size, "ZRGAME.%s.%.30s.", identity ? identity : "", callsign ? callsign : "");
}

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
    WinSock.closesocket(listener);
    return kSockInvalid;
  }
  Net.listener = listener;
  std::memcpy(Net.ownCallsign, session->callsign, 30);
  Net.ownCallsign[29] = 0;
  if (NetConnection* own = NetRecordCreateOwn(Net.ownCallsign, index))
    if (Net.transport->localCount) own->address = Net.transport->local[0];
  if (Net.advertiser == kSockInvalid) {
    char text[256] = {};
    SockHandle a = Net.transport->openAdvertiser(Net.transport, session, 4, text, sizeof text);
    if (a == kSockInvalid) {
      if (text[0]) NetPostText(8, text);
      NetLinkClose(listener);
      Net.listener = kSockInvalid;
      return kSockInvalid;
    }
    if (!NetLinkAdd(a, NetDatagramProc, 1)) {
      WinSock.closesocket(a);
      return kSockInvalid;
    }
    Net.advertiser = a;
  }
  Net.nextAdvertTime = 0;
  NetTaskEnable(0);
  set_wsaselect(listener);
  set_wsaselect(Net.advertiser);
  NetAddress first = Net.transport->localCount ? Net.transport->local[0] : NetAddress{};
  Raise(12, 0, first, Net.ownStatus, Net.ownCallsign);
  return listener;
}

void HostAdvertiseTask() {
  if (!Net.transport || Net.advertiser == kSockInvalid) return;
  uint32_t now = NetNow();
  if (static_cast<int32_t>(now - Net.nextAdvertTime) < 0 && Net.nextAdvertTime != 0) return;
  char name[64];
  NetAdvertName(name, sizeof name, Net.ownCallsign, Identity);
  Net.transport->sendAdvert(Net.advertiser, nullptr, name, 0);
  Net.nextAdvertTime = now + Net.transport->period * 1000;
}

void HostAnswerQuery(const NetAddress* sender) {
  NetGuard guard(NetLock());
  if (!Net.isHost || Net.advertiser == kSockInvalid || !Net.transport) return;
  char name[64];
  NetAdvertName(name, sizeof name, Net.ownCallsign, Identity);
  Net.transport->sendAdvert(Net.advertiser, sender, name, 0);
}

int HostStartGame() {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !Net.transport || !Net.isHost) return 0;
  bool closed = !(NetSettings[1] & 1);
  if (closed) {
    for (SockHandle* s : {&Net.advertiser, &Net.listener, &Net.query})
      if (*s != kSockInvalid) {
        NetLinkClose(*s);
        *s = kSockInvalid;
      }
  }
  Net.startPending = 1;
  AdvanceStart();
  if (closed) NetTaskDisable(0);
  return 1;
}

void HostStartGameNow() {
  NetGuard guard(NetLock());
  if (Net.isHost) StartNow();
}

void HostRejectPlayer(const NetAddress* address, const char* callsign) {
  NetGuard guard(NetLock());
  if (!address || NetIsLocalAddress(address)) return;
  int index = -1;
  for (int i = 0; i < kNetPlayers; ++i)
    if (i != Net.ownIndex && Net.records[i] && NetAddressEqual(&Net.records[i]->address, address)) {
      index = i;
      break;
    }
  if (index < 0) return;
  SockHandle s = Net.records[index]->socket;
  NetSendCode(3, s);
  NetLinkClose(s);
  uint8_t p[88];
  NetBuildPlayerInfo(p, kPktPlayerLeft, index, callsign, *address, 0);
  SendToLinks(p);
  AdvanceStart();
}

void HostPublishGameInfo(const uint8_t* gameInfo) {
  NetGuard guard(NetLock());
  if (!gameInfo) return;
  std::memcpy(Net.gameInfo, gameInfo, sizeof Net.gameInfo);
  // The texts are kept terminated, whatever the lobby filled in.
  Net.gameInfo[92 + 79] = 0;
  Net.gameInfo[172 + 319] = 0;
  if (!Net.isHost) return;
  uint8_t p[kNetPacketMax];
  NetBuildGameInfo(p, Net.gameInfo, Net.gameStarted);
  SendToLinks(p);
}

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
  std::memset(Net.gameInfo, 0, sizeof Net.gameInfo);
  Net.advertiser = Net.listener = Net.query = kSockInvalid;
  Net.isHost = Net.gameStarted = Net.startPending = 0;
  Net.ownIndex = Net.hostIndex = -1;
}
