// The event queue: a growable ring of variable-length records {type, size, payload}, written
// and read in order. It grows once when it fills and afterwards drops its oldest records, so
// posting never fails and never blocks.
#pragma once

#include <cstdint>

// A record in a queue, read in place: {type, size} as 32-bit words, then the payload. Records
// lie at any byte offset, so the words are read through copies.
struct GameEvent {
  unsigned char head[8];
  uint32_t Type() const;
  uint32_t Size() const;
  const unsigned char* Payload() const { return head + 8; }
};

struct EventQueue {
  uint32_t write;     // where the next record goes
  uint32_t read;      // the next unread record
  uint32_t lapEnd;    // where the previous lap of writing ended (its end marker)
  uint32_t capacity;  // bytes
  uint32_t wrapped;   // 1 while the writer has restarted at 0 and the reader has not followed
  unsigned char* buffer;  // from "SimNoFree"
  uint32_t growCount;     // 0 or 1
};

// A record takes its payload size + 11 bytes in the ring.
constexpr uint32_t kEventRecordOverhead = 11;

void EventQueueInit(EventQueue* queue, uint32_t capacity);
void EventQueueFree(EventQueue* queue);
// Appends a record; answers the new write position.
uint32_t EventQueueWrite(EventQueue* queue, uint32_t size, uint32_t type, const void* payload);
// The next unread record (valid until the next write), or null.
const GameEvent* EventQueueRead(EventQueue* queue);
