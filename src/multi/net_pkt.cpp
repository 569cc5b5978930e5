// Packets: the header, the payload sizes, the layouts and their checks, whole-packet reads,
// non-blocking sends through the outgoing ring, ping and pong.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "multi/netcore.h"
#include "platform/bytes.h"

const uint32_t NetPayloadSize[42] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 4,   // 0..9
    0, 4, 0, 0, 0, 0, 0, 8, 8, 0,   // 10..19
    62, 0, 0, 0, 0, 0, 0, 0, 70, 120,  // 20..29
    8, 0, 84, 84, 84, 0, 84, 0, 0, 0,  // 30..39
    0, 0,
};

namespace {

// The text fields' bounded copy: at most `width` bytes, no terminator when the text fills it.
void PutText(uint8_t* out, size_t width, const char* text) {
  std::memset(out, 0, width);
  if (text) std::memcpy(out, text, strnlen(text, width));
}

bool HasTerminator(const uint8_t* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }

}  // namespace

void NetPacketHeader(uint8_t* p, uint16_t type, uint16_t length) {
  PutLeU16(p, type);
  PutLeU16(p + 2, length);
}

int NetPacketCheck(const uint8_t* p, int length) {
  // Every payload a peer sends is checked against its type's layout before any handler
  // reads it: lengths, counts and the terminators of free-length texts.
  if (length < 4 || length > kNetPacketMax || NetPacketLength(p) != length) {
    NetSetLastError("%s: %s", "Error", "packet length does not match its header");
    return 0;
  }
  uint16_t type = NetPacketType(p);
  bool ok = true;
  switch (type) {
    case kPktReady: case kPktStart: case kPktHandshakeAck: case kPktInfoRequest: ok = length == 4; break;
    case kPktCode: case kPktPing: case kPktWelcome: case kPktJoin: case kPktFlags:
    case kPktPlayerJoined: case kPktPlayerLeft: case kPktGreeting: case kPktStatus:
      ok = static_cast<uint32_t>(length) == NetPayloadSize[type] + 4;
      break;
    case kPktPong:
      // Mended: a pong of the header alone (the simple packet a player's program may answer
      // with) was refused as malformed and its sender dropped. Its 8 bytes carry nothing:
      // it is taken with them or without.
      ok = length == 4 || static_cast<uint32_t>(length) == NetPayloadSize[type] + 4;
      break;
    case kPktChat: case kPktChatToHost:
      ok = length >= 5 && length <= 4 + 512 && HasTerminator(p + 4, static_cast<size_t>(length - 4));
      break;
    case kPktPlayerList: case kPktMeshStart: {
      if (length < 8) {
        ok = false;
        break;
      }
      uint16_t count = LeU16(p + 4);
      ok = count <= kNetPlayers && length == 8 + 48 * count;
      for (int i = 0; ok && i < count; ++i) ok = HasTerminator(p + 8 + 48 * i + 18, 30);
      break;
    }
    case kPktGameInfo:
      ok = length >= 253 && length <= 252 + 320 && HasTerminator(p + 252, static_cast<size_t>(length - 252));
      break;
    default: break;  // game data, raw data and types no handler reads: any length
  }
  if (!ok) NetSetLastError("%s: %s %u", "Error", "malformed packet of type", type);
  return ok ? 1 : 0;
}

namespace {

// A stream socket without a link: the packet is read exactly, header then the rest.
int ReadExact(uint8_t* buffer, SockHandle s) {
  uint32_t limit = NetNow() + 1000, have = 0, need = 4;
  for (;;) {
    if (have >= 4 && need == 4) {
      need = NetPacketLength(buffer);
      if (need < 4 || need > kNetPacketMax) return 0;
    }
    if (have >= need) return NetPacketCheck(buffer, static_cast<int>(have));
    if (static_cast<int32_t>(NetNow() - limit) >= 0) return 0;
    int n = WinSock.recv(s, buffer + have, static_cast<int>(need - have), 0);
    if (n == 0) {
      NetSetLastError("%s", "the connection was closed");
      return 0;
    }
    if (n < 0) {
      int e = WinSock.WSAGetLastError();
      if (e == kSockErrWouldBlock || e == 0) return 2;
      NetErrorReportCode(e, "pkt_sock_read()", 1, "multi\\net_pkt", __LINE__);
      return 0;
    }
    have += static_cast<uint32_t>(n);
  }
}

// The length of the first packet the bytes hold: 0 while its header is incomplete, -1 for a
// length no packet has.
int FirstPacketLength(const uint8_t* bytes, uint32_t have) {
  if (have < 4) return 0;
  int length = NetPacketLength(bytes);
  return length < 4 || length > kNetPacketMax ? -1 : length;
}

}  // namespace

