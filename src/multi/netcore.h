// The network session core: the process-wide state of the network modules and the calls they
// share (links, records, packets, transports, the socket library, the last error text).
// Private to the multiplayer network.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "multi/netevents.h"
#include "platform/net.h"
#include "platform/window.h"
#include "world/netdriver.h"

// ---- Addresses ----

// 14 bytes in packets: u16 family (1 IPv4, 2 IPX, 0 ends a list), u16 port or IPX socket,
// u32 IPv4 address in host order (for IPX the network number as it stands on the wire),
// 6-byte IPX node.
struct NetAddress {
  uint16_t family;
  uint16_t port;
  uint32_t address;  // IPX: the 4 network bytes in memory order
  uint8_t node[6];
};
constexpr size_t kNetAddressWire = 14;
void NetAddressWrite(uint8_t* out, const NetAddress& a);
NetAddress NetAddressRead(const uint8_t* in);
int NetAddressEqual(const NetAddress* a, const NetAddress* b);

// ---- The socket library (socket calls through one table) ----

struct WinSockRecord {
  int loaded;
  SockLibrary* library;
  int (*WSAStartup)(uint16_t, uint16_t*);
  int (*WSACleanup)();
  int (*WSAGetLastError)();
  uint32_t (*inet_addr)(const char*);
  SockHandle (*socket)(int, int, int);
  int (*bind)(SockHandle, const void*, int);
  int (*connect)(SockHandle, const void*, int);
  int (*ioctlsocket)(SockHandle, long, uint32_t*);
  int (*setsockopt)(SockHandle, int, int, const void*, int);
  int (*getsockopt)(SockHandle, int, int, void*, int*);
  int (*closesocket)(SockHandle);
  int (*recv)(SockHandle, void*, int, int);
  int (*recvfrom)(SockHandle, void*, int, int, void*, int*);
  int (*send)(SockHandle, const void*, int, int);
  int (*sendto)(SockHandle, const void*, int, int, const void*, int);
  int (*listen)(SockHandle, int);
  SockHandle (*accept)(SockHandle, void*, int*);
  int (*gethostname)(char*, int);
  const SockHostEntry* (*gethostbyname)(const char*);
  uint32_t (*ntohl)(uint32_t);
  uint16_t (*htons)(uint16_t);
  int (*getsockname)(SockHandle, void*, int*);
  int (*select)(SockHandle, int, int);
  int (*WSAAsyncSelect)(SockHandle, WindowHandle, uint32_t, uint32_t);
};
extern WinSockRecord WinSock;

int WinSockLoad(char* text, size_t size);
int WinSockUnload();

// ---- Error texts ----

