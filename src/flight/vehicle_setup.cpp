// AI controllers of aircraft and vehicles, and the defaults of the soldier kinds.
#include <cstring>

#include "ai/controllers.h"
#include "app/mem.h"
#include "flight/damage.h"
#include "flight/driving.h"
#include "flight/infantry.h"
#include "flight/vehicles.h"
#include "render/partfilter.h"
#include "world/classes.h"

namespace {
AIController* MakeController(Entity* e, int kind) {
  AIController* c = AIControllerCreate(kind);
  AIControllerAttach(c, e);
  AIControllerSetOwner(c, e);
  return c;
}

// Gives either soldier kind a vehicle controller (kind 1), then runs the driving set-up and leaves
// it moving at 6 along its third velocity axis, with no sideways or upward motion.
void SoldierDefaults(GroundVehicle* v) {
  GroundVehicleSetAI(v, 1);
  VehicleCreatePhysics(v);
  v->velocity[0] = 0, v->velocity[1] = 0, v->velocity[2] = 6.0f;
}
}  // namespace

void AircraftSetAI(Aircraft* a, int kind) { a->ai = MakeController(a, kind); }
void GroundVehicleSetAI(GroundVehicle* v, int kind) { v->ai = MakeController(v, kind); }

void InfantryGroupInit(Entity* e) {
  auto* g = static_cast<GroundVehicle*>(e);
  g->drive = InfantryGroupMove;
  g->soldierWords[2] = 5;
  g->soldierWords[0] = RandomInt(9);
  g->soldierWords[1] = 10;
  // The figures live in a block of the entity pool, which is always large enough for eight.
  static_assert(sizeof(InfantryMember) * kInfantryMembers <= sizeof(GroundVehicle));
  void* block = PoolAllocFixed(PoolSimEntity);
  // Clearing the whole block first leaves the figures' other fields at zero; the loop that marks
  // each figure absent must stay after it, or the clear would wipe the states.
  std::memset(block, 0, sizeof(InfantryMember) * kInfantryMembers);
  auto* members = static_cast<InfantryMember*>(block);
  for (int i = 0; i < kInfantryMembers; i++) members[i].state = kFigureAbsent;
  g->members = members;
  SoldierDefaults(g);
  g->filterPart = PartFilterDefault;
}

void InfantryInit(Entity* e) {
  auto* s = static_cast<GroundVehicle*>(e);
  // A single soldier moves by the common vehicle step, where the group has InfantryGroupMove, and
  // it gets no member block.
  s->drive = VehicleStepDrive;
  s->soldierWords[2] = 5;
  s->soldierWords[0] = RandomInt(3);
  s->soldierWords[1] = 10;
  SoldierDefaults(s);
  s->filterPart = PartFilterDefault;
}

int GroundVehicleReturnTrue() { return 1; }
