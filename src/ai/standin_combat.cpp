// NOT YET BUILT: the AI's air combat and ground attack states, the gunners and forward guns,
// the vehicle think and the division commander's enrolment, damage and think. Until they land
// a pilot that would fight goes back to its cruise, a strike or armed-attack waypoint is
// skipped, the guns hold their fire, turrets stay at rest, vehicles keep the outputs they were
// given and divisions keep their strength.
#include "ai/ai.h"
#include "ai/pilot.h"
#include "world/classes.h"
#include "world/standin_calls.h"
#include "world/waypoints.h"

namespace {

void BackToCruise(AIPilot* p) {
  p->state = kPilotCruise;
  p->substate = 0;
  p->combatTactic = 0;
}

void SkipWaypoint(AIPilot* p) {
  if (p->owner && p->owner->ClassWord() == kClassAircraft) WaypointNext(static_cast<Aircraft*>(p->owner));
  BackToCruise(p);
}

}  // namespace

void AIPilotStateAttackClose(AIPilot* p) { BackToCruise(p); }
void AIPilotStateAttackPass(AIPilot* p) { BackToCruise(p); }
void AIPilotStateCombat(AIPilot* p) { BackToCruise(p); }
void AIPilotStateStrike(AIPilot* p) { SkipWaypoint(p); }
void AIPilotStateArmed(AIPilot* p) { SkipWaypoint(p); }
void AIPilotFireGuns(AIPilot*) {}
void AIPilotFireForwardGuns(AIPilot*) {}
int AIPilotAttackStateFor(Entity*) { return kPilotTurnFight; }

void VehicleAI::Think() {}
void DivisionCommander::Think() {}
void DivisionCommanderEnrol(AIController*) {}
void DivisionCommanderTakeDamage(AIController*, float) {}

void AIAimTurretAtTarget(AIController*, GunRecord*, int list) { StandinCall("AIAimTurretAtTarget %d", list); }

int VehicleAIIsArmoured(AIController* controller) {
  if (!controller || !controller->owner) return 0;
  switch (controller->owner->Subtype()) {
    case 0x3000: case 0x3002: case 0x3004: case 0x3005: case 0x3006: case 0x3007: case 0x3008: case 0x3009:
    case 0x300b: case 0x300e: case 0x300f: case 0x3010: case 0x3011: case 0x3012: case 0x3013: case 0x3014:
    case 0x3016: case 0x3017: case 0x301a: case 0x301f: case 0x3020: case 0x3024:
      return 1;
    default:
      return 0;
  }
}

void VehicleAIOnAttacked(AIController*, Entity* attacker) {
  StandinCall("VehicleAIOnAttacked %u", attacker ? attacker->id : 0xFFFFFFFFu);
}