int pkt_sock_read(uint8_t* buffer, SockHandle s) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !buffer) return 0;
  NetLink* link = NetLinkFind(s);
  if (!link) {
    SockSelectNoRead(s);
    int r = ReadExact(buffer, s);
    set_wsaselect(s);
    return r;
  }
  // Read notices are held back while the socket is being read (not needed when the packet is
  // served from what the link holds already).
  bool heldBack = false;
  // The link keeps what the socket delivered beyond the packet handed out, and a packet that
  // arrives in pieces, instead of dropping the bytes already taken (which lost the stream's
  // framing). A receive takes whatever is there, up to the link's buffer.
  int result;
  for (;;) {
    int length = FirstPacketLength(link->inBuffer, link->inHave);
    if (length < 0) {
      NetSetLastError("%s: %s %u", "Error", "pkt_sock_read(): packet length", NetPacketLength(link->inBuffer));
      result = 0;
      break;
    }
    if (length > 0 && link->inHave >= static_cast<uint32_t>(length)) {
      result = NetPacketCheck(link->inBuffer, length);
      if (result) {
        std::memcpy(buffer, link->inBuffer, static_cast<size_t>(length));
        link->inHave -= static_cast<uint32_t>(length);
        std::memmove(link->inBuffer, link->inBuffer + length, link->inHave);
        link->partialStart = NetNow();
        // Another whole packet is held already: its read notice is raised here, since the
        // socket itself has nothing new to report.
        int next = FirstPacketLength(link->inBuffer, link->inHave);
        if (next != 0 && (next < 0 || link->inHave >= static_cast<uint32_t>(next)) && !link->notePending)
          link->notePending = WindowPostMessage(NetWindow(), 1025, static_cast<WParam>(s), kSockEventRead);
      }
      break;
    }
    if (link->inHave > 0 && static_cast<int32_t>(NetNow() - (link->partialStart + 1000)) >= 0) {
      NetSetLastError("%s: %s", "Error", "pkt_sock_read(): the peer stopped in the middle of a packet");
      result = 0;
      break;
    }
    if (!heldBack) {
      SockSelectNoRead(s);
      heldBack = true;
    }
    uint32_t room = kNetLinkBuffer - link->inHave;
    int n = WinSock.recv(s, link->inBuffer + link->inHave, static_cast<int>(room), 0);
    if (n == 0) {
      NetSetLastError("%s", "the connection was closed");
      result = 0;
      break;
    }
    if (n < 0) {
      int e = WinSock.WSAGetLastError();
      if (e == kSockErrWouldBlock || e == 0) {
        result = 2;
      } else {
        NetErrorReportCode(e, "pkt_sock_read()", 1, "multi\\net_pkt", __LINE__);
        result = 0;
      }
      break;
    }
    if (link->inHave == 0) link->partialStart = NetNow();
    link->inHave += static_cast<uint32_t>(n);
    link->heard = NetNow();
  }
  if (result == 0) link->inHave = 0;
  if (heldBack) set_wsaselect(s);
  return result;
}

uint32_t NetLinkTakeBuffered(NetLink* link, uint8_t* out, uint32_t room) {
  NetGuard guard(NetLock());
  if (!link || !out) return 0;
  uint32_t n = std::min(room, link->inHave);
  std::memcpy(out, link->inBuffer, n);
  link->inHave -= n;
  std::memmove(link->inBuffer, link->inBuffer + n, link->inHave);
  return n;
}

// ---- Outgoing ----

