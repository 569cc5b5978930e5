// Copying and duplicating the planner's flights, divisions and objects.
#include <cstring>

#include "ai/controllers.h"
#include "app/mem.h"
#include "flight/driving.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "frontend/planner/planner.h"
#include "gui/guimenus.h"
#include "frontend/plannergroups.h"
#include "frontend/plannermissions.h"
#include "missions/kills.h"
#include "missions/missionfile.h"
#include "multi/netsync.h"
#include "render/visual.h"
#include "world/classes.h"
#include "world/groups.h"
#include "flight/infantry.h"
#include "world/registry.h"
#include "world/types.h"
#include "flight/vehicles.h"

namespace {

// Copies planner entities and duplicates the flight, division, vehicle or structure selected on
// the map. PlannerDuplicate tests the limits, makes an empty entity and hands it to
// PlannerCopyGroup or PlannerCopyEntity; PlannerCopyGroup in turn uses PlannerCopyEntity for the
// group's own fields and for its members. The copy is then nudged on the map, added to the world
// and given an icon, in that order, so the icon is placed from the final position.
constexpr uint32_t kPlayerFlags = 0x120;
constexpr uint32_t kInfantrySquad = 0x3025;
// Indexed by the copied flight's member count, so the four names must match the four slots
// PlannerCopyGroup allocates.
const char* const kMemberNames[4] = {"Leader", "Wing1", "Wing2", "Wing3"};

// Builds a new block from the source's load-out number, so the two entities do not share one
// block. The copy's type must already be set, as its subtype goes into the build.
void CopyWeapons(Entity* copy, Entity* source) {
  WeaponBlock* from = source->GetWeapons();
  if (!from) return;
  if (WeaponBlock* w = WeaponLoadoutBuild(from->loadout, copy->type->subtype, copy)) {
    copy->AttachWeapons(w);
    w->owner = copy;
  }
}

}  // namespace

// Copies the common fields for any class; classCode picks the extra work for aircraft or vehicles,
// and 0 asks for the common part alone. The copy's own class must agree with classCode before it
// is cast.
void PlannerCopyEntity(Entity* copy, Entity* source, uint32_t classCode) {
  if (!copy || !source) return;
  copy->type = source->type;
  EntitySetupVisual(copy, 0);
  copy->side = source->side;
  for (int i = 0; i < 3; i++) {
    copy->position[i] = source->position[i];
    copy->attitude[i] = source->attitude[i];
    copy->velocity[i] = source->velocity[i];
    copy->rates[i] = source->rates[i];
  }
  // Clears two bits and keeps the rest: 0x123 becomes 0x003.
  copy->flags = source->flags & ~kPlayerFlags;
  // The copy needs its own block, set up after position and velocity are in place; with no memory
  // its motion is null.
  if (source->motion) {
    auto* m = static_cast<DeadReckonState*>(PoolAlloc(PoolSimNoFree, sizeof(DeadReckonState), 1));
    if (m) DeadReckonInit(m, copy);
    copy->motion = m;
  }
  if (classCode == kClassAircraft && copy->ClassWord() == kClassAircraft) {
    auto* a = static_cast<Aircraft*>(copy);
    auto* s = static_cast<Aircraft*>(source);
    CopyWeapons(a, s);
    FlightInitAircraft(a);
    AircraftSetAI(a, 0);
    // The index names a row of the way point table, so the copy flies the same way points as its
    // source, not copies of them.
    a->flightIndex = s->flightIndex;
    a->waypointIndex = s->waypointIndex;
    std::memcpy(a->callSign, s->callSign, sizeof a->callSign);
    a->flightStep = s->flightStep;
  } else if (classCode == kClassVehicle && copy->ClassWord() == kClassVehicle) {
    auto* v = static_cast<GroundVehicle*>(copy);
    GroundVehicleSetAI(v, 1);
    CopyWeapons(v, source);
    VehicleCreatePhysics(v);
    if (v->Subtype() == kInfantrySquad) ScatterInfantry(v, 8);
  }
}

