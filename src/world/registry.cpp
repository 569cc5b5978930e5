// The entity registry. Every list is a skip list of entity pointers ordered by id.
#include "world/registry.h"

#include "app/app.h"
#include "app/mem.h"
#include "app/skiplist.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/netdriver.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/upcalls.h"
#include "world/waypoints.h"

uint32_t EntityIdBase;
Aircraft* PlayerAircraft;
IdIndex EntityIdIndex;

namespace {

// The seven classes with lists, in the order their cursors are checked on destruction.
enum ClassSlot { kAircraft, kProjectile, kVehicle, kStructure, kScenery, kStore, kGroup, kClassSlots };

struct ClassLists {
  SkipList main, local, remote;
};

// An iteration position: a node of a list, the list's head (before the first node), or null
// (before the start or past the end). The cursor remembers which list it walks, so that
// moving it off a destroyed entity keeps it in that list.
struct Cursor {
  SkipList* list = nullptr;
  SkipNode* node = nullptr;
};

struct CursorStack {
  Cursor saved[8];
  int8_t depth = 0;
};

struct Registry {
  SkipList all, local, remote, held, marks;
  IdIndex heldIndex, marksIndex;  // ids of the lists searched by id (the main list's: EntityIdIndex)
  ClassLists classes[kClassSlots];
  Cursor shared, markCursor;
  Cursor classCursor[kClassSlots];
  CursorStack aircraftStack, vehicleStack;
  uint32_t counter = 1;
  bool live = false;
} R;

int CompareIds(SkipKey a, SkipKey b) {
  uint32_t ia = reinterpret_cast<Entity*>(a)->id, ib = reinterpret_cast<Entity*>(b)->id;
  return ia < ib ? -1 : ia > ib;
}

// Look-ups by id pass the id itself as the key.
int CompareWithId(SkipKey nodeKey, SkipKey id) {
  uint32_t ia = reinterpret_cast<Entity*>(nodeKey)->id, ib = static_cast<uint32_t>(id);
  return ia < ib ? -1 : ia > ib;
}

Entity* EntityOf(SkipNode* node) { return node ? reinterpret_cast<Entity*>(node->key) : nullptr; }
SkipKey KeyOf(Entity* e) { return reinterpret_cast<SkipKey>(e); }
SkipNode* FirstNode(SkipList* list) { return list->head ? list->head->Next(1) : nullptr; }

int SlotOfClass(uint32_t classWord) {
  switch (classWord) {
    case kClassAircraft: return kAircraft;
    case kClassGunRound: return kProjectile;
    case kClassVehicle: return kVehicle;
    case kClassStructure: return kStructure;
    case kClassScenery: return kScenery;
    case kClassStore: return kStore;
    case kClassAggregate: return kGroup;
    default: return -1;
  }
}

IdIndex* IndexOf(const SkipList* list) {
  return list == &R.all ? &EntityIdIndex : list == &R.held ? &R.heldIndex : list == &R.marks ? &R.marksIndex : nullptr;
}

// Every change to a list goes through these two, which keep the list's id index in step.
// A list holds one entity per id: an insert of an id it holds already changes nothing.
void ListInsert(SkipList* list, Entity* e) {
  SkipNode* node = SkipListInsert(list, KeyOf(e));
  if (IdIndex* index = IndexOf(list)) index->Insert(e->id, EntityOf(node), node);
}

void ListDelete(SkipList* list, Entity* e) {
  if (SkipListDelete(list, KeyOf(e)) == 0) return;
  if (IdIndex* index = IndexOf(list)) index->Erase(e->id);
}

SkipNode* FindNode(SkipList* list, uint32_t id) {
  if (!list->head) return nullptr;
  if (const IdIndex* index = IndexOf(list)) return index->Find(id);
  return SkipListFind(list, static_cast<SkipKey>(id), CompareWithId);
}

bool IdInUse(uint32_t id) { return FindNode(&R.all, id) || FindNode(&R.held, id) || FindNode(&R.marks, id); }

// A new id: the id base plus the counter. The counter wraps from 65535 to 0; ids still held
// by live entities (listed, held or route markers) are skipped rather than given twice.
uint32_t NewId() {
  for (int tries = 0; tries < 0x10000; tries++) {
    uint32_t id = EntityIdBase + R.counter;
    R.counter = (R.counter + 1) & 0xFFFF;
    if (!IdInUse(id)) return id;
  }
  ErrorExit("No free entity id");
}

Entity* First(Cursor& c, SkipList* list) {
  c.list = list;
  c.node = FirstNode(list);
  return EntityOf(c.node);
}

Entity* Next(Cursor& c) {
  if (!c.node) return nullptr;
  c.node = c.node->Next(1);
  return EntityOf(c.node);
}

// Next, where a null cursor starts at the first node of the list.
Entity* NextOrFirst(Cursor& c, SkipList* list) {
  if (!c.node) return First(c, list);
  return Next(c);
}

bool OnEntity(const Cursor& c, Entity* e) { return c.node && c.list && c.node != c.list->head && EntityOf(c.node) == e; }

// Moves a cursor that stands on the entity to the node before it in its list (the head when
// it was the first), so that the next Next answers the entity that followed it.
void StepBack(Cursor& c, Entity* e) {
  if (!OnEntity(c, e)) return;
  SkipNode* prev = SkipListFindPrev(c.list, c.node);
  c.node = prev ? prev : c.list->head;
}

bool ListLosesEntity(const SkipList* list) {
  if (list == &R.all || list == &R.local || list == &R.remote) return true;
  for (auto& cl : R.classes)
    if (list == &cl.main || list == &cl.local || list == &cl.remote) return true;
  return false;
}

void MoveCursorsOff(Entity* e) {
  for (Cursor& c : R.classCursor)
    if (ListLosesEntity(c.list)) StepBack(c, e);
  if (ListLosesEntity(R.shared.list)) StepBack(R.shared, e);
  // Saved positions are moved the same way, so that a restored cursor never stands on a
  // deleted entity.
  for (CursorStack* s : {&R.aircraftStack, &R.vehicleStack})
    for (int i = 0; i < s->depth && i < 8; i++)
      if (ListLosesEntity(s->saved[i].list)) StepBack(s->saved[i], e);
}

void Announce(Entity* e, int mode) {
  // The payload starts zeroed: fields that a class does not fill go out as zeros, not as
  // whatever the stack held.
  EntityAnnouncement a;
  a.id = e->id;
  a.classWord = e->ClassWord();
  a.subtype = e->Subtype();
  for (int i = 0; i < 3; i++) {
    a.position[i] = e->position[i];
    a.velocity[i] = e->velocity[i];
    a.attitude[i] = e->attitude[i];
  }
  if (a.classWord == kClassAircraft) {
    auto* air = static_cast<Aircraft*>(e);
    a.parentId = air->parent ? air->parent->id : 0;
    a.loadout = air->weapons ? WorldUp.WeaponLoadoutIndex(air->weapons) : 0;
    for (int i = 0; i < 30; i++) a.callSign[i] = air->callSign[i], a.mpCallSign[i] = air->mpCallSign[i];
  } else if (a.classWord == kClassVehicle) {
    // A vehicle's replica is built from this load-out too, so it is sent for vehicles as well.
    auto* v = static_cast<GroundVehicle*>(e);
    a.loadout = v->weapons ? WorldUp.WeaponLoadoutIndex(v->weapons) : 0;
  }
  unsigned char payload[kAnnouncementSize];
  EncodeAnnouncement(a, payload);
  EventPost(kAnnouncementSize, kEventEntityCreated, payload, mode);
}

bool Announceable(Entity* e) {
  uint32_t cls = e->ClassWord();
  return cls != kClassScenery && cls != kClassGunRound && !(e->flags & kEntityKeep) && e->Subtype() != 0x5006;
}

void Enter(Entity* e, SkipList* half) {
  ListInsert(&R.all, e);
  ListInsert(half, e);
  int slot = SlotOfClass(e->ClassWord());
  if (slot >= 0) {
    ListInsert(&R.classes[slot].main, e);
    ListInsert(half == &R.local ? &R.classes[slot].local : &R.classes[slot].remote, e);
  }
}

void EnterLocal(Entity* e) {
  ListInsert(&R.all, e);
  ListInsert(&R.local, e);
  if (!R.shared.node) {
    R.shared.list = &R.all;
    R.shared.node = FirstNode(&R.all);
  }
  int slot = SlotOfClass(e->ClassWord());
  if (slot >= 0) {
    ListInsert(&R.classes[slot].main, e);
    ListInsert(&R.classes[slot].local, e);
  }
}

// Unlinks an aggregate and its members, and forgets the player's aircraft, so that nothing
// keeps a pointer to a block that is being deleted.
void Unlink(Entity* e) {
  if (e->parent && e->parent->ClassWord() == kClassAggregate) {
    auto* g = static_cast<Aggregate*>(e->parent);
    for (int i = 0; g->members && i < g->capacity; i++)
      if (g->members[i] == e) g->members[i] = nullptr;
  }
  if (e->ClassWord() == kClassAggregate)
    for (SkipList* list : {&R.all, &R.held})
      for (SkipNode* n = FirstNode(list); n; n = n->Next(1))
        if (EntityOf(n)->parent == e) EntityOf(n)->parent = nullptr;
  if (e == PlayerAircraft) PlayerAircraft = nullptr;
}

Entity* Last(Cursor& c, SkipList* list) {
  SkipNode* last = nullptr;
  for (SkipNode* n = FirstNode(list); n; n = n->Next(1)) last = n;
  c.list = list;
  c.node = last;
  return EntityOf(last);
}

Entity* Prev(Cursor& c, SkipList* main) {
  if (!c.node || c.node == (c.list ? c.list->head : nullptr)) {
    c.node = nullptr;
    return nullptr;
  }
  // The walk continues in the class's main list.
  SkipNode* at = SkipListFind(main, c.node->key, main->compare);
  SkipNode* prev = at ? SkipListFindPrev(main, at) : nullptr;
  c.list = main;
  c.node = prev;
  return EntityOf(prev);
}

Entity* NextAfterId(uint32_t id, SkipList* list, Cursor& c) {
  SkipNode* n = FindNode(list, id);
  if (n && n->Next(1)) return EntityOf(n->Next(1));
  return First(c, list);
}

void Push(CursorStack& s, const Cursor& c) {
  if (s.depth >= 8) ErrorExit("Entity cursor saved too deep");
  s.saved[s.depth++] = c;
}

void Pop(CursorStack& s, Cursor& c) {
  if (s.depth <= 0) return;
  c = s.saved[--s.depth];
}

}  // namespace

