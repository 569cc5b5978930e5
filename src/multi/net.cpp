// The network session core: transports, the link table, player records, the network timer
// with its tasks, deferred closes, and the driver slots of the session itself.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "multi/net.h"
#include "multi/netcore.h"
#include "multi/nethost.h"
#include "platform/bytes.h"

NetSessionState Net;
uint32_t NetSilenceLimitMs = 15000;

namespace {

constexpr uintptr_t kNetTimerId = 1;
constexpr uint32_t kSelectMasks[5] = {0, 35, 51, 40, 0};
WindowHandle NetWindowOverride = nullptr;

// Tasks of the host and client roles.
void HostAdvertiseTaskEntry();
void ClientQueryTaskEntry();
void ClientWatchdogEntry();

void ResetSessionCounters() {
  Net.ownIndex = Net.hostIndex = -1;
  Net.joinedCount = Net.slotsUsed = Net.readyCount = 0;
  for (auto& r : Net.records) r = nullptr;
  Net.advertiser = Net.listener = Net.query = kSockInvalid;
  Net.bytesSent = 0;
  NetTaskClearAll();
}

void RecordFree(NetConnection* r) {
  if (!r) return;
  std::free(r->out.data);
  std::free(r->in.data);
  std::free(r->queue);
  std::free(r);
}

void StandardClose(NetLink* link) {
  if (link->closeFunction)
    link->closeFunction(link->socket);
  else
    NetSockHardClose(link->socket);
}

// A link that a peer opened to us and that carries no player yet (nor is one of the three
// role sockets): it may be timed out, or give way to a newer link when the table is full.
bool NetLinkUnidentified(const NetLink& l) {
  return !l.outgoing && l.player < 0 && l.selectKind != 3 && l.socket != Net.advertiser && l.socket != Net.listener &&
         l.socket != Net.query;
}

// Mended: a player whose machine vanished without closing its connection (or whose program
// stopped) kept its seat for good: nothing is sent on an idle link, so nothing ever failed, and a
// start waiting for that player's ready never came. Every player link now carries a ping
// whenever nothing else went out for a while, and a link on which nothing arrived for the
// silence limit is closed as its role closes a lost link (the host tells the other players, a
// client that lost its host says so). The ping asks for an answer: a player's program that
// says nothing in the lobby but answers the pings that ask is heard through its pongs (a pong
// outside a measurement changes no round-trip figure). While a measurement runs, its own
// pings keep the link heard, and no keep-alive's pong can be taken for one of them.
void SendKeepalives(uint32_t now) {
  for (int i = 0; i < kNetPlayers; ++i) {
    NetConnection* r = Net.records[i];
    if (i == Net.ownIndex || !r || !r->joined || r->socket == kSockInvalid || now - r->lastSent < kNetKeepaliveMs ||
        r->pingSent != 0)
      continue;
    const NetLink* link = NetLinkFind(r->socket);
    if (!link || link->selectKind != 1) continue;  // still connecting: its greeting goes first
    uint8_t ping[12] = {};
    NetPacketHeader(ping, kPktPing, 12);
    PutLeU32(ping + 8, 1);  // an answer asked for
    NetSendPacket(ping, i);
  }
}

void CheckSilence(NetLink& l, uint32_t now) {
  bool watched = (l.player >= 0 && l.player < kNetPlayers && l.player != Net.ownIndex) || l.toHost;
  if (!watched || l.dropping || l.selectKind == 3) return;
  // A link whose reads are held (the game has not taken what came) has not gone quiet.
  const NetConnection* r = l.player >= 0 && l.player < kNetPlayers ? Net.records[l.player] : nullptr;
  if (r && r->readHeld) l.heard = now;
  if (now - l.heard < NetSilenceLimitMs) return;
  char why[64];
  std::snprintf(why, sizeof why, "nothing came from it for %u s", (now - l.heard) / 1000);
  NetDropLink(&l, why);
  // The role's handler closes it as a lost link; whatever it leaves goes with the deferred closes.
  if (l.handler) l.handler(l.socket, kSockEventClose, kSockErrTimedOut, &l);
}

void PlayerInfoBody(uint8_t* body, const NetAddress& address, uint32_t status, const char* callsign) {
  std::memset(body, 0, kNetInfoSize);
  NetAddressWrite(body + kNetInfoAddress, address);
  PutLeU32(body + kNetInfoStatus, status);
  std::snprintf(reinterpret_cast<char*>(body + kNetInfoCallsign), 32, "%.30s", callsign ? callsign : "");
}

}  // namespace