constexpr size_t kNetErrorText = 512;
const char* NetErrorText(int code);
const char* NetSeverityName(int severity);
void NetErrorReport(const char* text, int severity, const char* source, int line);
void NetErrorReportCode(int code, const char* text, int severity, const char* source, int line);
void NetSetLastError(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* NetLastErrorText();  // under the network lock
int NetSockNonBlocking(SockHandle s);
int NetSockBuffers(SockHandle s);
// A hard close: reset (linger 0) without waiting on the calling thread.
void NetSockHardClose(SockHandle s);

// ---- Transports ----

struct NetSessionObject;
struct NetTarget {
  uint32_t address;
  uint16_t port;
  uint32_t isExplicit;
};

struct NetTransport {
  const char* name;
  uint16_t id;
  uint32_t period;  // advertisement period, seconds
  uint32_t available;
  uint32_t initialised;
  uint32_t localCount;
  NetAddress local[3];
  int (*probe)(NetTransport* t);
  int (*init)(NetTransport* t, NetSessionObject* session);
  SockHandle (*openAdvertiser)(NetTransport* t, NetSessionObject* session, int four, char* text, size_t size);
  int (*sendAdvert)(SockHandle s, const NetAddress* to, const char* name, int withdraw);
  int (*parseReply)(const uint8_t* datagram, int length, uint8_t* packet, NetAddress* sender, int* iterator);
  int (*sendQuery)(SockHandle s, int zero, const NetAddress* list);
  SockHandle (*listen)();
  SockHandle (*connect)(const NetAddress* to);
  void (*toNetAddress)(NetAddress* out, const void* socketAddress);
  int (*toSocketAddress)(void* out, const NetAddress* in);  // the socket address's length
  int (*addressText)(const NetAddress* a, char* out, size_t size);
  void (*defaultTarget)(NetTransport* t, uint8_t* target12);
};
NetTransport* NetTransportIpx();
NetTransport* NetTransportTcp();
// TCP/IP: the broadcast address of a local address (host order), the target in force and
// the target a session object asks for (port 0 becomes 1791, a target not given by the
// player becomes the broadcast address of the first local address).
constexpr uint16_t kNetDefaultPort = 1791;
uint32_t NetBroadcastAddress(uint32_t local);
NetTarget& NetTcpTarget();
NetTarget NetTcpTargetFor(const NetSessionObject* session);
void NetDefaultTarget(uint8_t* target12);
// IPX/SPX: socket numbers, and the address of the SAP socket once it is bound.
constexpr uint16_t kIpxSocketSpx = 0x87EC;
constexpr uint16_t kIpxSocketSap = 0x0452;
constexpr uint16_t kSapServerType = 0x08BE;
SockAddrIpx& NetSapAddress();
// The advertiser operations of the two transports.
SockHandle NetSapOpenAdvertiser(NetTransport* t, NetSessionObject* session, int four, char* text, size_t size);
int NetSapSendAdvert(SockHandle s, const NetAddress* to, const char* name, int withdraw);
int NetSapSendQuery(SockHandle s, int zero, const NetAddress* list);
SockHandle NetUdpOpenAdvertiser(NetTransport* t, NetSessionObject* session, int four, char* text, size_t size);
int NetUdpSendAdvert(SockHandle s, const NetAddress* to, const char* name, int withdraw);
int NetUdpSendQuery(SockHandle s, int zero, const NetAddress* list);
// The SAP datagram parser (the IPX/SPX transport's parse operation).
int NetSapParse(const uint8_t* datagram, int length, uint8_t* packet, NetAddress* sender, int* iterator);

// ---- Links and records ----

constexpr int kNetLinks = 64;
constexpr int kNetPlayers = 8;
constexpr int kNetPacketMax = 1028;
constexpr uint32_t kNetRingSize = 81920;
constexpr int kNetQueueEntries = 2400;
constexpr uint32_t kNetLinkBuffer = 4096;

using NetLinkHandler = void (*)(SockHandle s, int event, int error, struct NetLink* link);

struct NetLink {
  int player;
  int retries;
  uint32_t handshakeDeadline;
  SockHandle socket;
  int connectRole;
  int selectKind;
  int state;  // 0 new, 1 player link, 2 game-information subscriber
  int inUse;
  int outgoing;
  int retried;
  NetLinkHandler handler;
  void (*closeFunction)(SockHandle s);
  NetAddress address;
  // Bytes read from the socket and not yet handed out as packets: the packet being read when
  // the socket ran dry in its middle, and what came after it in the same receive. partialStart
  // is when the first packet held began to arrive (a read may not go on past the limit).
  uint8_t inBuffer[kNetLinkBuffer];
  uint32_t inHave;
  uint32_t partialStart;
  int notePending;  // a read notice for held packets is on its way
  uint32_t since;   // when the link was added (an unidentified link is given a few seconds)
  int dropping;     // a drop of this link is logged and its close on its way
  int toHost;       // the link this client opened to the host it joins (its welcome counts)
  int noticed;      // the host raised a notice code from this link already
  uint32_t heard;   // when bytes last came from the peer (or the link was added)
  uint32_t rateSecond, rateBytes;  // what the peer sent to a lobby handler in the current second
  uint32_t ratePackets;
};
// What a peer may send to the lobby's handlers (the host's links, a client's links from its
// peers) in one second: the lobby's packets are few and small, game data is not read there.
constexpr uint32_t kNetLobbyBytesPerSecond = 256 * 1024;
// Mended: within the bytes a peer could send thousands of small packets a second that the host
// passes on to every other player (a status is relayed to all): one player loaded every other
// player's lobby with its flood. A player clicking and typing sends a handful a second.
constexpr uint32_t kNetLobbyPacketsPerSecond = 200;
// The log line of a link dropped for going over the budget.
constexpr char kNetLobbyBudgetText[] = "sent the lobby more than 256 KB or 200 packets in a second";
// Counts a packet read by a lobby handler (its bytes, and the packet itself unless it is a chat
// line, which has a budget of its own): false when the link has gone over the budget.
bool NetLobbyWithinBudget(NetLink* link, const uint8_t* packet);
// A link that has not identified itself (no player) within this many milliseconds is closed.
constexpr uint32_t kNetIdentifyLimit = 5000;
// A player link hears something at least this often: when nothing else went out to a player
// for this long, the network timer sends it a ping that asks for an answer (so a player that
// says nothing else is heard through its pongs).
constexpr uint32_t kNetKeepaliveMs = 2000;
// A player link (or a client's link to its host) from which nothing came for this long has lost
// its peer (a machine gone without closing its connection, a program stopped) and is closed as
// a lost link. 15 s; tests shorten it.
extern uint32_t NetSilenceLimitMs;
// Drops a link whose peer broke the protocol (or went quiet): one log line naming its address,
// callsign and why, and the link is closed after the current handler. Later calls for the
// same link add nothing.
void NetDropLink(NetLink* link, const char* why);
// The log line itself (stderr), for a peer known by its address and callsign.
void NetLogDrop(const NetAddress& address, const char* callsign, const char* why);
// Text from a peer made printable: control bytes (below 32, and 127) become spaces. `size`
// bounds the walk; the text ends at its terminator.
void NetCleanText(char* text, size_t size);
// 1 when a callsign (at most `size` bytes) has something printable and no control byte.
int NetCallsignValid(const char* callsign, size_t size);
// Moves what the link holds of its stream (bytes read ahead, not yet a packet) to `out`, for
// a handler that reads the socket's bytes itself from now on. Returns the bytes moved.
uint32_t NetLinkTakeBuffered(NetLink* link, uint8_t* out, uint32_t room);

struct NetRing {
  uint32_t write;
  uint32_t read;
  uint32_t capacity;
  uint32_t used;
  uint32_t busy;
  uint8_t* data;
};

// One framed packet of a player's incoming ring.
struct NetPacketSlot {
  uint32_t offset;      // ring position of the packet
  uint32_t length;      // packet length
  uint32_t payloadPos;  // ring position of the next unread payload byte
  uint32_t unread;      // payload bytes not yet read (game data only)
  uint32_t gameData;    // 1 for type 5
  uint32_t consumed;
};

struct NetConnection {
  SockHandle socket;
  uint32_t status;
  int index;
  int joined;
  int ready;
  char callsign[30];
  // Ping measurement.
  uint32_t pingAverage;
  uint32_t pingsLeft;
  int64_t counterFrequency;
  int64_t pingSent;
  int64_t pingAccumulated;
  NetAddress address;
  uint32_t outPending;
  uint8_t outPacket[4 + 1024];
  NetRing out;
  uint32_t inBusy;
  NetPacketSlot* queue;
  uint32_t queueCapacity;
  uint32_t queueCount;
  uint32_t queueOldest;  // the oldest queued entry
  uint32_t queueNewest;  // where the next entry goes
  NetRing in;
  bool readHeld;        // reads stopped while the incoming ring is full (re-armed as it drains)
  bool meshListSent;    // the host sent this player the mesh list: its ready counts
  uint32_t lastSent;    // when a packet last went to this player (keep-alives fill the gaps)
  // The host's chat budget for this player: lines and bytes left, refilled every second.
  uint32_t chatSecond;
  uint32_t chatLines;
  uint32_t chatBytes;
  uint8_t chatNoticed;  // the one notice of dropped lines: 0 none, 1 this second, 2 the last one
  bool framingAtBoundary;
  uint32_t frameStart;  // ring position of the first byte not yet framed
  uint32_t unframed;    // bytes from there up to the write position
};

// The session object (what the connect screen makes): callsign, kind, TCP/IP target.
struct NetSessionObject {
  char callsign[30];
  uint32_t kind;
  uint8_t unused[64];
  uint8_t target[12];  // u32 IPv4 host order, u16 port, u32 explicit (little-endian)
};
NetTarget NetTargetRead(const uint8_t* twelve);
void NetTargetWrite(uint8_t* twelve, const NetTarget& t);

struct NetSessionState {
  int joinedCount;
  int slotsUsed;
  int readyCount;
  int ownIndex;
  int hostIndex;
  uint32_t ownStatus;
  uint32_t connectedMask;
  uint32_t dataWaitingMask;
  int isHost;
  int gameStarted;
  int startPending;
  char ownCallsign[30];
  uint8_t gameInfo[492];
  uint32_t nextAdvertTime;
  uint32_t nextQueryTime;
  uint32_t connectDeadline;
  NetAddress queryTargets[2];
  int hasQueryTargets;
  SockHandle playerSockets[kNetPlayers];
  NetConnection* records[kNetPlayers];
  NetEventCallback callback;
  NetTransport* transport;
  NetSessionObject* session;
  SockHandle advertiser, listener, query;
  NetLink links[kNetLinks];
  int linksUsed;   // high-water count of entries
  int linksInUse;
  SockHandle deferred[kNetLinks];
  int deferredCount;
  int shuttingDown;
  int timerRunning;
  uint32_t timerPeriod;
  struct Task {
    int enabled;
    int id;
    void (*run)();
  } tasks[3];
  char lastError[kNetErrorText];
  uint64_t bytesSent;  // bytes written on the player links this session (what netfly reports)
};
extern NetSessionState Net;
std::recursive_mutex& NetLock();
using NetGuard = std::lock_guard<std::recursive_mutex>;

// The window that receives the socket notices and the timer (the main window by default).
WindowHandle NetWindow();
void NetSetWindow(WindowHandle window);
uint32_t NetNow();  // the network's millisecond clock

// ---- Core (net.cpp) ----

int NetInit(NetSessionObject* session, NetDriverTable* driver, NetEventCallback callback);
void NetShutdown();
NetTransport* NetTransportFind(int id);
int NetTransportCheck(char* text, size_t size, int kind);
int NetTransportName(char* text, size_t size);
void NetLocalAddressText(char* text, size_t size);
int NetIsLocalAddress(const NetAddress* a);
void NetGetLastError(char* text, size_t size);
int NetLinkAdd(SockHandle s, NetLinkHandler handler, int selectKind);
NetLink* NetLinkFind(SockHandle s);
void NetLinkClose(SockHandle s);
void NetLinkCloseAll();
void NetLinkCloseLater(SockHandle s);
void NetLinkRunDeferred();
void NetLinkSetHandler(SockHandle s, NetLinkHandler handler);
void NetLinkSetKind(SockHandle s, int kind);
void NetLinkSetAllPlayers(NetLinkHandler handler, int kind);
int set_wsaselect(SockHandle s);
int SockSelectNoRead(SockHandle s);
int NetAccept(SockHandle listening, NetLinkHandler handler);
NetConnection* NetRecordCreate(const char* callsign, NetLink* link, int index);
NetConnection* NetRecordCreateOwn(const char* callsign, int index);
void NetRecordsFree();
void NetMarkReady(NetLink* link);
int NetAllReady();
int NetChoosePlayerIndex();
void NetSendToAll(const uint8_t* packet);
void NetPostJoined(int index, const char* callsign);
void NetPostText(int kind, const char* text);
void NetTaskEnable(int id);
void NetTaskDisable(int id);
void NetTaskClearAll();
int NetSendBlob(int target, const void* data, int length);
void NetListPlayers(NetPlayerList* out);
void NetGetMasks(uint32_t* connected, uint32_t* dataWaiting);
void NetDropPlayer(int player);
int NetSetTimerPeriod(const void* oldSettings, const void* newSettings);
uint32_t NetTimerPeriodFor(uint32_t period);
void NetWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// ---- Packets (net_pkt.cpp) ----

enum : uint16_t {
  kPktQuery = 2, kPktData = 5, kPktCode = 11, kPktReady = 12, kPktStart = 13, kPktPing = 17, kPktPong = 18,
  kPktHandshakeAck = 19, kPktAdvert = 20, kPktChat = 22, kPktChatToHost = 23, kPktWithdrawn = 24,
  kPktInfoRequest = 25, kPktWelcome = 28, kPktJoin = 29, kPktFlags = 30, kPktPlayerList = 31,
  kPktPlayerJoined = 32, kPktPlayerLeft = 33, kPktGreeting = 34, kPktMeshStart = 35, kPktStatus = 36,
  kPktGameInfo = 38, kPktRaw = 39,
};
extern const uint32_t NetPayloadSize[42];
inline uint16_t NetPacketType(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint16_t NetPacketLength(const uint8_t* p) { return static_cast<uint16_t>(p[2] | p[3] << 8); }
void NetPacketHeader(uint8_t* p, uint16_t type, uint16_t length);
// 1 when a whole packet of a stream link has the layout of its type (lengths, counts,
// terminated texts); else 0 with the reason in the last error text.
int NetPacketCheck(const uint8_t* packet, int length);
int pkt_sock_read(uint8_t* buffer, SockHandle s);
int NetSendPacket(const uint8_t* packet, int player);
int NetQueueOutgoing(NetConnection* record, const uint8_t* bytes, uint32_t length);
void NetDrainOutgoing(NetConnection* record);
void NetDrainLink(NetLink* link);
int NetSendOn(SockHandle s, const uint8_t* packet);  // 1 when every byte went out
int NetSendSimple(int player, uint16_t type);
int NetSendSimpleOn(SockHandle s, uint16_t type);
int NetBuildText(uint8_t* packet, uint16_t type, const char* text);
int NetSendTextOn(SockHandle s, uint16_t type, const char* text);
int NetSendCode(uint32_t code, SockHandle s);
int NetBuildWelcome(uint8_t* packet, int hostIndex, const char* hostCallsign, int inProgress);
int NetSendWelcome(int player, int hostIndex, const char* hostCallsign, int inProgress);
int NetBuildJoin(uint8_t* packet, const char* callsign, const NetAddress& address, const char* password,
                 uint32_t status);
int NetSendJoin(SockHandle s, const char* callsign, const NetAddress& address, const char* password, uint32_t status);
int NetBuildPlayerInfo(uint8_t* packet, uint16_t type, int index, const char* callsign, const NetAddress& address,
                       uint32_t status);
int NetSendPlayerInfo(int player, uint16_t type, int index, const char* callsign, const NetAddress& address,
                      uint32_t status);
int NetSendPlayerInfoOn(SockHandle s, uint16_t type, int index, const char* callsign, const NetAddress& address,
                        uint32_t status);
int NetBuildPlayerList(uint8_t* packet, uint16_t type);
int NetBuildGameInfo(uint8_t* packet, const uint8_t* gameInfo492, int inProgress);
void NetFlagsInit(uint8_t* packet);
void NetFlagsSet(uint8_t* packet, int bit, int on);
int NetBuildRaw(uint8_t* packet, const void* data, int length);
void NetPingAnswer(const uint8_t* packet, int player);
int NetPongReceived(const uint8_t* packet, int player);
// The counter that ping measurements read (a monotonic counter and its frequency).
int64_t NetCounterNow();
int64_t NetCounterFrequency();

// ---- Address parsing (net_err.cpp) ----

int NetParseAddress(const char* text, NetAddress* out);
int NetParseIPv4(const char* text, uint32_t* out);
int NetParseHex(const char* text, uint8_t* out, int digits);

// ---- Error boxes (through the GUI) ----

// The network's boxes (errors, refusals, a lost host, a refused plane) are up one at a time.
// A box raised while none is up and outside any box scope is shown at once; inside a scope the
// first one is noted and shown when the outermost scope ends; any other box raised while one
// is noted or up is dropped with a line on stderr. Game thread only. Answers the button
// pressed, 0 when the box was noted or dropped.
int NetShowBox(const char* title, const char* text);
// A box titled "Error".
int NetShowError(const char* text);
// While one lives, boxes are noted rather than shown: around a drain of the network's events
// (whose handlers must not open a modal loop that drains again) and around work done under the
// network's lock.
struct NetBoxScope {
  NetBoxScope();
  ~NetBoxScope();
  NetBoxScope(const NetBoxScope&) = delete;
  NetBoxScope& operator=(const NetBoxScope&) = delete;
};
// Forgets the box noted for the end of the scope (a launch that ends the screen it would show on).
void NetBoxForget();
// The text of the last error box the network showed ("title|message"), for logs and tests.
const char* NetLastShownError();
int NetShowErrorDetail(const char* text);

// ---- Settings and start (netstart.cpp) ----

extern uint32_t NetSettings[31];
void NetSettingsGet(uint32_t* out);
void NetSettingsSet(const uint32_t* words);
const char* NetSettingsPassword();  // the 30-character field (not always terminated)
const char* NetSettingsTitle();     // the 80-character field

// ---- In-game data streams (streams.cpp) ----

int NetSend(int player, const void* data, int length, int flags);
int NetBroadcast(const void* data, int length, int flags);
int NetFlush(int player);
int NetFlushAllPlayers();  // what NetFlushAll does, with its result
void NetFlushAll();
int NetReceive(int player, void* buffer, int size, int waitForAll);
int NetPeekSize(int player);
void NetGameLinkProc(SockHandle s, int event, int error, NetLink* link);
// The host's flags and start packets on a client's host link that already carries the game
// stream (client.cpp).
void ClientInGameControl(NetLink* link, const uint8_t* packet);
// On the host: relays a client's chat line to every player under the callsign of the
// player whose link carried it, and shows it (host.cpp).
void HostRelayChat(NetConnection* sender, const char* text);
// Puts the game-stream slots into the driver table.
void NetStreamsInstall(NetDriverTable* driver);
