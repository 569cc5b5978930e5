#include "world/eventqueue.h"

#include <cstring>

#include "app/mem.h"
#include "world/netdriver.h"

uint32_t GameEvent::Type() const {
  uint32_t v;
  std::memcpy(&v, head, 4);
  return v;
}

uint32_t GameEvent::Size() const {
  uint32_t v;
  std::memcpy(&v, head + 4, 4);
  return v;
}

void EventQueueInit(EventQueue* q, uint32_t capacity) {
  q->write = q->read = q->lapEnd = 0;
  q->wrapped = 0;
  q->growCount = 0;
  q->capacity = capacity;
  q->buffer = static_cast<unsigned char*>(PoolAlloc(PoolSimNoFree, capacity ? capacity : 1, 0));
}

void EventQueueFree(EventQueue* q) {
  if (q->buffer) PoolFree(q->buffer);
  q->buffer = nullptr;
}

namespace {

uint32_t SizeAt(const EventQueue* q, uint32_t pos) {
  uint32_t v;
  std::memcpy(&v, q->buffer + pos + 4, 4);
  return v;
}

// Moves the read position past one record, or to the buffer's start at the end of a lap.
// Answers the record passed, or null at a lap's end or when nothing is unread.
const GameEvent* Advance(EventQueue* q) {
  if (q->wrapped) {
    if (q->read + 4 < q->capacity && q->buffer[q->read] != 0) {
      const GameEvent* e = reinterpret_cast<const GameEvent*>(q->buffer + q->read);
      q->read += SizeAt(q, q->read) + kEventRecordOverhead;
      return e;
    }
    q->read = 0;
    q->wrapped = 0;
    return nullptr;
  }
  if (q->read == q->write) return nullptr;
  const GameEvent* e = reinterpret_cast<const GameEvent*>(q->buffer + q->read);
  q->read += SizeAt(q, q->read) + kEventRecordOverhead;
  return e;
}

// The first overflow: a buffer of (players + 1) x the capacity holding the unread records in
// order from its start.
void Grow(EventQueue* q) {
  uint32_t players = 0;
  if (NetDriver.Receive && NetDriver.ListPlayers) {
    NetPlayerList list{};
    NetDriver.ListPlayers(&list);
    players = list.count > 8 ? 8 : list.count;
  }
  uint64_t wanted = uint64_t(players + 1) * q->capacity;
  uint32_t capacity = wanted > 0x40000000u ? q->capacity : static_cast<uint32_t>(wanted);
  auto* buffer = static_cast<unsigned char*>(PoolAlloc(PoolSimNoFree, capacity, 0));
  uint32_t total = 0;
  if (q->wrapped) {
    std::memcpy(buffer, q->buffer + q->read, q->lapEnd - q->read);
    total = q->lapEnd - q->read;
    std::memcpy(buffer + total, q->buffer, q->write);
    total += q->write;
  } else {
    total = q->write - q->read;
    std::memcpy(buffer, q->buffer + q->read, total);
  }
  PoolFree(q->buffer);
  q->buffer = buffer;
  q->capacity = capacity;
  q->write = total;
  q->read = 0;
  q->wrapped = 0;
  q->growCount = 1;
}

}  // namespace

uint32_t EventQueueWrite(EventQueue* q, uint32_t size, uint32_t type, const void* payload) {
  uint64_t need = uint64_t(size) + 16;
  // A record that could never fit, and a type whose first byte would read as a lap's end
  // marker, are refused rather than written over the ring's bounds or its framing.
  if ((type & 0xFF) == 0 || need + 4 > q->capacity) return q->write;
  for (;;) {
    if (!q->wrapped) {
      if (q->write + need < q->capacity) break;
      // End of a lap: mark it and restart at the buffer's start.
      std::memset(q->buffer + q->write, 0, 4);
      q->lapEnd = q->write;
      q->wrapped = 1;
      q->write = 0;
      continue;
    }
    if (q->read - q->write > need) break;
    // Checked before the lap test (not after it, which would restart the writer over unread
    // records while the ring is already wrapped): grow once, then drop the oldest records.
    if (q->growCount == 0)
      Grow(q);
    else
      Advance(q);
  }
  std::memcpy(q->buffer + q->write, &type, 4);
  std::memcpy(q->buffer + q->write + 4, &size, 4);
  if (size) std::memcpy(q->buffer + q->write + 8, payload, size);
  std::memset(q->buffer + q->write + 8 + size, 0, 3);
  q->write += size + kEventRecordOverhead;
  return q->write;
}

const GameEvent* EventQueueRead(EventQueue* q) {
  if (q->wrapped) {
    if (const GameEvent* e = Advance(q)) return e;
    // The lap is over: continue at the buffer's start.
  }
  return Advance(q);
}
