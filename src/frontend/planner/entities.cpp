// The planner's entity records and group templates, its entity creator and the defaults of a
// group's extra record.
#include <cstring>

#include "ai/controllers.h"
#include "flight/driving.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/vehicles.h"
#include "flight/weapons.h"
#include "frontend/planner/planner.h"
#include "frontend/plannergroups.h"
#include "missions/kills.h"
#include "missions/loadouts.h"
#include "render/visual.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/types.h"
#include "world/waypoints.h"
#include "world/worlddata.h"

// Makes planner entities from short records that hold a type name and a side, and keeps the
// templates for both sides. PlannerCreateEntity looks up the type, makes an object of the matching
// class, arms it, and sets its side before the flight model or physics is set up.
// CreateFlightMembers calls it repeatedly to fill a group, with PlannerSelection giving the number
// wanted. Placing the entity is left to the caller.
PlannerSelectionRecord PlannerSelection = {1, 3};
// Like the other template pairs here, ordered by side: index 0 is side 1 and index 1 is side 2.
PlannerCreationRecord PlannerAircraftTemplates[2] = {{"P51", {0, 1}, 1}, {"BF 109", {0, 1}, 2}};
PlannerGroupTemplate PlannerFlightTemplates[2] = {{0x6000, 0x6000, {0, 0, 0}, 1, 1, 0},
                                                  {0x6000, 0x6000, {0, 0, 0}, 2, 1, 0}};
// Mended: the Axis division member record carried side 1; its side is 2.
PlannerCreationRecord PlannerDivisionMembers[2] = {{"SHERMANM4", {0, 0}, 1}, {"STUG3", {0, 0}, 2}};
PlannerGroupTemplate PlannerDivisionTemplates[2] = {{0x6000, 0x6002, {0, 0, 0}, 1, 8, 0},
                                                    {0x6000, 0x6002, {0, 0, 0}, 2, 8, 0}};
uint32_t PlannerPlayerId = 0;

namespace {

// The load-out of vehicles the planner makes.
constexpr int kVehicleLoadout = 59;

// The load-out of the type's first row in the table (the row with an empty key ends the scan
// and is used).
int FirstLoadout(uint32_t subtype) {
  // The bound stops the scan on the last row at the latest, so a subtype without a match still
  // yields a load-out from inside the table.
  int i = 0;
  while (i < kLoadoutRows - 1 && LoadoutRows[i].key[0] && LoadoutRows[i].ownerType != static_cast<int32_t>(subtype)) i++;
  return LoadoutRows[i].index;
}

// Reads the subtype through e->type, which must be set first. If no block is built, the entity's
// weapons are left as they were.
void Arm(Entity* e, int loadout) {
  if (WeaponBlock* w = WeaponLoadoutBuild(loadout, e->type->subtype, e)) {
    e->AttachWeapons(w);
    w->owner = e;
  }
}

}  // namespace

bool EntityIsBridge(const Entity* e) {
  if (!e || !e->type) return false;
  uint32_t s = e->Subtype();
  return e->ClassWord() == kClassStructure && (s == 0x2000 || s == 0x2002 || s == 0x2004);
}

// Returns null for a null record, an unknown type name or a class other than the three handled;
// each is found before an object is made.
Entity* PlannerCreateEntity(const PlannerCreationRecord* r) {
  if (!r) return nullptr;
  // The record's name may fill its array without a terminator, so the copy is one byte longer and
  // ended here.
  char name[sizeof r->typeName + 1];
  std::memcpy(name, r->typeName, sizeof r->typeName);
  name[sizeof r->typeName] = 0;
  EntityType* type = EntityTypeGet(name);
  if (!type) return nullptr;
  Entity* e;
  switch (type->classWord) {
    case kClassAircraft: e = EntityNew<Aircraft>(); break;
    case kClassVehicle: e = EntityNew<GroundVehicle>(); break;
    case kClassStructure: e = EntityNew<Structure>(); break;
    default: return nullptr;
  }
  e->type = type;
  EntitySetupVisual(e, 0);
  if (type->classWord == kClassAircraft) {
    auto* a = static_cast<Aircraft*>(e);
    a->flightStep = FlightStepAirborne;
    std::strcpy(a->callSign, "Leader");
    AircraftSetAI(a, 0);
    Arm(a, FirstLoadout(type->subtype));
  } else if (type->classWord == kClassStructure) {
    auto* s = static_cast<Structure*>(e);
    s->tileX = s->tileZ = 0;
    s->city[0] = 0;
    BuildingGetExtents(type->subtype, s->extents);
    s->scale = 1.0f;
  } else {
    auto* v = static_cast<GroundVehicle*>(e);
    if (!v->ai) GroundVehicleSetAI(v, 1);
    Arm(v, kVehicleLoadout);
  }
  e->side = r->side;
  if (type->classWord == kClassAircraft) FlightInitAircraft(static_cast<Aircraft*>(e));
  if (type->classWord == kClassVehicle) VehicleCreatePhysics(static_cast<GroundVehicle*>(e));
  return e;
}

// Sets the defaults of a group's extra record, not of a way point; x must not be null. Division -1
// is also what PlannerCopyGroup sets before naming a division.
void PlannerInitWaypoint(GroupExtra* x) {
  x->division = -1;
  x->layoutKind = 2;
  x->strength = 100.0f;
  for (int i = 0; i < 6; i++) x->words[i] = 0;
  for (float& f : x->factors) f = 1.0f;
}

// Stops at the wanted count, at a full group or at the first failed creation; members already
// added stay.
void CreateFlightMembers(Aggregate* g, const EntityType* type) {
  if (!type) return;
  PlannerCreationRecord record{};
  // Copies one byte less than the array holds, and the record starts zeroed, so the name stays
  // terminated.
  std::strncpy(record.typeName, type->name, sizeof record.typeName - 1);
  record.side = g->side;
  for (int i = 0; i < PlannerSelection.count && GroupHasRoom(g); i++) {
    Entity* m = PlannerCreateEntity(&record);
    if (!m) return;
    if (PlannerSelection.kind == 3 && m->ClassWord() == kClassAircraft) {
      auto* a = static_cast<Aircraft*>(m);
      a->flightIndex = kDefaultFlight;
      a->waypointIndex = 0;
    }
    GroupAddMember(g, m);
    // Steps each member back in x and z at the group's height: the third (i = 2) lies 100 less in
    // both.
    m->position[0] = g->position[0] - 50.0f * i;
    m->position[1] = g->position[1];
    m->position[2] = g->position[2] - 50.0f * i;
  }
}
