// The controller records: creation in the session pool, binding, the pilot's status and reset,
// the division commander's construction and members.
#include "ai/controllers.h"

#include <new>

#include "ai/ai.h"
#include "app/mem.h"
#include "world/classes.h"

// Creates controllers in the session pool, binds them to entities and passes base pointers on to
// the right kind. The casts trust the kind tag alone, so a record must carry its tag before
// anything asks AsPilot, AsVehicle or AsCommander. Most entry points accept a null controller and
// then do nothing or answer null or 0. Divisions are built here too, as a commander with a linked
// list of members whose controllers point back to it.
void AIController::Think() {}
void AIController::Attach(Entity* e) { AIControllerSetOwner(this, e); }

AIPilot* AIController::AsPilot() { return kind == AIKind::Pilot ? static_cast<AIPilot*>(this) : nullptr; }
VehicleAI* AIController::AsVehicle() { return kind == AIKind::Vehicle ? static_cast<VehicleAI*>(this) : nullptr; }
DivisionCommander* AIController::AsCommander() {
  return kind == AIKind::Commander ? static_cast<DivisionCommander*>(this) : nullptr;
}

// The id array has no initialiser in the class, so it is filled here; -1 means no target.
AIPilot::AIPilot() {
  kind = AIKind::Pilot;
  for (int32_t& id : targetIds) id = -1;
}

VehicleAI::VehicleAI() { kind = AIKind::Vehicle; }
// Sets ownerVehicle only. The base owner field stays null until AIControllerSetOwner is called.
void VehicleAI::Attach(Entity* e) { ownerVehicle = e; }

AIController* AIControllerCreate(int kind) {
  if (kind == 1) {
    void* block = PoolAlloc(PoolSimNoFree, sizeof(VehicleAI), 1);
    return block ? new (block) VehicleAI : nullptr;
  }
  void* block = PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1);
  return block ? new (block) AIPilot : nullptr;
}

void AIControllerAttach(AIController* c, Entity* e) {
  if (c) c->Attach(e);
}

void AIControllerSetOwner(AIController* c, Entity* e) {
  if (c) c->owner = e;
}

void AIControllerThink(AIController* c) {
  if (c) c->Think();
}

AIPilot* AIPilotOf(Entity* e) {
  if (!e || e->ClassWord() != kClassAircraft) return nullptr;
  AIController* c = static_cast<Aircraft*>(e)->ai;
  // A mission may give an aircraft controller kind 1, which is a vehicle controller: such an
  // aircraft has no pilot, and nothing reads its controller as one.
  return c ? c->AsPilot() : nullptr;
}

void AIPilotSteerTo(Entity* a, const float point[3], float speed) {
  if (AIPilot* pilot = AIPilotOf(a)) {
    for (int i = 0; i < 3; i++) pilot->steerPoint[i] = point[i];
    pilot->desiredSpeed = speed;
  }
}

void VehicleAISteerTo(GroundVehicle* v, const float point[3]) {
  // The vehicle pointer itself must not be null; only its controller is tested.
  if (VehicleAI* ai = v->ai ? v->ai->AsVehicle() : nullptr)
    for (int i = 0; i < 3; i++) ai->MyTargetPos[i] = point[i];
}

void VehicleAISetGeneral(GroundVehicle* v, AIController* commander) {
  if (VehicleAI* ai = v->ai ? v->ai->AsVehicle() : nullptr) ai->general = commander ? commander->AsCommander() : nullptr;
}

int AIPilotIsActive(const AIController* c) {
  // The tag is compared directly because AsPilot is not const and cannot be called on this
  // pointer.
  if (!c || c->kind != AIKind::Pilot) return 0;
  int32_t status = static_cast<const AIPilot*>(c)->status;
  return status != kPilotGone && status != kPilotDead;
}

// Fields not assigned here, such as steerPoint, desiredSpeed and skill, keep their values.
void AIPilotReset(AIPilot* p) {
  if (!p) return;
  p->status = kPilotFlying;
  p->steeringMode = kSteerGentle;
  p->combatTactic = 0;
  p->state = kPilotCruise;
  p->substate = 0;
  p->strikeStep = 0;
  p->bailoutTimer = 999.0f;
  for (int32_t& id : p->targetIds) id = -1;
  for (int32_t& w : p->gunnerWords) w = 0;
  p->throttle = p->roll = p->rudder = p->pitch = p->flapTarget = 0;
}

AIController* AIControllerDivision(AIController* c) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  return v ? v->general : nullptr;
}

// Judged by state alone: a vehicle in any state but dead or idle counts as moving, whatever its
// speed.
int VehicleAIIsMoving(const AIController* c) {
  if (!c || c->kind != AIKind::Vehicle) return 0;
  return c->state != kVehicleDead && c->state != kVehicleIdle;
}

DivisionCommander* DivisionCommanderConstruct(void* block) {
  if (!block) return nullptr;
  auto* d = new (block) DivisionCommander;
  // The class has no constructor that sets its tag; without this line AsCommander would answer
  // null.
  d->kind = AIKind::Commander;
  d->state = kGenIdle;
  return d;
}

DivisionCommander* DivisionCommanderCreate() { return DivisionCommanderConstruct(PoolAlloc(PoolSimNoFree, sizeof(DivisionCommander), 1)); }

void DivisionCommanderAddMember(AIController* commander, Entity* vehicle) {
  DivisionCommander* d = commander ? commander->AsCommander() : nullptr;
  if (!d || !vehicle) return;
  auto* node = static_cast<EntityListNode*>(PoolAlloc(PoolSimNoFree, sizeof(EntityListNode), 1));
  // Nothing has been changed yet, so an exhausted pool leaves the division as it was.
  if (!node) return;
  d->memberCount++;
  if (vehicle->ClassWord() == kClassVehicle)
    if (AIController* ai = static_cast<GroundVehicle*>(vehicle)->ai) {
      // The flag goes on a controller of any kind, the general only on a vehicle controller.
      ai->groupFlags |= kGroupInDivision;
      if (VehicleAI* v = ai->AsVehicle()) v->general = d;
    }
  node->entity = vehicle;
  // Prepending reverses the order: adding A, B, C gives the list C, B, A.
  node->next = d->members;
  d->members = node;
}
