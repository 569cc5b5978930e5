// AI controllers as the world core uses them.
#pragma once

class Entity;
struct AIController;

void AIControllerThink(AIController* controller);
// The division commander a vehicle's controller belongs to, or null.
AIController* AIControllerDivision(AIController* controller);
// Subtracts the amount from the division's strength.
void DivisionCommanderTakeDamage(AIController* commander, float amount);
// 1 when the ground vehicle belongs to the target class (1 light vehicles, 5 heavy tanks, ...).
int AIVehicleInTargetClass(int targetClass, Entity* entity);