namespace {
void HostAdvertiseTaskEntry() { HostAdvertiseTask(); }
void ClientQueryTaskEntry() { ClientQueryTask(); }
void ClientWatchdogEntry() { ClientWatchdog(); }
}  // namespace

std::recursive_mutex& NetLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;  // once per process, never destroyed
  return *lock;
}

WindowHandle NetWindow() { return NetWindowOverride ? NetWindowOverride : MainWindow; }
void NetSetWindow(WindowHandle window) { NetWindowOverride = window; }
uint32_t NetNow() { return PlatformTickCount(); }

// ---- Addresses ----

void NetAddressWrite(uint8_t* out, const NetAddress& a) {
  PutLeU16(out, a.family);
  PutLeU16(out + 2, a.port);
  if (a.family == 2)
    std::memcpy(out + 4, &a.address, 4);  // the network number as it stands
  else
    PutLeU32(out + 4, a.address);
  std::memcpy(out + 8, a.node, 6);
}

NetAddress NetAddressRead(const uint8_t* in) {
  NetAddress a{};
  a.family = LeU16(in);
  a.port = LeU16(in + 2);
  if (a.family == 2)
    std::memcpy(&a.address, in + 4, 4);
  else
    a.address = LeU32(in + 4);
  std::memcpy(a.node, in + 8, 6);
  return a;
}

int NetAddressEqual(const NetAddress* a, const NetAddress* b) {
  if (!a || !b || a->family != b->family) return 0;
  if (a->family == 1) return a->address == b->address;
  if (a->family == 2) return std::memcmp(a->node, b->node, 6) == 0;
  return 0;
}

NetTarget NetTargetRead(const uint8_t* t) { return NetTarget{LeU32(t), LeU16(t + 4), LeU32(t + 6) ? 1u : 0u}; }

void NetTargetWrite(uint8_t* t, const NetTarget& v) {
  PutLeU32(t, v.address);
  PutLeU16(t + 4, v.port);
  PutLeU32(t + 6, v.isExplicit);
}

// ---- Transports ----

NetTransport* NetTransportFind(int id) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded) {
    char text[256];
    if (!WinSockLoad(text, sizeof text)) return nullptr;
  }
  for (NetTransport* t : {NetTransportIpx(), NetTransportTcp()}) {
    if (t->id != id) continue;
    if (!t->available) t->available = t->probe(t) ? 1 : 0;
    return t->available ? t : nullptr;
  }
  return nullptr;
}

int NetTransportCheck(char* text, size_t size, int kind) {
  NetGuard guard(NetLock());
  int id = kind == 1 ? 2 : (kind == 4 || kind == 5) ? 1 : 0;
  Net.transport = NetTransportFind(id);
  if (Net.transport) return 1;
  const char* name = " ";
  for (NetTransport* t : {NetTransportIpx(), NetTransportTcp()})
    if (t->id == id) name = t->name;
  if (text) std::snprintf(text, size, "The Microsoft %s driver is required for net play.", name);
  return 0;
}

int NetTransportName(char* text, size_t size) {
  NetGuard guard(NetLock());
  if (!Net.transport) {
    if (text && size) text[0] = 0;
    return 0;
  }
  std::snprintf(text, size, "%s", Net.transport->name);
  return 1;
}