int NetQueueOutgoing(NetConnection* r, const uint8_t* bytes, uint32_t length) {
  NetGuard guard(NetLock());
  if (!r || !r->out.data) return 0;
  NetRing& q = r->out;
  if (q.capacity - q.used < length) {
    NetDrainOutgoing(r);
    if (q.capacity - q.used < length) return 0;  // dropped whole, never in part
  }
  uint32_t first = std::min(length, q.capacity - q.write);
  std::memcpy(q.data + q.write, bytes, first);
  std::memcpy(q.data, bytes + first, length - first);
  q.write = (q.write + length) % q.capacity;
  q.used += length;
  return 1;
}

void NetDrainOutgoing(NetConnection* r) {
  NetGuard guard(NetLock());
  if (!r || !r->out.data || !WinSock.loaded || r->out.busy) return;
  NetRing& q = r->out;
  q.busy = 1;
  while (q.used > 0) {
    uint32_t chunk = std::min(q.used, q.capacity - q.read);
    int n = WinSock.send(r->socket, q.data + q.read, static_cast<int>(chunk), 0);
    if (n > 0) Net.bytesSent += static_cast<uint64_t>(n);
    if (n < 0) {
      int e = WinSock.WSAGetLastError();
      if (e != kSockErrWouldBlock) {
        NetErrorReportCode(e, "send", 1, "multi\\net_pkt", __LINE__);
        NetLinkCloseLater(r->socket);
      }
      break;
    }
    q.read = (q.read + static_cast<uint32_t>(n)) % q.capacity;
    q.used -= static_cast<uint32_t>(n);
    if (static_cast<uint32_t>(n) < chunk) break;
  }
  if (q.used == 0) q.read = q.write = 0;
  q.busy = 0;
}

void NetDrainLink(NetLink* link) {
  NetGuard guard(NetLock());
  if (link && link->player >= 0 && link->player < kNetPlayers) NetDrainOutgoing(Net.records[link->player]);
}

int NetSendPacket(const uint8_t* packet, int player) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || player < 0 || player >= kNetPlayers) return 0;
  NetConnection* r = Net.records[player];
  if (!r || r->socket == kSockInvalid) return 0;
  uint32_t length = NetPacketLength(packet);
  r->lastSent = NetNow();
  int result;
  if (r->out.used > 0) {
    result = NetQueueOutgoing(r, packet, length);
  } else {
    int n = WinSock.send(r->socket, packet, static_cast<int>(length), 0);
    if (n > 0) Net.bytesSent += static_cast<uint64_t>(n);
    if (n == static_cast<int>(length)) return 1;
    if (n >= 0) {
      result = NetQueueOutgoing(r, packet + n, length - static_cast<uint32_t>(n));
    } else if (WinSock.WSAGetLastError() == kSockErrWouldBlock) {
      result = NetQueueOutgoing(r, packet, length);
    } else {
      NetErrorReport("send", 1, "multi\\net_pkt", __LINE__);
      result = 0;
    }
  }
  if (!result) {
    if (NetLink* link = NetLinkFind(r->socket))
      NetDropLink(link, "what was sent to it could not go out (its connection failed, or it does not read)");
    else
      NetLinkCloseLater(r->socket);
  }
  return result;
}

int NetSendOn(SockHandle s, const uint8_t* packet) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded) return 0;
  int length = NetPacketLength(packet);
  int n = WinSock.send(s, packet, length, 0);
  if (n > 0) Net.bytesSent += static_cast<uint64_t>(n);
  return n == length ? 1 : 0;
}

// ---- Builders ----

int NetSendSimple(int player, uint16_t type) {
  uint8_t p[4];
  NetPacketHeader(p, type, 4);
  return NetSendPacket(p, player);
}

int NetSendSimpleOn(SockHandle s, uint16_t type) {
  uint8_t p[4];
  NetPacketHeader(p, type, 4);
  return NetSendOn(s, p);
}

int NetBuildText(uint8_t* p, uint16_t type, const char* text) {
  size_t n = text ? strnlen(text, 511) : 0;
  std::memcpy(p + 4, text ? text : "", n);
  p[4 + n] = 0;
  NetPacketHeader(p, type, static_cast<uint16_t>(4 + n + 1));
  return static_cast<int>(4 + n + 1);
}