void EntityRegistry() {
  PoolSimSkipList = PoolCreate(PoolFlagSerialize);
  PoolSimEntity = PoolCreateFixed(EntityBlockSize, 300, PoolFlagSerialize);
  R = Registry{};
  EntityIdIndex.Clear();
  SkipListCreate(&R.all, 16, CompareIds);
  SkipListCreate(&R.local, 14, CompareIds);
  SkipListCreate(&R.remote, 14, CompareIds);
  SkipListCreate(&R.held, 14, CompareIds);
  SkipListCreate(&R.marks, 14, CompareIds);
  static const int levels[kClassSlots][3] = {{14, 14, 14}, {16, 16, 16}, {16, 14, 14}, {16, 14, 14},
                                             {16, 16, 16}, {14, 14, 14}, {12, 12, 12}};
  for (int i = 0; i < kClassSlots; i++) {
    SkipListCreate(&R.classes[i].main, levels[i][0], CompareIds);
    SkipListCreate(&R.classes[i].local, levels[i][1], CompareIds);
    SkipListCreate(&R.classes[i].remote, levels[i][2], CompareIds);
  }
  R.counter = 1;
  R.live = true;
  // The edit mark of an earlier registry named a block of its pool.
  WorldUp.EditorMarkerForget(0);
  TerrainReset();
}

