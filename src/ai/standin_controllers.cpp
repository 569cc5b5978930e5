// NOT YET BUILT: the pilot and vehicle controllers; until the AI lands they are plain records
// that hold their owner and the targets written into them, and a commander only counts.
#include <new>

#include "ai/controllers.h"
#include "app/mem.h"
#include "world/classes.h"

AIController* AIControllerCreate(int kind) {
  if (kind == 1) return new (PoolAlloc(PoolSimNoFree, sizeof(VehicleAI), 1)) VehicleAI;
  return new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
}

void AIControllerAttach(AIController* c, Entity* e) { AIControllerSetOwner(c, e); }
void AIControllerSetOwner(AIController* c, Entity* e) {
  if (c) c->owner = e;
}

void DivisionCommanderAddMember(AIController* commander, Entity* vehicle) {
  if (!commander || !vehicle) return;
  static_cast<DivisionCommander*>(commander)->memberCount++;
  AIController* ai = nullptr;
  if (vehicle->ClassWord() == kClassVehicle) ai = static_cast<GroundVehicle*>(vehicle)->ai;
  if (ai) ai->flags |= kAIDivisionMember;
}

int AIPilotIsActive(const AIPilot* p) { return p && p->status != 0 && p->status != 2; }
void AIPilotReset(AIPilot* p) {
  if (!p) return;
  p->status = 3;
  p->state = 4;
  p->bailoutTimer = 999.0f;
}
void DivisionCommanderEnrol(AIController*) {}

DivisionCommander* DivisionCommanderCreate() {
  return new (PoolAlloc(PoolSimNoFree, sizeof(DivisionCommander), 1)) DivisionCommander;
}