void NetLocalAddressText(char* text, size_t size) {
  NetGuard guard(NetLock());
  if (!text || !size) return;
  text[0] = 0;
  NetTransport* t = Net.transport;
  if (!t) {
    std::snprintf(text, size, "Error");
    return;
  }
  size_t used = 0;
  for (uint32_t i = 0; i < t->localCount; ++i) {
    char one[64];
    if (!t->addressText(&t->local[i], one, sizeof one)) {
      std::snprintf(text, size, "Error");
      return;
    }
    int n = std::snprintf(text + used, size - used, "%s%s", i ? "  or  " : "", one);
    if (n < 0 || static_cast<size_t>(n) >= size - used) break;
    used += static_cast<size_t>(n);
  }
}

int NetIsLocalAddress(const NetAddress* a) {
  NetGuard guard(NetLock());
  if (!Net.transport || !a) return 0;
  for (uint32_t i = 0; i < Net.transport->localCount; ++i)
    if (NetAddressEqual(a, &Net.transport->local[i])) return 1;
  return 0;
}

void NetGetLastError(char* text, size_t size) {
  NetGuard guard(NetLock());
  if (text && size) std::snprintf(text, size, "%s", Net.lastError);
}

// ---- Dropped peers and their texts ----

void NetLogDrop(const NetAddress& address, const char* callsign, const char* why) {
  char where[64] = "?";
  if (address.family == 1)
    std::snprintf(where, sizeof where, "%u.%u.%u.%u", address.address >> 24 & 0xFF, address.address >> 16 & 0xFF,
                  address.address >> 8 & 0xFF, address.address & 0xFF);
  else if (address.family == 2)
    std::snprintf(where, sizeof where, "%02x%02x%02x%02x%02x%02x", address.node[0], address.node[1], address.node[2],
                  address.node[3], address.node[4], address.node[5]);
  char name[31] = {};
  std::snprintf(name, sizeof name, "%.30s", callsign ? callsign : "");
  NetCleanText(name, sizeof name);
  std::fprintf(stderr, "network: dropped %s \"%s\": %s\n", where, name, why ? why : "");
}

void NetDropLink(NetLink* link, const char* why) {
  NetGuard guard(NetLock());
  if (!link || !link->inUse || link->dropping) return;
  link->dropping = 1;
  const NetConnection* r = link->player >= 0 && link->player < kNetPlayers ? Net.records[link->player] : nullptr;
  NetLogDrop(link->address, r ? r->callsign : "", why);
  NetLinkCloseLater(link->socket);
}

bool NetLobbyWithinBudget(NetLink* link, const uint8_t* packet) {
  uint32_t second = NetNow() / 1000;
  if (second != link->rateSecond) {
    link->rateSecond = second;
    link->rateBytes = link->ratePackets = 0;
  }
  link->rateBytes += NetPacketLength(packet);
  if (NetPacketType(packet) != kPktChatToHost) link->ratePackets++;
  return link->rateBytes <= kNetLobbyBytesPerSecond && link->ratePackets <= kNetLobbyPacketsPerSecond;
}

void NetCleanText(char* text, size_t size) {
  for (size_t i = 0; text && i < size && text[i]; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) text[i] = ' ';
  }
}

int NetCallsignValid(const char* callsign, size_t size) {
  bool printable = false;
  for (size_t i = 0; callsign && i < size && callsign[i]; ++i) {
    auto c = static_cast<unsigned char>(callsign[i]);
    if (c < 32 || c == 127) return 0;
    if (c != ' ') printable = true;
  }
  return printable ? 1 : 0;
}

// ---- Start and end ----