int NetSendTextOn(SockHandle s, uint16_t type, const char* text) {
  uint8_t p[4 + 512];
  NetBuildText(p, type, text);
  return NetSendOn(s, p);
}

int NetSendCode(uint32_t code, SockHandle s) {
  uint8_t p[8];
  NetPacketHeader(p, kPktCode, 8);
  PutLeU32(p + 4, code);
  return NetSendOn(s, p);
}

int NetBuildWelcome(uint8_t* p, int hostIndex, const char* hostCallsign, int inProgress) {
  std::memset(p, 0, 74);
  NetPacketHeader(p, kPktWelcome, 74);
  PutLeU32(p + 4, 2);
  PutLeU32(p + 8, inProgress ? 1 : 0);
  PutLeU16(p + 12, static_cast<uint32_t>(hostIndex));
  PutText(p + 14, 30, hostCallsign);
  return 74;
}

int NetSendWelcome(int player, int hostIndex, const char* hostCallsign, int inProgress) {
  uint8_t p[74];
  NetBuildWelcome(p, hostIndex, hostCallsign, inProgress);
  return NetSendPacket(p, player);
}

int NetBuildJoin(uint8_t* p, const char* callsign, const NetAddress& address, const char* password, uint32_t status) {
  std::memset(p, 0, 124);
  NetPacketHeader(p, kPktJoin, 124);
  PutLeU32(p + 4, 2);
  NetAddressWrite(p + 8, address);
  PutLeU32(p + 22, status);
  p[26] = 1;
  std::memcpy(p + 27, "KQ7", 4);
  // The password travels as the protocol has it: in clear.
  PutText(p + 34, 30, password);
  PutText(p + 64, 30, callsign);
  return 124;
}

int NetSendJoin(SockHandle s, const char* callsign, const NetAddress& address, const char* password, uint32_t status) {
  uint8_t p[124];
  NetBuildJoin(p, callsign, address, password, status);
  return NetSendOn(s, p);
}

int NetBuildPlayerInfo(uint8_t* p, uint16_t type, int index, const char* callsign, const NetAddress& address,
                       uint32_t status) {
  std::memset(p, 0, 88);
  NetPacketHeader(p, type, 88);
  PutLeU32(p + 4, 2);
  PutLeU16(p + 8, static_cast<uint32_t>(index));
  NetAddressWrite(p + 10, address);
  PutLeU32(p + 24, status);
  PutText(p + 28, 30, callsign);
  return 88;
}

int NetSendPlayerInfo(int player, uint16_t type, int index, const char* callsign, const NetAddress& address,
                      uint32_t status) {
  uint8_t p[88];
  NetBuildPlayerInfo(p, type, index, callsign, address, status);
  return NetSendPacket(p, player);
}

int NetSendPlayerInfoOn(SockHandle s, uint16_t type, int index, const char* callsign, const NetAddress& address,
                        uint32_t status) {
  uint8_t p[88];
  NetBuildPlayerInfo(p, type, index, callsign, address, status);
  return NetSendOn(s, p);
}

int NetBuildPlayerList(uint8_t* p, uint16_t type) {
  NetGuard guard(NetLock());
  // Mended: the receiver takes an entry's position as that player's index, yet a free index
  // below a joined player's (a player who left) was skipped, so every player after it was
  // known to the others by an index one too low: its greeting, and in the game every message
  // it sent, counted as another player's. A free index is listed as an empty entry (address
  // family 0, no callsign), which receivers pass over.
  int count = 0;
  for (int i = 0; i < kNetPlayers; ++i)
    if (Net.records[i] && Net.records[i]->joined) count = i + 1;
  for (int i = 0; i < count; ++i) {
    NetConnection* r = Net.records[i];
    uint8_t* e = p + 8 + 48 * i;
    std::memset(e, 0, 48);
    if (!r || !r->joined) continue;
    NetAddressWrite(e, r->address);
    PutLeU32(e + 14, r->status);
    std::snprintf(reinterpret_cast<char*>(e + 18), 30, "%s", r->callsign);
  }
  int length = 8 + 48 * count;
  NetPacketHeader(p, type, static_cast<uint16_t>(length));
  PutLeU16(p + 4, static_cast<uint32_t>(count));
  PutLeU16(p + 6, static_cast<uint32_t>(Net.hostIndex));
  return length;
}

