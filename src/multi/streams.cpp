// The in-game data streams: the game's messages travel to each player as a byte stream packed
// into type 5 packets of up to 1,024 bytes; incoming packets are framed into a per-player
// queue on the window thread and read back by the game as one continuous stream. Chat lines
// ride on the same links and are picked out while the game reads.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "multi/netcore.h"
#include "platform/bytes.h"

namespace {

constexpr uint32_t kDataMax = 1024;

// A joined player other than the own one (the own record has no link to carry a stream).
NetConnection* JoinedRecord(int player) {
  if (player < 0 || player >= kNetPlayers || player == Net.ownIndex) return nullptr;
  NetConnection* r = Net.records[player];
  return r && r->joined ? r : nullptr;
}

// Sends the pending packet; on failure the deferred closes run. 1 sent, 0 failed.
int SendPending(int player, NetConnection* r) {
  NetPacketHeader(r->outPacket, kPktData, static_cast<uint16_t>(4 + r->outPending));
  if (NetSendPacket(r->outPacket, player)) {
    r->outPending = 0;
    return 1;
  }
  NetLinkRunDeferred();
  return 0;
}

void RingCopyOut(const NetRing& q, uint32_t from, uint8_t* out, uint32_t n) {
  uint32_t first = std::min(n, q.capacity - from);
  std::memcpy(out, q.data + from, first);
  std::memcpy(out + first, q.data, n - first);
}

// Frames the unframed bytes of the incoming ring into queue entries. 0 when the peer's
// stream cannot be framed (the link is then to be dropped).
int Frame(NetConnection* r, NetLink* link = nullptr) {
  NetRing& q = r->in;
  while (r->unframed >= 4 && r->queueCount < r->queueCapacity) {
    uint8_t head[4];
    RingCopyOut(q, r->frameStart, head, 4);
    uint32_t length = NetPacketLength(head);
    // The peer's length is not trusted: below 4 the framing would never advance and above
    // 1,028 a packet would overrun the chat work buffer. Such a stream is dropped.
    if (length < 4 || length > static_cast<uint32_t>(kNetPacketMax)) {
      NetSetLastError("%s: %s %u", "Error", "stream packet length", length);
      return 0;
    }
    if (length > r->unframed) break;
    NetPacketSlot& e = r->queue[r->queueNewest];
    bool data = NetPacketType(head) == kPktData;
    e.offset = r->frameStart;
    e.length = length;
    e.payloadPos = (r->frameStart + 4) % q.capacity;
    e.unread = data ? length - 4 : 0;
    e.gameData = data ? 1 : 0;
    e.consumed = 0;
    r->frameStart = (r->frameStart + length) % q.capacity;
    r->unframed -= length;
    r->queueNewest = (r->queueNewest + 1) % r->queueCapacity;
    r->queueCount++;
    // A client switches its host link to this handler when its own links are all ready,
    // before the host's flags and start packets arrive: they are taken here, as they come,
    // instead of waiting (and being dropped) in the game's stream.
    uint16_t type = NetPacketType(head);
    if (link && (type == kPktStart || type == kPktFlags || type == kPktPlayerJoined || type == kPktPlayerLeft)) {
      uint8_t packet[kNetPacketMax + 1];
      RingCopyOut(q, e.offset, packet, length);
      packet[length] = 0;
      e.consumed = 1;
      int player = link->player;
      ClientInGameControl(link, packet);
      // The packet may have closed the link (and freed this record): nothing more is read.
      if (!link->inUse || link->player != player || Net.records[player] != r) return 1;
    }
  }
  r->framingAtBoundary = r->unframed == 0;
  return 1;
}

void DropOldest(NetConnection* r) {
  NetPacketSlot& e = r->queue[r->queueOldest];
  r->in.used -= e.length;
  r->in.read = (r->in.read + e.length) % r->in.capacity;
  r->queueOldest = (r->queueOldest + 1) % r->queueCapacity;
  r->queueCount--;
}

// A chat packet met while reading. Only the host relays; a line is shown as sent by the
// player whose link carried it.
void HandleOther(int player, NetConnection* r, const NetPacketSlot& e) {
  uint8_t work[kNetPacketMax + 1];
  RingCopyOut(r->in, e.offset, work, e.length);
  work[e.length] = 0;  // a text without its terminator ends here
  uint16_t type = NetPacketType(work);
  const char* text = reinterpret_cast<const char*>(work + 4);
  if (type == kPktChat) {
    // Lines for everybody come from the host only: another player's type 22 would speak in
    // the host's name.
    if (player != Net.hostIndex) return;
    NetPostText(5, text);
  } else if (type == kPktChatToHost) {
    HostRelayChat(r, text);
  }
}

// The walk of NetReceive and NetPeekSize: drops consumed and used-up entries, handles chat,
// stops at the first game-data entry with unread payload (returned) or at the end (null).
NetPacketSlot* NextGameData(int player, NetConnection* r) {
  while (r->queueCount > 0) {
    NetPacketSlot& e = r->queue[r->queueOldest];
    if (e.gameData && !e.consumed && e.unread > 0) return &e;
    if (!e.gameData && !e.consumed) {
      e.consumed = 1;
      HandleOther(player, r, e);
      if (!Net.records[player]) return nullptr;  // the handler's sends closed the link
    }
    DropOldest(r);
  }
  return nullptr;
}

void AfterRead(int player, NetConnection* r) {
  Frame(r);  // what a full queue left unframed
  if (r->in.used == 0) Net.dataWaitingMask &= ~(1u << player);
  // The ring has room again (a quarter of it, so that reads come in chunks): the link's reads
  // go on.
  if (r->readHeld && r->in.used <= r->in.capacity / 4 * 3) {
    r->readHeld = false;
    set_wsaselect(r->socket);
  }
}

}  // namespace