int NetInit(NetSessionObject* session, NetDriverTable* driver, NetEventCallback callback) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded) {
    char text[256];
    if (!NetTransportCheck(text, sizeof text, session ? static_cast<int>(session->kind) : 0)) {
      NetSetLastError("%s", text);
      return 0;
    }
  }
  if (!Net.transport) return 0;
  Net.callback = callback;
  Net.session = session;
  if (driver) {
    driver->Hook = NoOp;
    driver->ListPlayers = NetListPlayers;
    driver->GetMasks = NetGetMasks;
    NetStreamsInstall(driver);
    driver->DropPlayer = NetDropPlayer;
    driver->Shutdown = NetShutdown;
    driver->SetTimerPeriod = NetSetTimerPeriod;
  }
  ResetSessionCounters();
  Net.linksUsed = Net.linksInUse = 0;
  Net.deferredCount = 0;
  Net.transport->init(Net.transport, session);
  Net.timerPeriod = 100;
  Net.timerRunning =
      WindowSetTimer(NetWindow(), kNetTimerId, 100, reinterpret_cast<TimerProc>(&NetWindowMessage)) != 0;
  if (!Net.timerRunning) NetSetLastError("%s: %s", "Error", "the network timer could not be started");
  return Net.timerRunning ? 1 : 0;
}

void NetShutdown() {
  {
    NetGuard guard(NetLock());
    if (Net.shuttingDown) return;
    Net.shuttingDown = 1;
    if (Net.timerRunning) WindowKillTimer(NetWindow(), kNetTimerId);
    Net.timerRunning = 0;
    if (WinSock.loaded) {
      if (Net.isHost)
        HostStop();
      else
        NetLinkCloseAll();
      WinSockUnload();
    }
    Net.callback = nullptr;
    for (auto& r : Net.records) {
      RecordFree(r);
      r = nullptr;
    }
    Net.joinedCount = Net.slotsUsed = Net.readyCount = 0;
    Net.advertiser = Net.listener = kSockInvalid;
    // Transports probe again in the next session (the library was unloaded).
    for (NetTransport* t : {NetTransportIpx(), NetTransportTcp()}) t->available = t->initialised = 0;
    Net.transport = nullptr;
    Net.isHost = Net.gameStarted = Net.startPending = 0;
    Net.ownIndex = Net.hostIndex = -1;
  }
  NetGuard guard(NetLock());
  Net.shuttingDown = 0;
}

// ---- The window thread's messages ----

uint32_t NetTimerPeriodFor(uint32_t p) {
  uint32_t r = p % 54;
  // Periods below 27 ms would become -1 (a timer that never fires): they stay as asked.
  if (r < 27 && p > r + 1) p = p - r - 1;
  return p ? p : 1;
}

int NetSetTimerPeriod(const void* oldSettings, const void* newSettings) {
  NetGuard guard(NetLock());
  const auto* o = static_cast<const uint8_t*>(oldSettings);
  const auto* n = static_cast<const uint8_t*>(newSettings);
  if (!o || !n) return 0;
  if (LeU32(o) != LeU32(n)) {
    Net.timerPeriod = NetTimerPeriodFor(LeU32(n));
    if (Net.timerRunning)
      WindowSetTimer(NetWindow(), kNetTimerId, Net.timerPeriod, reinterpret_cast<TimerProc>(&NetWindowMessage));
  }
  return std::strncmp(reinterpret_cast<const char*>(o + 38), reinterpret_cast<const char*>(n + 38), 80);
}

void NetWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  NetGuard guard(NetLock());
  if (message == kMsgTimer) {
    if (wParam != kNetTimerId) return;
    if (WinSock.loaded && Net.transport) {
      for (int i = 0; i < kNetPlayers; ++i)
        if (i != Net.ownIndex && Net.records[i] && Net.records[i]->joined) NetFlush(i);
    }
    for (auto& task : Net.tasks)
      if (task.enabled && task.run) task.run();
    uint32_t now = NetNow();
    SendKeepalives(now);
    // A packet begun more than the read limit ago whose peer went quiet: its link's handler
    // reads again, finds the limit passed and treats the link as lost.
    for (int i = 0; i < Net.linksUsed; ++i) {
      NetLink& l = Net.links[i];
      if (l.inUse && l.inHave && now - l.partialStart >= 1000 && l.handler)
        l.handler(l.socket, kSockEventRead, 0, &l);
      // Mended: a link accepted from anybody stayed for as long as its peer liked, so that idle
      // connections filled the table and kept genuine players out. One that has not
      // identified itself within a few seconds is closed.
      if (l.inUse && NetLinkUnidentified(l) && l.state == 0 && now - l.since >= kNetIdentifyLimit)
        NetDropLink(&l, "did not identify itself in time");
      if (l.inUse) CheckSilence(l, now);
    }
    NetLinkRunDeferred();
    return;
  }
  if (message != kMsgSocketNotice) return;
  SockHandle s = static_cast<SockHandle>(wParam);
  NetLink* link = NetLinkFind(s);
  if (!link || !link->handler) return;
  if ((lParam & 0xFFFF) == kSockEventRead) link->notePending = 0;
  link->handler(s, static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF), link);
  NetLinkRunDeferred();
}

// ---- Links ----

int NetLinkAdd(SockHandle s, NetLinkHandler handler, int selectKind) {
  NetGuard guard(NetLock());
  if (Net.linksInUse >= kNetLinks) return 0;
  NetLink* link = nullptr;
  if (Net.linksInUse < Net.linksUsed) {
    for (int i = 0; i < Net.linksUsed && !link; ++i)
      if (!Net.links[i].inUse) link = &Net.links[i];
  }
  if (!link) link = &Net.links[Net.linksUsed++];
  Net.linksInUse++;
  std::memset(link, 0, sizeof *link);
  link->socket = s;
  link->selectKind = selectKind;
  link->handler = handler;
  link->inUse = 1;
  link->player = -1;
  link->since = link->heard = NetNow();
  return 1;
}

NetLink* NetLinkFind(SockHandle s) {
  NetGuard guard(NetLock());
  for (int i = 0; i < Net.linksUsed; ++i)
    if (Net.links[i].inUse && Net.links[i].socket == s) return &Net.links[i];
  return nullptr;
}

void NetLinkClose(SockHandle s) {
  NetGuard guard(NetLock());
  NetLink* link = NetLinkFind(s);
  if (link) {
    StandardClose(link);
    int p = link->player;
    if (p >= 0 && p < kNetPlayers) {
      Net.connectedMask &= ~(1u << p);
      Net.dataWaitingMask &= ~(1u << p);
      if (NetConnection* r = Net.records[p]) {
        if (r->joined && Net.callback) {
          uint8_t body[kNetInfoSize];
          PlayerInfoBody(body, r->address, 0, r->callsign);
          Net.callback(12, 1, body, sizeof body);
        }
        r->joined = 0;
        if (r->ready) Net.readyCount--;
        RecordFree(r);
        Net.records[p] = nullptr;
        Net.playerSockets[p] = kSockInvalid;
      }
      Net.joinedCount--;
    }
    Net.linksInUse--;
    std::memset(link, 0, sizeof *link);
    link->player = -1;
  }
  if (s == Net.advertiser) Net.advertiser = kSockInvalid;
  if (s == Net.listener) Net.listener = kSockInvalid;
  if (s == Net.query) Net.query = kSockInvalid;
}

void NetLinkCloseAll() {
  NetGuard guard(NetLock());
  for (int i = 0; i < Net.linksUsed; ++i) {
    NetLink& l = Net.links[i];
    if (!l.inUse) continue;
    StandardClose(&l);
    std::memset(&l, 0, sizeof l);
    l.player = -1;
  }
  Net.linksInUse = Net.linksUsed = 0;
  Net.advertiser = Net.listener = kSockInvalid;
}

