// The firing state list of networked entities. Gunfire is not sent per round: for every
// armed networked entity the firing word is sent whenever it changes from one frame to the
// next, and the replicas fire their own guns while it is set.
#include <cstring>

#include "app/mem.h"
#include "flight/weapons.h"
#include "multi/net.h"
#include "multi/netsync.h"
#include "multi/netsynclist.h"
#include "platform/bytes.h"
#include "world/entity.h"
#include "world/events.h"
#include "world/registry.h"

NetSyncList* NetSyncSession = nullptr;

void NetSyncListCreate() {
  NetSyncSession = nullptr;
  if (!PoolSimNoFree) return;
  auto* list = static_cast<NetSyncList*>(PoolAlloc(PoolSimNoFree, sizeof(NetSyncList), 1));
  if (list) list->head = nullptr;
  NetSyncSession = list;
}

void NetSyncListFree() {
  // The nodes belong to the mission's pool and go with it; the head is given back now so
  // that nothing reaches the list between the teardown and the next mission.
  if (NetSyncSession && PoolSimNoFree) PoolFree(NetSyncSession);
  NetSyncSession = nullptr;
}

NetSyncNode* NetSyncAdd(NetSyncList* list, uint32_t id) {
  if (!list || !PoolSimNoFree) return nullptr;
  Entity* e = EntityFindByIdEx(id, 1);
  if (!e) return nullptr;
  auto* node = static_cast<NetSyncNode*>(PoolAlloc(PoolSimNoFree, sizeof(NetSyncNode), 1));
  if (!node) return nullptr;
  std::memset(node, 0, sizeof *node);
  node->remote = e->Owner() != (EntityIdBase >> 24);
  node->id = id;
  uint32_t cls = e->ClassWord();
  if (cls == kClassAircraft || cls == kClassVehicle)
    if (WeaponBlock* w = e->GetWeapons()) node->firingWord = &w->fireMask;
  node->next = list->head;
  list->head = node;
  return node;
}

void NetSyncMarkHit(NetSyncList* list, uint32_t entityId) {
  if (!list) return;
  for (NetSyncNode* n = list->head; n; n = n->next)
    if (n->id == entityId) {
      n->mark = 1;
      return;
    }
}

void NetSyncClearMarks(NetSyncList* list) {
  if (!list) return;
  for (NetSyncNode* n = list->head; n; n = n->next) n->mark = 0;
}

void NetSyncSend(NetSyncList* list) {
  if (!list) return;
  for (NetSyncNode* n = list->head; n; n = n->next) {
    // The record is found again through the entity each time: an entity destroyed during the
    // mission keeps its node, and a kept pointer would outlive the record it points into.
    Entity* e = EntityFindByIdEx(n->id, 1);
    WeaponBlock* w = e ? e->GetWeapons() : nullptr;
    n->firingWord = w ? &w->fireMask : nullptr;
    uint32_t word = n->firingWord ? *n->firingWord : 0;
    if (word != n->lastSent) {
      uint8_t event[8];
      PutLeU32(event, n->id);
      PutLeU32(event + 4, word);
      EventPost(sizeof event, kEventFiring, event, kEventAll);
    }
    n->previousMark = n->mark;
    n->lastSent = word;
    if (n->firingWord) *n->firingWord = 0;
  }
}

void NetSyncAdd(uint32_t id) { NetSyncAdd(NetSyncSession, id); }
void NetSyncMarkHit(uint32_t entityId, uint32_t) { NetSyncMarkHit(NetSyncSession, entityId); }
void NetSyncClearMarks() { NetSyncClearMarks(NetSyncSession); }
void NetSyncSend() { NetSyncSend(NetSyncSession); }
