// NOT YET BUILT: the AI controllers; no controller thinks and no vehicle is in a division.
#include "ai/ai.h"

void AIControllerThink(AIController*) {}
AIController* AIControllerDivision(AIController*) { return nullptr; }
void DivisionCommanderTakeDamage(AIController*, float) {}
int AIVehicleInTargetClass(int, Entity*) { return 0; }