void NetLinkCloseLater(SockHandle s) {
  NetGuard guard(NetLock());
  for (int i = 0; i < Net.deferredCount; ++i)
    if (Net.deferred[i] == s) return;
  if (Net.deferredCount < kNetLinks) Net.deferred[Net.deferredCount++] = s;
}

void NetLinkRunDeferred() {
  NetGuard guard(NetLock());
  // Closing may defer more closes (an event handler sends): take the list as it stands.
  while (Net.deferredCount) {
    SockHandle list[kNetLinks];
    int n = Net.deferredCount;
    std::copy(Net.deferred, Net.deferred + n, list);
    Net.deferredCount = 0;
    for (int i = 0; i < n; ++i) NetLinkClose(list[i]);
  }
}

void NetLinkSetHandler(SockHandle s, NetLinkHandler handler) {
  NetGuard guard(NetLock());
  if (NetLink* l = NetLinkFind(s)) l->handler = handler;
}

void NetLinkSetKind(SockHandle s, int kind) {
  NetGuard guard(NetLock());
  if (NetLink* l = NetLinkFind(s)) l->selectKind = kind;
}

void NetLinkSetAllPlayers(NetLinkHandler handler, int kind) {
  NetGuard guard(NetLock());
  for (int i = 0; i < Net.linksUsed; ++i) {
    NetLink& l = Net.links[i];
    if (l.inUse && l.player >= 0 && l.player != Net.ownIndex) {
      l.handler = handler;
      l.selectKind = kind;
    }
  }
}

static int SelectWithMask(SockHandle s, uint32_t mask) {
  if (!WinSock.loaded) return 0;
  if (WinSock.WSAAsyncSelect(s, NetWindow(), kMsgSocketNotice, mask) != 0) {
    NetSetLastError("%s: %s: %s", "Error", "set_wsaselect", NetErrorText(WinSock.WSAGetLastError()));
    return 0;
  }
  return 1;
}

int set_wsaselect(SockHandle s) {
  NetGuard guard(NetLock());
  NetLink* l = NetLinkFind(s);
  if (!l || l->selectKind < 1 || l->selectKind > 4) return 0;
  return SelectWithMask(s, kSelectMasks[l->selectKind]);
}

int SockSelectNoRead(SockHandle s) {
  NetGuard guard(NetLock());
  NetLink* l = NetLinkFind(s);
  if (!l || l->selectKind < 1 || l->selectKind > 4) return 0;
  uint32_t mask = kSelectMasks[l->selectKind];
  if (l->selectKind == 1 || l->selectKind == 2) mask &= ~kSockEventRead;
  return SelectWithMask(s, mask);
}

int NetAccept(SockHandle listening, NetLinkHandler handler) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !Net.transport) return 0;
  uint8_t peer[32] = {};
  int length = sizeof peer;
  SockHandle s = WinSock.accept(listening, peer, &length);
  if (s == kSockInvalid) {
    set_wsaselect(listening);
    return 1;
  }
  // Mended: a full table turned every newcomer away, genuine players included, for as long as
  // the links that filled it stayed. The oldest link that has not identified itself gives way.
  if (Net.linksInUse >= kNetLinks) {
    NetLink* oldest = nullptr;
    for (int i = 0; i < Net.linksUsed; ++i) {
      NetLink& l = Net.links[i];
      if (l.inUse && NetLinkUnidentified(l) && (!oldest || static_cast<int32_t>(l.since - oldest->since) < 0))
        oldest = &l;
    }
    if (oldest) {
      SockHandle old = oldest->socket;
      NetLogDrop(oldest->address, "", "the link table is full: the oldest link not yet identified gives way");
      NetLinkClose(old);
    }
  }
  if (!NetSockNonBlocking(s) || !NetSockBuffers(s) || !NetLinkAdd(s, handler, 1)) {
    NetSockHardClose(s);
    return 0;
  }
  NetLink* link = NetLinkFind(s);
  Net.transport->toNetAddress(&link->address, peer);
  int result = 1;
  for (int i = 0; i < Net.linksUsed; ++i) {
    NetLink& other = Net.links[i];
    if (!other.inUse || &other == link || !NetAddressEqual(&other.address, &link->address)) continue;
    if (other.player >= 0) {
      // Mended: a second connection from a player's address closed that player's link too, so
      // that anybody behind the same address (or a forged reconnection) kicked the player. The
      // newcomer is refused with code 5 and the player stays.
      NetSendCode(5, s);
      NetLogDrop(link->address, "", "a second connection from a joined player's address");
      NetLinkClose(s);
      return 0;
    }
    if (NetLinkUnidentified(other)) NetLinkClose(other.socket);
    break;
  }
  set_wsaselect(s);
  return result;
}