void EntityRegistryShutdown() {
  TerrainForgetAll();
  WorldUp.EditorMarkerForget(0);
  // Held entities and route marks go with the pool below without being destroyed: the edit
  // mode lets go of every entity first.
  WorldUp.DynEditReset();
  WorldUp.DynEditClearSelection();
  if (R.live) {
    while (Entity* e = EntityOf(FirstNode(&R.all))) EntityDestroy(e, 1);
    // Route markers go with the pool below without being destroyed: their points forget them
    // first, so that no point keeps a pointer into the dropped pool.
    for (SkipNode* n = FirstNode(&R.marks); n; n = n->Next(1)) WaypointsForgetMarker(EntityOf(n));
    for (SkipList* l : {&R.all, &R.local, &R.remote, &R.held, &R.marks}) SkipListDestroy(l);
    for (auto& cl : R.classes)
      for (SkipList* l : {&cl.main, &cl.local, &cl.remote}) SkipListDestroy(l);
  }
  // Held entities and route markers go with their pool.
  if (PoolSimSkipList) PoolDestroy(PoolSimSkipList);
  if (PoolSimEntity) PoolDestroy(PoolSimEntity);
  PoolSimSkipList = PoolSimEntity = nullptr;
  R = Registry{};
  EntityIdIndex.Clear();
  PlayerAircraft = nullptr;
}

