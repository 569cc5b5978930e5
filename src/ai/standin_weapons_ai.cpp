// NOT YET BUILT: the AI's turret aiming, armour test, attack alarm and pilot status; until
// they land turrets stay at rest, the alarm is noted, and a pilot counts as active while its
// state is set and not dead (2).
#include "ai/ai.h"
#include "ai/controllers.h"
#include "world/entity.h"
#include "world/standin_calls.h"

void AIAimTurretAtTarget(AIController* controller, GunRecord*, int list) {
  StandinCall("AIAimTurretAtTarget %d", list);
}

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

int AIPilotIsActive(AIController* pilot) { return pilot && pilot->state != 0 && pilot->state != 2; }