int NetSend(int player, const void* data, int length, int) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || player < 0 || player >= Net.slotsUsed || !JoinedRecord(player)) return -1;
  NetConnection* r = Net.records[player];
  auto still = [player] { return JoinedRecord(player) != nullptr; };
  if (r->outPending == kDataMax && !SendPending(player, r)) return still() ? 0 : -1;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int taken = 0;
  while (length > 0 && taken < length) {
    uint32_t n = std::min<uint32_t>(kDataMax - r->outPending, static_cast<uint32_t>(length - taken));
    std::memcpy(r->outPacket + 4 + r->outPending, bytes + taken, n);
    r->outPending += n;
    taken += static_cast<int>(n);
    if (r->outPending == kDataMax && !SendPending(player, r)) return still() ? taken : -1;
  }
  return length > 0 ? length : 0;
}

int NetBroadcast(const void* data, int length, int flags) {
  NetGuard guard(NetLock());
  if (!WinSock.loaded || !Net.transport) return 0;
  int result = flags;
  for (int i = 0; i < kNetPlayers; ++i) {
    if (i == Net.ownIndex || !JoinedRecord(i)) continue;
    // Only players of index 2 and above set the bit (kept: callers test the result as it
    // always was).
    if (NetSend(i, data, length, flags) > 0 && i >= 2) result |= 1;
  }
  return result;
}

int NetFlush(int player) {
  NetGuard guard(NetLock());
  NetConnection* r = JoinedRecord(player);
  if (!WinSock.loaded || !r) return 0;
  if (r->outPending == 0) return 1;
  return SendPending(player, r);
}

int NetFlushAllPlayers() {
  int result = 0;
  for (int i = 0; i < kNetPlayers; ++i) {
    NetGuard guard(NetLock());
    if (i == Net.ownIndex || !JoinedRecord(i)) continue;
    // As with the broadcast, only players of index 2 and above count for the result.
    if (NetFlush(i) && i >= 2) result = 1;
  }
  return result;
}

void NetFlushAll() { NetFlushAllPlayers(); }

