// NOT YET BUILT: the planner's selection, templates, entity creator and extra-record
// initialiser; until the front end lands the creator follows the planner's creation road
// (aircraft with their first load-out, vehicles with a vehicle controller and the tank load-out).
#include "frontend/plannergroups.h"

#include <cstring>

#include "ai/controllers.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "missions/kills.h"
#include "missions/loadouts.h"
#include "render/visual.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/types.h"
#include "world/vehicles.h"

PlannerSelectionRecord PlannerSelection = {1, 3};
PlannerCreationRecord PlannerAircraftTemplates[2] = {{"P51", {0, 1}, 1}, {"BF 109", {0, 1}, 2}};
PlannerGroupTemplate PlannerFlightTemplates[2] = {{0x6000, 0x6000, {0, 0, 0}, 1, 1, 0}, {0x6000, 0x6000, {0, 0, 0}, 2, 1, 0}};
uint32_t PlannerPlayerId = 0;

namespace {

// The load-out of the type's first row in the table (the table's closing row when it has none).
int FirstLoadout(uint32_t subtype) {
  int i = 0;
  while (i < kLoadoutRows - 1 && LoadoutRows[i].key[0] && LoadoutRows[i].ownerType != static_cast<int32_t>(subtype)) i++;
  return LoadoutRows[i].index;
}

void Arm(Entity* e, int loadout) {
  if (WeaponBlock* w = WeaponLoadoutBuild(loadout, e->type->subtype, e)) {
    e->AttachWeapons(w);
    w->owner = e;
  }
}

}  // namespace

Entity* PlannerCreateEntity(const PlannerCreationRecord* r) {
  EntityType* type = EntityTypeGet(r->typeName);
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
  e->side = r->side;
  if (type->classWord == kClassAircraft) {
    auto* a = static_cast<Aircraft*>(e);
    a->flightStep = FlightStepAirborne;
    std::strcpy(a->callSign, "Leader");
    AircraftSetAI(a, 0);
    Arm(a, FirstLoadout(type->subtype));
    FlightInitAircraft(a);
  } else if (type->classWord == kClassVehicle) {
    auto* v = static_cast<GroundVehicle*>(e);
    if (!v->ai) GroundVehicleSetAI(v, 1);
  }
  return e;
}

void PlannerInitWaypoint(GroupExtra* x) {
  x->division = -1;
  x->layoutKind = 2;
  x->strength = 100.0f;
  for (int i = 0; i < 6; i++) x->words[i] = 0;
  for (float& f : x->factors) f = 1.0f;
}
