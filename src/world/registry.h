// The entity registry: every live entity in lists ordered by id (all, local, remote, held,
// route markers, and per class a main list with its local and remote halves), walked with
// shared cursors; ids, announcements, holding and destruction.
#pragma once

#include <cstdint>

#include "world/idindex.h"

class Entity;
class Aircraft;

extern uint32_t EntityIdBase;      // the local player's number in the top byte; 0 single-player
extern Aircraft* PlayerAircraft;   // the local player's aircraft, or null
extern IdIndex EntityIdIndex;      // ids of the entities in the main list (the registry keeps it)

void EntityRegistry();
void EntityRegistryShutdown();
void EntityDestroyAll();

void EntityAdd(Entity* entity, int announce, int32_t idRequest);
void EntityAddWithNewId(Entity* entity);
void EntityAddRemote(Entity* entity);
void EntityAddWaypointMark(Entity* marker);

void EntityHold(Entity* entity);
void EntityRelease(Entity* entity);

void EntityDestroy(Entity* entity, int deleteFlag);
void EntityDestroyWaypointMark(Entity* marker);

// A look-up by id is one probe of the index, inline: it runs for every event and every hit.
inline Entity* EntityFindById(uint32_t id) { return EntityIdIndex.FindEntity(id); }
Entity* EntityFindByIdEx(uint32_t id, int alsoHeld);
Entity* EntityFindWaypointMark(uint32_t id);
Entity* EntityFindHeld(uint32_t id);
Entity* EntityFindByKey(int32_t missionKey);

Entity* EntityFirst();
Entity* EntityNext();
Entity* EntityFirstLocal();
Entity* EntityNextLocal();
Entity* EntityFirstRemote();
Entity* EntityNextRemote();
Entity* EntityFirstHeld();
Entity* EntityNextHeld();
Entity* EntityFirstWaypointMark();
Entity* EntityNextWaypointMark();
Entity* EntityFirstAircraft();
Entity* EntityNextAircraft();
Entity* EntityPrevAircraft();
Entity* EntityLastAircraft();
Entity* EntityFirstLocalAircraft();
Entity* EntityNextLocalAircraft();
Entity* EntityFirstRemoteAircraft();
Entity* EntityNextRemoteAircraft();
Entity* EntityFirstProjectile();
Entity* EntityNextProjectile();
Entity* EntityFirstLocalProjectile();
Entity* EntityNextLocalProjectile();
Entity* EntityFirstRemoteProjectile();
Entity* EntityNextRemoteProjectile();
Entity* EntityFirstVehicle();
Entity* EntityNextVehicle();
Entity* EntityPrevVehicle();
Entity* EntityLastVehicle();
Entity* EntityFirstLocalVehicle();
Entity* EntityNextLocalVehicle();
Entity* EntityFirstStructure();
Entity* EntityNextStructure();
Entity* EntityPrevStructure();
Entity* EntityLastStructure();
Entity* EntityFirstScenery();
Entity* EntityNextScenery();
Entity* EntityFirstLocalScenery();
Entity* EntityNextLocalScenery();
Entity* EntityFirstStore();
Entity* EntityNextStore();
Entity* EntityFirstLocalStore();
Entity* EntityNextLocalStore();
Entity* EntityFirstGroup();
Entity* EntityNextGroup();
Entity* EntityFirstLocalGroup();
Entity* EntityNextLocalGroup();

Entity* EntityNextAfterId(uint32_t id);
Entity* EntityNextVehicleAfterId(uint32_t id);
Entity* EntityNextWaypointMarkAfterId(uint32_t id);

void EntityPushAircraftCursor();
void EntityPopAircraftCursor();
void EntityPushVehicleCursor();
void EntityPopVehicleCursor();

void EntityRunEvents();

// Calls fn for every entity of a class's main list (class word 0x1000 .. 0x7000) without
// moving any cursor; fn must not add or destroy entities.
void EntityForEachOfClass(uint32_t classWord, void (*fn)(Entity* entity, void* context), void* context);