// Makes new members for a flight (0x6000) or division (0x6002); other subtypes get the common
// fields alone. Empty slots and members of the wrong class are skipped, so slots holding aircraft,
// null, aircraft fill slots 0 and 1 of the copy.
void PlannerCopyGroup(Aggregate* copy, Aggregate* source) {
  if (!copy || !source) return;
  PlannerCopyEntity(copy, source, 0);
  if (source->Subtype() == 0x6000) {
    copy->members = static_cast<Entity**>(PoolAlloc(PoolSimNoFree, 4 * sizeof(Entity*), 1));
    // A failed allocation gives capacity 0, which makes both loops below do nothing.
    copy->capacity = copy->members ? 4 : 0;
    copy->count = 0;
    for (int i = 0; i < copy->capacity; i++) copy->members[i] = nullptr;
    for (int i = 0; source->members && i < source->count && copy->count < copy->capacity; i++) {
      Entity* m = source->members[i];
      if (!m || m->ClassWord() != kClassAircraft) continue;
      auto* a = EntityNew<Aircraft>();
      PlannerCopyEntity(a, m, kClassAircraft);
      a->parent = copy;
      // The name follows the copy's slot, not the source's, so the first aircraft copied is
      // "Leader" even when the source's slot 0 is empty.
      std::strcpy(a->callSign, kMemberNames[copy->count]);
      EntityAdd(a, 1, -1);
      copy->members[copy->count++] = a;
    }
    PlannerAssignCallsign(copy, -1, -1);
  } else if (source->Subtype() == 0x6002) {
    GroupAllocMembers(copy);
    if (auto* to = static_cast<GroupExtra*>(copy->extra))
      if (auto* from = static_cast<GroupExtra*>(source->extra)) {
        *to = *from;
        // The whole record was copied, so the source's division number is dropped before a name is
        // assigned.
        to->division = -1;
      }
    PlannerAssignDivisionName(copy, -1);
    // The division gets its own commander instead of pointing at the source's.
    copy->commander = DivisionCommanderCreate();
    AggregateBindCommander(copy);
    for (int i = 0; source->members && i < source->count && copy->count < copy->capacity; i++) {
      Entity* m = source->members[i];
      if (!m || m->ClassWord() != kClassVehicle) continue;
      auto* v = EntityNew<GroundVehicle>();
      PlannerCopyEntity(v, m, kClassVehicle);
      GroupAddMember(copy, v);
    }
  }
}

// Returns the new entity, or null when nothing was made. The message is set only when the group
// limit refuses; the other null results leave it null.
Entity* PlannerDuplicate(Entity* selected, const char** message, const char** title) {
  if (message) *message = nullptr;
  if (title) *title = nullptr;
  if (!selected || PlannerGroupIconCount >= kPlannerGroupIcons) return nullptr;
  Entity* copy = nullptr;
  int32_t point[2] = {0, 0};
  if (selected->ClassWord() == kClassAggregate && (selected->Subtype() == 0x6000 || selected->Subtype() == 0x6002)) {
    int kind = selected->Subtype() == 0x6000 ? kPlaceFlight : kPlaceDivision;
    // Asked before the group is counted or allocated, so a refusal leaves nothing to undo.
    const char* refused = PlannerPlaceLimit(kind, selected->side, title);
    if (refused) {
      if (message) *message = refused;
      return nullptr;
    }
    PlannerCountGroup(kind, selected->side, 1);
    auto* g = EntityNew<Aggregate>();
    if (kind == kPlaceFlight) {
      // PlannerCopyGroup makes no extra record for a flight, so it is attached here first.
      auto* info = static_cast<FlightInfo*>(PoolAlloc(PoolSimNoFree, sizeof(FlightInfo), 1));
      if (info) *info = FlightInfo{-1, 0, 0, 0};
      g->extra = info;
    }
    PlannerCopyGroup(g, static_cast<Aggregate*>(selected));
    // Mended: only the group was stepped and its copied members stayed on the original's
    // spot; they now move with it.
    float before[3] = {g->position[0], g->position[1], g->position[2]};
    PlannerNudgeIntoMap(g->position, 0, PlannerLargeMap ? PlannerLargeMap->zoom : 1);
    // Adds the group's own step to its members, which keeps the formation: a group nudged from x
    // 1000 to 1040 takes a member from 950 to 990.
    for (int i = 0; g->members && i < g->count; i++)
      for (int k = 0; k < 3; k++) g->members[i]->position[k] += g->position[k] - before[k];
    EntityAdd(g, 1, -1);
    PlannerWorldToMap(g->position, point);
    // Fills the slot at the current count before the icon is added, since the count is not stepped
    // here.
    PlannerGroupIcons[PlannerGroupIconCount].object = g;
    PlannerAddGroupIcon(PlannerLargeMap, point);
    copy = g;
  } else if (selected->ClassWord() == kClassVehicle || selected->ClassWord() == kClassStructure) {
    if (PlannerObjectIconCount >= kPlannerObjectIcons) return nullptr;
    Entity* e = selected->ClassWord() == kClassVehicle ? static_cast<Entity*>(EntityNew<GroundVehicle>())
                                                         : static_cast<Entity*>(EntityNew<Structure>());
    PlannerCopyEntity(e, selected, selected->ClassWord());
    PlannerNudgeIntoMap(e->position, 0, PlannerLargeMap ? PlannerLargeMap->zoom : 1);
    EntityAdd(e, 1, -1);
    PlannerWorldToMap(e->position, point);
    PlannerObjectIcons[PlannerObjectIconCount].object = e;
    PlannerAddObjectIcon(PlannerLargeMap, point);
    copy = e;
  }
  return copy;
}