// ---- Records ----

int NetChoosePlayerIndex() {
  NetGuard guard(NetLock());
  if (Net.joinedCount == Net.slotsUsed) return Net.joinedCount < kNetPlayers ? Net.joinedCount : -1;
  for (int i = 0; i < kNetPlayers; ++i)
    if (!Net.records[i]) return i;
  return -1;
}

NetConnection* NetRecordCreate(const char* callsign, NetLink* link, int index) {
  NetGuard guard(NetLock());
  if (!link || index < 0 || index >= kNetPlayers || Net.records[index]) return nullptr;
  auto* r = static_cast<NetConnection*>(std::calloc(1, sizeof(NetConnection)));
  if (!r) return nullptr;
  r->out.capacity = r->in.capacity = kNetRingSize;
  r->out.data = static_cast<uint8_t*>(std::malloc(kNetRingSize));
  r->in.data = static_cast<uint8_t*>(std::malloc(kNetRingSize));
  r->queue = static_cast<NetPacketSlot*>(std::calloc(kNetQueueEntries, sizeof(NetPacketSlot)));
  if (!r->out.data || !r->in.data || !r->queue) {
    RecordFree(r);
    return nullptr;
  }
  r->queueCapacity = kNetQueueEntries;
  r->framingAtBoundary = true;
  Net.playerSockets[index] = link->socket;
  Net.connectedMask |= 1u << index;
  r->socket = link->socket;
  r->index = index;
  r->joined = 1;
  r->address = link->address;
  if (callsign && callsign[0]) std::snprintf(r->callsign, sizeof r->callsign, "%.29s", callsign);
  NetCleanText(r->callsign, sizeof r->callsign);
  link->player = index;
  link->state = 1;
  Net.records[index] = r;
  Net.joinedCount++;
  Net.slotsUsed = std::max(Net.slotsUsed, Net.joinedCount);
  return r;
}

NetConnection* NetRecordCreateOwn(const char* callsign, int index) {
  NetGuard guard(NetLock());
  if (index < 0 || index >= kNetPlayers || Net.records[index]) return nullptr;
  auto* r = static_cast<NetConnection*>(std::calloc(1, sizeof(NetConnection)));
  if (!r) return nullptr;
  r->socket = kSockInvalid;
  std::snprintf(r->callsign, sizeof r->callsign, "%.29s", callsign ? callsign : "");
  NetCleanText(r->callsign, sizeof r->callsign);
  r->joined = 1;
  r->ready = 1;
  r->index = index;
  Net.records[index] = r;
  Net.joinedCount++;
  Net.slotsUsed = std::max(Net.slotsUsed, Net.joinedCount);
  Net.readyCount++;
  return r;
}

void NetRecordsFree() {
  NetGuard guard(NetLock());
  for (auto& r : Net.records) {
    RecordFree(r);
    r = nullptr;
  }
  Net.joinedCount = Net.slotsUsed = Net.readyCount = 0;
}

void NetMarkReady(NetLink* link) {
  NetGuard guard(NetLock());
  if (!link || link->player < 0 || link->player >= kNetPlayers) return;
  NetConnection* r = Net.records[link->player];
  if (!r || r->ready) return;
  r->ready = 1;
  Net.readyCount++;
}

