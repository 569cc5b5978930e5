// The network event queue and the list rows kept in step with its events.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "gui/gui.h"
#include "multi/netcore.h"
#include "multi/netevents.h"
#include "platform/bytes.h"

namespace {

struct EventQueue {
  NetEvent* head = nullptr;
  NetEvent* tail = nullptr;
  int count = 0;
};

std::mutex& QueueLock() {
  static std::mutex* lock = new std::mutex;  // made once per process, never destroyed
  return *lock;
}
EventQueue* Queue = nullptr;

void FreeQueue(EventQueue* q) {
  if (!q) return;
  for (NetEvent* e = q->head; e;) {
    NetEvent* next = e->next;
    delete e;
    e = next;
  }
  delete q;
}

void RowText(char* out, size_t size, int kind, const uint8_t* info) {
  char callsign[33];
  std::memcpy(callsign, info + kNetInfoCallsign, 32);
  callsign[32] = 0;
  if (kind == 11) {
    std::snprintf(out, size, "%s", callsign);
    return;
  }
  uint32_t status = LeU32(info + kNetInfoStatus);
  std::snprintf(out, size, "%s  %s  %s", callsign, (status >> 8 & 0xFF) ? "Axis" : "Allied", (status & 0xFF) == 1 ? "Ready" : "");
}

NetListRow* RowRecord(GuiWindow* list, int index) {
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetItem, index, reinterpret_cast<intptr_t>(&item));
  return reinterpret_cast<NetListRow*>(item.data1);
}

}  // namespace

void NetEventsInit() {
  std::lock_guard<std::mutex> guard(QueueLock());
  // A second start frees the queue of the first instead of losing it.
  FreeQueue(Queue);
  Queue = new (std::nothrow) EventQueue;
}

int NetEventsPost(int kind, int subKind, const void* body, size_t length) {
  std::lock_guard<std::mutex> guard(QueueLock());
  if (!Queue) return 1;
  NetEvent* e = new (std::nothrow) NetEvent{};
  if (!e) return 1;
  e->kind = static_cast<uint16_t>(kind);
  e->subKind = static_cast<uint16_t>(subKind);
  if (body) {
    // Only the bytes the caller has are copied (never 512 bytes past a shorter source).
    e->bodyLength = static_cast<uint32_t>(length < sizeof e->body ? length : sizeof e->body);
    std::memcpy(e->body, body, e->bodyLength);
  }
  // Mended: the queue grew without end while nobody drained it (each advertisement, status
  // and chat line of the network is an event, and any machine of the network can send them):
  // past its bound the oldest event goes.
  if (Queue->count >= kNetEventsMax && Queue->head) {
    NetEvent* oldest = Queue->head;
    Queue->head = oldest->next;
    if (!Queue->head) Queue->tail = nullptr;
    Queue->count--;
    delete oldest;
  }
  if (Queue->tail)
    Queue->tail->next = e;
  else
    Queue->head = e;
  Queue->tail = e;
  Queue->count++;
  return 1;
}

void NetEventsDrain(void* context, void (*handler)(void* context, const NetEvent* event)) {
  // A box an event raises waits for the end of the drain (the box's own loop drains again).
  NetBoxScope boxes;
  for (;;) {
    NetEvent copy;
    {
      std::lock_guard<std::mutex> guard(QueueLock());
      if (!Queue || !Queue->head) return;
      NetEvent* e = Queue->head;
      Queue->head = e->next;
      if (!Queue->head) Queue->tail = nullptr;
      Queue->count--;
      copy = *e;
      delete e;
    }
    copy.next = nullptr;
    if (handler) handler(context, &copy);
  }
}

int NetEventsCount() {
  std::lock_guard<std::mutex> guard(QueueLock());
  return Queue ? Queue->count : 0;
}

void NetListUpdateFromEvent(GuiWindow* list, const NetEvent* event) {
  if (!list || !event || (event->kind != 11 && event->kind != 12 && event->kind != 16)) return;
  NetAddress address = NetAddressRead(event->body + kNetInfoAddress);
  int count = static_cast<int>(GuiSendMessage(list, kGuiListCount, 0, 0));
  int found = -1;
  for (int i = 0; i < count && found < 0; ++i) {
    NetListRow* row = RowRecord(list, i);
    if (!row) continue;
    NetAddress other = NetAddressRead(row->info + kNetInfoAddress);
    if (NetAddressEqual(&address, &other)) found = i;
  }
  uint32_t now = NetNow();
  uint32_t lifetime = LeU32(event->body + kNetInfoLifetime);
  if (event->subKind == 1) {
    if (found >= 0) {
      delete RowRecord(list, found);
      GuiSendMessage(list, kGuiListDelete, found, 0);
    }
    return;
  }
  if (event->subKind != 0) return;
  if (found < 0) {
    auto* row = new (std::nothrow) NetListRow{};
    if (!row) return;
    std::memcpy(row->info, event->body, kNetInfoSize);
    row->info[kNetInfoCallsign + 31] = 0;
    row->expiry = now + lifetime * 1000;
    GuiListItem item{};
    RowText(item.text, sizeof item.text, event->kind, row->info);
    item.data1 = reinterpret_cast<uintptr_t>(row);
    if (!GuiSendMessage(list, kGuiListAdd, reinterpret_cast<intptr_t>(&item), 0)) delete row;
    return;
  }
  NetListRow* row = RowRecord(list, found);
  if (event->kind == 11) {
    PutLeU32(row->info + kNetInfoLifetime, lifetime);
    row->expiry = now + lifetime * 1000;
    return;
  }
  std::memcpy(row->info + kNetInfoStatus, event->body + kNetInfoStatus, 4);
  char text[260];
  RowText(text, sizeof text, event->kind, row->info);
  GuiSendMessage(list, kGuiListSetText, reinterpret_cast<intptr_t>(text), found);
}

void NetListFreeData(GuiWindow* list) {
  int count = static_cast<int>(GuiSendMessage(list, kGuiListCount, 0, 0));
  for (int i = 0; i < count; ++i) {
    GuiListItem item{};
    GuiSendMessage(list, kGuiListGetItem, i, reinterpret_cast<intptr_t>(&item));
    delete reinterpret_cast<NetListRow*>(item.data1);
    // The row keeps its text; its record is gone.
    item.data1 = 0;
  }
}

void NetListClear(GuiWindow* list) {
  NetListFreeData(list);
  while (GuiSendMessage(list, kGuiListCount, 0, 0) > 0) GuiSendMessage(list, kGuiListDelete, 0, 0);
}
