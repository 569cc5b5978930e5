// NOT YET BUILT: the AI controllers; no controller thinks and no vehicle is in a division. Of
// the target classes only the armoured ones (1 light tanks, 5 heavy tanks) are answered.
#include "ai/ai.h"
#include "world/entity.h"

void AIControllerThink(AIController*) {}
AIController* AIControllerDivision(AIController*) { return nullptr; }
void DivisionCommanderTakeDamage(AIController*, float) {}
int AIVehicleInTargetClass(int targetClass, Entity* e) {
  if (!e || e->ClassWord() != kClassVehicle) return 0;
  switch (e->Subtype()) {
    case 0x3006: case 0x3007: case 0x3008: case 0x300C: case 0x300E: return targetClass == 1;
    case 0x3000: case 0x3002: case 0x3004: case 0x300D: case 0x3010: case 0x301A: return targetClass == 5;
    default: return 0;
  }
}