int NetBuildGameInfo(uint8_t* p, const uint8_t* g, int inProgress) {
  std::memset(p, 0, 252);
  PutLeU16(p + 4, 2);
  PutLeU16(p + 6, 0);
  p[8] = 1;
  p[9] = static_cast<uint8_t>(LeU32(g) ? 1 : 0);
  p[10] = static_cast<uint8_t>(inProgress ? 1 : 0);
  p[11] = static_cast<uint8_t>(LeU32(g + 4) ? 1 : 0);
  std::memcpy(p + 12, g + 12, 80);
  // The title and the mission text are copied terminated, whatever the record holds.
  size_t title = strnlen(reinterpret_cast<const char*>(g + 92), 79);
  std::memcpy(p + 92, g + 92, title);
  size_t text = strnlen(reinterpret_cast<const char*>(g + 172), 319);
  std::memcpy(p + 252, g + 172, text);
  p[252 + text] = 0;
  int length = static_cast<int>(252 + text + 1);
  NetPacketHeader(p, kPktGameInfo, static_cast<uint16_t>(length));
  return length;
}

void NetFlagsInit(uint8_t* p) {
  NetPacketHeader(p, kPktFlags, 12);
  PutLeU32(p + 4, 0);
  PutLeU32(p + 8, 0);
}

void NetFlagsSet(uint8_t* p, int bit, int on) {
  if (bit < 0 || bit > 31) return;
  PutLeU32(p + 4, LeU32(p + 4) | 1u << bit);
  uint32_t values = LeU32(p + 8);
  PutLeU32(p + 8, on ? values | 1u << bit : values & ~(1u << bit));
}

int NetBuildRaw(uint8_t* p, const void* data, int length) {
  length = std::clamp(length, 0, 1024);
  if (length) std::memcpy(p + 4, data, static_cast<size_t>(length));
  NetPacketHeader(p, kPktRaw, static_cast<uint16_t>(4 + length));
  return 4 + length;
}

// ---- Ping ----

int64_t NetCounterNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
int64_t NetCounterFrequency() { return 1000000000; }

void NetPingAnswer(const uint8_t* packet, int player) {
  NetGuard guard(NetLock());
  if (NetPacketType(packet) != kPktPing || NetPacketLength(packet) < 12 || !(LeU32(packet + 8) & 1)) return;
  // Mended: the answer went out as a bare 4-byte header, which every reader (ours among them)
  // refuses: a pong is 12 bytes, its 8 bytes after the header without defined content.
  uint8_t pong[12] = {};
  NetPacketHeader(pong, kPktPong, 12);
  if (!NetSendPacket(pong, player)) {
    NetConnection* r = player >= 0 && player < kNetPlayers ? Net.records[player] : nullptr;
    if (r) NetLinkCloseLater(r->socket);
  }
}

int NetPongReceived(const uint8_t* packet, int player) {
  NetGuard guard(NetLock());
  if (NetPacketType(packet) != kPktPong || player < 0 || player >= kNetPlayers) return 0;
  NetConnection* r = Net.records[player];
  // Mended: a pong nobody asked for completed a measurement, and a finished measurement makes
  // the host run the player's join again (its welcome, and its introduction to every player):
  // each stray pong from a client made the host send to all the others. A pong counts only
  // while a ping of this side's own is unanswered.
  if (!r || r->pingSent == 0) return 0;
  int64_t now = NetCounterNow();
  r->pingAccumulated += now - r->pingSent;
  if (r->pingsLeft > 0) {
    uint8_t ping[12];
    NetPacketHeader(ping, kPktPing, 12);
    PutLeU32(ping + 4, 0);
    PutLeU32(ping + 8, 1);
    r->pingsLeft--;
    r->pingSent = NetCounterNow();
    if (!NetSendPacket(ping, player)) NetLinkCloseLater(r->socket);
    return 0;
  }
  if (r->counterFrequency > 0)
    r->pingAverage = static_cast<uint32_t>(r->pingAccumulated * 1000 / r->counterFrequency / 5);
  r->pingSent = 0;
  return 1;
}