int NetReceive(int player, void* buffer, int size, int waitForAll) {
  NetGuard guard(NetLock());
  NetConnection* r = JoinedRecord(player);
  if (!WinSock.loaded || !Net.transport || !r) return -1;
  if (size <= 0) return 0;
  if (waitForAll) {
    uint32_t queued = 0;
    for (uint32_t k = 0, i = r->queueOldest; k < r->queueCount && queued < static_cast<uint32_t>(size);
         ++k, i = (i + 1) % r->queueCapacity)
      if (r->queue[i].gameData && !r->queue[i].consumed) queued += r->queue[i].unread;
    if (queued < static_cast<uint32_t>(size)) return 0;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int copied = 0;
  while (size > 0) {
    NetPacketSlot* e = NextGameData(player, r);
    if (!e) break;
    if (!Net.records[player]) return copied;
    uint32_t n = std::min({e->unread, static_cast<uint32_t>(size), r->in.capacity - e->payloadPos});
    std::memcpy(out + copied, r->in.data + e->payloadPos, n);
    e->payloadPos = (e->payloadPos + n) % r->in.capacity;
    e->unread -= n;
    size -= static_cast<int>(n);
    copied += static_cast<int>(n);
    if (e->unread == 0) DropOldest(r);
  }
  if (Net.records[player] == r) AfterRead(player, r);
  return copied;
}

int NetPeekSize(int player) {
  NetGuard guard(NetLock());
  NetConnection* r = JoinedRecord(player);
  if (!WinSock.loaded || !Net.transport || !r) return -1;
  NetPacketSlot* e = NextGameData(player, r);
  if (Net.records[player] != r) return -1;
  int result = e ? r->in.data[e->payloadPos] : -1;
  AfterRead(player, r);
  return result;
}

void NetGameLinkProc(SockHandle s, int event, int error, NetLink* link) {
  NetGuard guard(NetLock());
  if (!link) link = NetLinkFind(s);
  if (!link) return;
  if (event == kSockEventClose) {
    NetLinkClose(s);
    return;
  }
  NetConnection* r = link->player >= 0 && link->player < kNetPlayers ? Net.records[link->player] : nullptr;
  if (event == kSockEventWrite && !error) {
    if (r) NetDrainOutgoing(r);
    return;
  }
  if (event != kSockEventRead || error) return;
  if (!r) {
    NetLinkCloseLater(s);
    return;
  }
  NetRing& q = r->in;
  q.busy = r->inBusy = 1;
  SockSelectNoRead(s);
  bool lost = false;
  // What the lobby handler had read ahead of the switch comes first.
  uint8_t held[kNetLinkBuffer];
  uint32_t have = NetLinkTakeBuffered(link, held, std::min(kNetLinkBuffer, q.capacity - q.used));
  for (uint32_t k = 0; k < have;) {
    uint32_t n = std::min(have - k, q.capacity - q.write);
    std::memcpy(q.data + q.write, held + k, n);
    q.write = (q.write + n) % q.capacity;
    q.used += n;
    r->unframed += n;
    k += n;
  }
  while (q.used < q.capacity) {
    uint32_t room = std::min(q.capacity - q.used, q.capacity - q.write);
    int n = WinSock.recv(s, q.data + q.write, static_cast<int>(room), 0);
    if (n == 0) {
      lost = true;
      break;
    }
    if (n < 0) {
      int e = WinSock.WSAGetLastError();
      if (e != kSockErrWouldBlock && e != 0) lost = true;
      break;
    }
    q.write = (q.write + static_cast<uint32_t>(n)) % q.capacity;
    q.used += static_cast<uint32_t>(n);
    r->unframed += static_cast<uint32_t>(n);
    link->heard = NetNow();
    if (static_cast<uint32_t>(n) < room) break;
  }
  const char* why = lost ? "its connection closed or failed" : nullptr;
  if (!Frame(r, link)) {
    lost = true;
    why = "sent a packet length no packet has";
  }
  if (!NetLinkFind(s) || link->player < 0 || Net.records[link->player] != r) return;
  if (r->queueCount > 0) Net.dataWaitingMask |= 1u << link->player;
  // Mended: with the ring full nothing could be read, yet reads were asked for again at once:
  // the socket, still readable, raised the next notice straight away and the window thread
  // spun on a peer that sent faster than the game read. Reads now wait until the game has
  // taken bytes from the ring (and the peer's sends wait on the connection meanwhile).
  if (q.used >= q.capacity && !lost)
    r->readHeld = true;
  else
    set_wsaselect(s);
  q.busy = r->inBusy = 0;
  if (lost) {
    NetLogDrop(link->address, r->callsign, why);
    NetLinkClose(s);
  }
}

void NetStreamsInstall(NetDriverTable* driver) {
  driver->Send = NetSend;
  driver->Broadcast = NetBroadcast;
  driver->Flush = NetFlush;
  driver->FlushAll = NetFlushAll;
  driver->Receive = NetReceive;
  driver->PeekSize = NetPeekSize;
}