void EntityDestroyAll() {
  // The edit mark ends with the mission: a fixture it held goes back to the world (any other
  // held entity is destroyed below), and nothing keeps pointing at it.
  WorldUp.EditorMarkerForget(1);
  for (Entity* e = EntityFirst(); e;) {
    Entity* doomed = e;
    e = EntityNext();
    if (!(doomed->flags & kEntityKeep)) EntityDestroy(doomed, 1);
  }
  for (Entity* e = EntityFirstHeld(); e;) {
    Entity* doomed = e;
    e = EntityNextHeld();
    if (doomed->flags & kEntityKeep) continue;
    doomed->held = 0;
    EntityAdd(doomed, 0, -1);
    ListDelete(&R.held, doomed);
    EntityDestroy(doomed, 1);
  }
  for (Entity* e = EntityFirstWaypointMark(); e;) {
    Entity* doomed = e;
    e = EntityNextWaypointMark();
    if (!(doomed->flags & kEntityKeep)) EntityDestroyWaypointMark(doomed);
  }
  PlayerAircraft = nullptr;
}

void EntityAdd(Entity* e, int announce, int32_t idRequest) {
  if (announce && idRequest == -1) e->id = NewId();
  EnterLocal(e);
  if (announce) Announce(e, NetDriver.Send && Announceable(e) ? kEventAll : kEventLocal);
}

void EntityAddWithNewId(Entity* e) {
  e->id = NewId();
  EnterLocal(e);
  Announce(e, kEventLocal);
}

void EntityAddRemote(Entity* e) {
  // A store released here on behalf of another player's entity (not a replica built from an
  // announcement) comes without an id: like gun rounds and cartridge cases it takes a new local
  // id, so that two of them do not share id 0 and the second drop out of every list.
  bool releasedHere = e->ClassWord() == kClassStore && !(e->flags & kEntityReplica);
  if (e->ClassWord() == kClassGunRound || e->Subtype() == 0x5006 || releasedHere) e->id = NewId();
  Enter(e, &R.remote);
}

void EntityAddWaypointMark(Entity* marker) {
  marker->id = NewId();
  ListInsert(&R.marks, marker);
}

void EntityHold(Entity* e) {
  e->held = 1;
  EntityDestroy(e, 0);
  ListInsert(&R.held, e);
}

void EntityRelease(Entity* e) {
  e->held = 0;
  EntityAdd(e, 0, -1);
  if (OnEntity(R.shared, e) && R.shared.list == &R.held) StepBack(R.shared, e);
  ListDelete(&R.held, e);
}

void EntityDestroy(Entity* e, int deleteFlag) {
  MoveCursorsOff(e);
  ListDelete(&R.all, e);
  ListDelete(&R.local, e);
  ListDelete(&R.remote, e);
  int slot = SlotOfClass(e->ClassWord());
  if (slot >= 0) {
    ListDelete(&R.classes[slot].main, e);
    ListDelete(&R.classes[slot].local, e);
    ListDelete(&R.classes[slot].remote, e);
  }
  if (!(deleteFlag & 1)) return;
  // The views and the edit mode keep no pointer to a freed entity.
  WorldUp.ViewForgetEntity(e);
  Unlink(e);
  e->Destroy(1);
}

