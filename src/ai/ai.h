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

struct GunRecord;
// Aims a turret gun at the controller's target (list 0 enemies, 1 the chosen target), or
// back to its rest angles.
void AIAimTurretAtTarget(AIController* controller, GunRecord* gun, int list);
// 1 when the vehicle's kind is a tank, tank destroyer, self-propelled gun, artillery or flak.
int VehicleAIIsArmoured(AIController* controller);
// Tells a vehicle's controller that the attacker shoots at it.
void VehicleAIOnAttacked(AIController* controller, Entity* attacker);
// 1 while the pilot's status is set and not dead.
int AIPilotIsActive(AIController* pilot);
