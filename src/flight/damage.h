// Damage services and shared random helpers of the flight module, as the world core uses them.
#pragma once

#include <cstdint>

class Entity;
class Aircraft;
struct FlightState;
struct VehicleDynamics;

float RandomFloat(float x);  // uniform in 0..x
int RandomInt(int n);        // 1..n

// Hit locations 1..6 post a damage event; 10..13 propeller, 14..16 systems, 20/21 flaps.
void DmgApplyHit(Aircraft* aircraft, int location, float amount);
// Kill credit of the player: 0, 0.5 or 1.0 by the aircraft's last two attackers.
float DmgKillShare(Aircraft* aircraft, uint32_t playerAircraftId);
// Damage percent and every damage field 0 (a new aircraft); answers 0.
int DmgClearSystems(Aircraft* aircraft);
// Clears all damage of the aircraft and restores its guns.
void DmgResetAll(Aircraft* aircraft);
// Multiplies the entity's world velocity and airspeed by the factor.
void CollisionScaleVelocity(Entity* entity, float factor);
// Adds kicks to the flight state's body rates.
void FlightStateAddRates(FlightState* state, float roll, float yaw, float pitch);
// Sets a vehicle's recoil shake and its shake flag.
void VehicleDynamicsRecoil(VehicleDynamics* dynamics, float shake);
