// AI controllers as the world core and the flight session use them.
#pragma once

class Entity;
struct AIController;

// The controller's think operation (nothing for a null controller).
void AIControllerThink(AIController* controller);
// The division commander a vehicle's controller belongs to, or null.
AIController* AIControllerDivision(AIController* controller);
// Subtracts the amount from the division's strength.
void DivisionCommanderTakeDamage(AIController* commander, float amount);
// 1 when the entity is a ground vehicle of the target class (0 any vehicle; 1..8 the fixed
// sets of Allied and Axis armour, anti-aircraft, artillery and other vehicles).
int AIVehicleInTargetClass(int targetClass, Entity* entity);

struct GunRecord;
// Aims a turret gun at the controller's target (list 0 enemies, 1 the chosen target), or
// back to its rest angles.
void AIAimTurretAtTarget(AIController* controller, GunRecord* gun, int list);
// 1 when the vehicle's kind is a tank, tank destroyer, self-propelled gun, artillery or flak.
int VehicleAIIsArmoured(AIController* controller);
// Tells a vehicle's controller that the attacker shoots at it.
void VehicleAIOnAttacked(AIController* controller, Entity* attacker);
// Nonzero while a vehicle controller moves its vehicle on (any state but dead and idle).
int VehicleAIIsMoving(const AIController* controller);