void EntityDestroyWaypointMark(Entity* marker) {
  // A point that named the marker forgets it, so that it never destroys the block again
  // after the block has been given to another entity.
  WaypointsForgetMarker(marker);
  WorldUp.DynEditForget(marker);
  StepBack(R.markCursor, marker);
  ListDelete(&R.marks, marker);
  marker->Destroy(1);
}


Entity* EntityFindByIdEx(uint32_t id, int alsoHeld) {
  Entity* e = EntityFindById(id);
  if (!e && alsoHeld) e = EntityFindHeld(id);
  return e;
}

Entity* EntityFindWaypointMark(uint32_t id) { return R.marksIndex.FindEntity(id); }
Entity* EntityFindHeld(uint32_t id) { return R.heldIndex.FindEntity(id); }

Entity* EntityFindByKey(int32_t key) {
  for (Entity* e = EntityFirst(); e; e = EntityNext())
    if (e->missionKey == key) return e;
  for (Entity* e = EntityFirstWaypointMark(); e; e = EntityNextWaypointMark())
    if (e->missionKey == key) return e;
  for (Entity* e = EntityFirstHeld(); e; e = EntityNextHeld())
    if (e->missionKey == key) return e;
  return nullptr;
}

Entity* EntityFirst() { return First(R.shared, &R.all); }
Entity* EntityNext() { return Next(R.shared); }
Entity* EntityFirstLocal() { return First(R.shared, &R.local); }
Entity* EntityNextLocal() { return Next(R.shared); }
Entity* EntityFirstRemote() { return First(R.shared, &R.remote); }
Entity* EntityNextRemote() { return Next(R.shared); }
Entity* EntityFirstHeld() { return First(R.shared, &R.held); }
Entity* EntityNextHeld() { return Next(R.shared); }
Entity* EntityFirstWaypointMark() { return First(R.markCursor, &R.marks); }
Entity* EntityNextWaypointMark() { return Next(R.markCursor); }

#define CLASS_CURSOR(slot) R.classCursor[slot]
#define CLASS_LIST(slot, half) (&R.classes[slot].half)