int NetAllReady() {
  NetGuard guard(NetLock());
  return Net.readyCount == Net.joinedCount;
}

void NetSendToAll(const uint8_t* packet) {
  NetGuard guard(NetLock());
  for (int i = 0; i < kNetPlayers; ++i)
    if (i != Net.ownIndex && Net.records[i] && Net.records[i]->joined) NetSendPacket(packet, i);
}

void NetPostJoined(int index, const char* callsign) {
  NetGuard guard(NetLock());
  if (!Net.callback || index < 0 || index >= kNetPlayers || !Net.records[index]) return;
  NetConnection* r = Net.records[index];
  uint8_t body[kNetInfoSize];
  PlayerInfoBody(body, r->address, r->status, callsign);
  Net.callback(1, 0, body, sizeof body);
}

void NetPostText(int kind, const char* text) {
  NetGuard guard(NetLock());
  if (!Net.callback) return;
  char body[512];
  std::snprintf(body, sizeof body, "%s", text ? text : "");
  if (kind == 5) NetCleanText(body, sizeof body);  // chat reaches the screens printable
  Net.callback(kind, 0, body, std::strlen(body) + 1);
}

// ---- Tasks ----

void NetTaskEnable(int id) {
  NetGuard guard(NetLock());
  if (id >= 0 && id < 3) Net.tasks[id].enabled = 1;
}

void NetTaskDisable(int id) {
  NetGuard guard(NetLock());
  if (id >= 0 && id < 3) Net.tasks[id].enabled = 0;
}

void NetTaskClearAll() {
  NetGuard guard(NetLock());
  Net.tasks[0] = {0, 0, HostAdvertiseTaskEntry};
  Net.tasks[1] = {0, 1, ClientQueryTaskEntry};
  Net.tasks[2] = {0, 2, ClientWatchdogEntry};
}

// ---- Driver slots of the session ----

int NetSendBlob(int target, const void* data, int length) {
  NetGuard guard(NetLock());
  // A message longer than a raw-data packet holds is refused, never cut or overrun.
  if (!WinSock.loaded || !Net.transport || !data || length < 0 || length > 1024) return 0;
  uint8_t packet[kNetPacketMax];
  NetBuildRaw(packet, data, length);
  if (target != -2) return NetSendPacket(packet, target);
  NetSendToAll(packet);
  // The own copy of a message to all carries the local-echo sub-kind, never a player's index.
  if (Net.callback) Net.callback(18, kNetEventLocalEcho, data, static_cast<size_t>(std::min(length, 512)));
  return 1;
}

void NetListPlayers(NetPlayerList* out) {
  NetGuard guard(NetLock());
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  for (int i = 0; i < kNetPlayers; ++i) {
    NetConnection* r = Net.records[i];
    if (!r || !r->joined) continue;
    std::memcpy(out->callSigns[i], r->callsign, sizeof out->callSigns[i]);
    if (i != Net.ownIndex) out->remoteMask |= 1u << i;
  }
  out->ownIndex = static_cast<uint32_t>(Net.ownIndex);
  out->count = static_cast<uint32_t>(Net.joinedCount);
}

void NetGetMasks(uint32_t* connected, uint32_t* dataWaiting) {
  NetGuard guard(NetLock());
  if (connected) *connected = Net.connectedMask;
  if (dataWaiting) *dataWaiting = Net.dataWaitingMask;
}

void NetDropPlayer(int player) {
  NetGuard guard(NetLock());
  if (player < 0 || player >= kNetPlayers || player == Net.ownIndex) return;
  NetConnection* r = Net.records[player];
  if (!r || !r->joined || r->socket == kSockInvalid) return;
  NetLogDrop(r->address, r->callsign, "dropped by the game");
  NetLinkClose(r->socket);
}
