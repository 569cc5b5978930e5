// NOT YET BUILT: the planner's selection, entity creator and extra-record initialiser; until
// the front end lands the creator follows the plain creation road with a vehicle controller
// for ground vehicles.
#include "frontend/plannergroups.h"

#include "ai/controllers.h"
#include "render/visual.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/types.h"
#include "world/vehicles.h"

PlannerSelectionRecord PlannerSelection = {1, 3};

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
  if (type->classWord == kClassVehicle) {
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
