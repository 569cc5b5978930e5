// The network's results for the screens: events posted from either thread into a locked
// queue and drained on the game thread, and the list rows of games and players.
#pragma once

#include <cstddef>
#include <cstdint>

struct GuiWindow;

// Kind 18 (a lobby message) carries its sender in the sub-kind: the player index of the link it
// came on (0 the host), or kNetEventLocalEcho for the own copy of a message sent to all.
constexpr uint16_t kNetEventLocalEcho = 0xFFFF;

struct NetEvent {
  uint16_t kind;
  uint16_t subKind;
  uint8_t body[512];
  uint32_t bodyLength;  // bytes of the body that were given (the rest is zero)
  NetEvent* next;
};

// Offsets of the player-information body.
enum : size_t {
  kNetInfoAddress = 0,
  kNetInfoStatus = 16,
  kNetInfoCallsign = 20,
  kNetInfoLifetime = 52,
  kNetInfoSize = 56,
};

// The event callback that the network calls with every result.
using NetEventCallback = int (*)(int kind, int subKind, const void* body, size_t length);

// A fresh, empty queue (the previous one and its events are freed).
void NetEventsInit();
// The most events the queue holds: a post to a full queue drops its oldest event.
constexpr int kNetEventsMax = 32768;
// Appends an event; `length` bytes of the body are copied (at most 512), the rest is zero.
int NetEventsPost(int kind, int subKind, const void* body, size_t length);
// Calls handler(context, event) for every queued event, oldest first, without the lock.
void NetEventsDrain(void* context, void (*handler)(void* context, const NetEvent* event));
int NetEventsCount();

// The 60-byte list row record: the first 56 bytes of the event body and the expiry time.
struct NetListRow {
  uint8_t info[kNetInfoSize];
  uint32_t expiry;
};
void NetListUpdateFromEvent(GuiWindow* list, const NetEvent* event);
void NetListClear(GuiWindow* list);
void NetListFreeData(GuiWindow* list);