Entity* EntityFirstAircraft() { return First(CLASS_CURSOR(kAircraft), CLASS_LIST(kAircraft, main)); }
Entity* EntityNextAircraft() { return Next(CLASS_CURSOR(kAircraft)); }
Entity* EntityPrevAircraft() { return Prev(CLASS_CURSOR(kAircraft), CLASS_LIST(kAircraft, main)); }
Entity* EntityLastAircraft() { return Last(CLASS_CURSOR(kAircraft), CLASS_LIST(kAircraft, main)); }
Entity* EntityFirstLocalAircraft() { return First(CLASS_CURSOR(kAircraft), CLASS_LIST(kAircraft, local)); }
Entity* EntityNextLocalAircraft() { return Next(CLASS_CURSOR(kAircraft)); }
Entity* EntityFirstRemoteAircraft() { return First(CLASS_CURSOR(kAircraft), CLASS_LIST(kAircraft, remote)); }
Entity* EntityNextRemoteAircraft() { return NextOrFirst(CLASS_CURSOR(kAircraft), CLASS_LIST(kAircraft, remote)); }
Entity* EntityFirstProjectile() { return First(CLASS_CURSOR(kProjectile), CLASS_LIST(kProjectile, main)); }
Entity* EntityNextProjectile() { return NextOrFirst(CLASS_CURSOR(kProjectile), CLASS_LIST(kProjectile, main)); }
Entity* EntityFirstLocalProjectile() { return First(CLASS_CURSOR(kProjectile), CLASS_LIST(kProjectile, local)); }
Entity* EntityNextLocalProjectile() {
  return NextOrFirst(CLASS_CURSOR(kProjectile), CLASS_LIST(kProjectile, local));
}
Entity* EntityFirstRemoteProjectile() { return First(CLASS_CURSOR(kProjectile), CLASS_LIST(kProjectile, remote)); }
Entity* EntityNextRemoteProjectile() {
  return NextOrFirst(CLASS_CURSOR(kProjectile), CLASS_LIST(kProjectile, remote));
}
Entity* EntityFirstVehicle() { return First(CLASS_CURSOR(kVehicle), CLASS_LIST(kVehicle, main)); }
Entity* EntityNextVehicle() { return Next(CLASS_CURSOR(kVehicle)); }
Entity* EntityPrevVehicle() { return Prev(CLASS_CURSOR(kVehicle), CLASS_LIST(kVehicle, main)); }
Entity* EntityLastVehicle() { return Last(CLASS_CURSOR(kVehicle), CLASS_LIST(kVehicle, main)); }
Entity* EntityFirstLocalVehicle() { return First(CLASS_CURSOR(kVehicle), CLASS_LIST(kVehicle, local)); }
Entity* EntityNextLocalVehicle() { return Next(CLASS_CURSOR(kVehicle)); }
Entity* EntityFirstStructure() { return First(CLASS_CURSOR(kStructure), CLASS_LIST(kStructure, main)); }
Entity* EntityNextStructure() { return Next(CLASS_CURSOR(kStructure)); }
Entity* EntityPrevStructure() { return Prev(CLASS_CURSOR(kStructure), CLASS_LIST(kStructure, main)); }
Entity* EntityLastStructure() { return Last(CLASS_CURSOR(kStructure), CLASS_LIST(kStructure, main)); }
Entity* EntityFirstScenery() { return First(CLASS_CURSOR(kScenery), CLASS_LIST(kScenery, main)); }
Entity* EntityNextScenery() { return Next(CLASS_CURSOR(kScenery)); }
Entity* EntityFirstLocalScenery() { return First(CLASS_CURSOR(kScenery), CLASS_LIST(kScenery, local)); }
Entity* EntityNextLocalScenery() { return Next(CLASS_CURSOR(kScenery)); }
Entity* EntityFirstStore() { return First(CLASS_CURSOR(kStore), CLASS_LIST(kStore, main)); }
Entity* EntityNextStore() { return Next(CLASS_CURSOR(kStore)); }
Entity* EntityFirstLocalStore() { return First(CLASS_CURSOR(kStore), CLASS_LIST(kStore, local)); }
Entity* EntityNextLocalStore() { return Next(CLASS_CURSOR(kStore)); }
Entity* EntityFirstGroup() { return First(CLASS_CURSOR(kGroup), CLASS_LIST(kGroup, main)); }
Entity* EntityNextGroup() { return Next(CLASS_CURSOR(kGroup)); }
Entity* EntityFirstLocalGroup() { return First(CLASS_CURSOR(kGroup), CLASS_LIST(kGroup, local)); }
Entity* EntityNextLocalGroup() { return Next(CLASS_CURSOR(kGroup)); }

Entity* EntityNextAfterId(uint32_t id) { return NextAfterId(id, &R.all, R.shared); }
Entity* EntityNextVehicleAfterId(uint32_t id) {
  return NextAfterId(id, CLASS_LIST(kVehicle, main), CLASS_CURSOR(kVehicle));
}
Entity* EntityNextWaypointMarkAfterId(uint32_t id) { return NextAfterId(id, &R.marks, R.markCursor); }

void EntityPushAircraftCursor() { Push(R.aircraftStack, CLASS_CURSOR(kAircraft)); }
void EntityPopAircraftCursor() { Pop(R.aircraftStack, CLASS_CURSOR(kAircraft)); }
void EntityPushVehicleCursor() { Push(R.vehicleStack, CLASS_CURSOR(kVehicle)); }
void EntityPopVehicleCursor() { Pop(R.vehicleStack, CLASS_CURSOR(kVehicle)); }

void EntityRunEvents() { WorldUp.EventHandleAll(); }

void EntityForEachOfClass(uint32_t classWord, void (*fn)(Entity*, void*), void* context) {
  int slot = SlotOfClass(classWord);
  if (slot < 0) return;
  for (SkipNode* n = FirstNode(&R.classes[slot].main); n; n = n->Next(1)) fn(EntityOf(n), context);
}
