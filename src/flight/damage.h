// Damage of aircraft: the shared random numbers, the services of the damage routines, gun
// damage and lost-gun reports, the part-effect lists and the damage routines of every kind.
#pragma once

#include <cstdint>

class Entity;
class Aircraft;
struct FlightState;
struct VehicleDynamics;

// Draws of the runtime generator (0..32767): r * x / 32767, uniform in 0..x.
float RandomFloat(float x);
// (r * n) / 32767 + 1: 1..n, and n + 1 when r is 32767.
int RandomInt(int n);

// Part kinds of DmgAddPartDamage; each has its threshold.
enum DamagePartKind : int {
  kPartNone = 0, kPartAileron = 1, kPartFlap = 2, kPartCanopy = 3, kPartGearLeg = 4,
  kPartCooling = 5, kPartOther = 6, kPartPilot = 7,
};

// A smoke or fire point on a model part (kinds 1, 2 smoke; 3, 4 fire).
struct PartEffectNode {
  int32_t partId;
  float param;
  float level;  // 0..100
  int32_t kind;
  PartEffectNode* next;
};

// Codes 1..6 post a system hit at that location; 10..13 propeller damage (at 100 the engine
// stops); 14..16 gear legs; 20, 21 flaps; 22 (kDmgAirframeWrecked) an airframe wrecked by
// striking the ground; any other code nothing.
void DmgApplyHit(Aircraft* aircraft, int code, float amount);
constexpr int kDmgAirframeWrecked = 22;
// The damage percent of an airframe so wrecked: destroyed (100) and past the damage that kills
// its pilot (above 150).
constexpr float kDmgWreckedPercent = 200;
// Once per simulated frame: structural over-stress of every local aircraft.
void DmgOverstress();
using DamageModelFn = int (*)(Aircraft* aircraft, float amount, int location, int kind);
// A heavy hit's shares to the neighbouring locations; 1 when a call reported destruction.
int DmgSpreadHit(DamageModelFn model, Aircraft* aircraft, float amount, int location, int kind);
// Adds to a part; 1 when this call crossed the kind's threshold (then a radio call, but
// for the canopy).
int DmgAddPartDamage(float* part, float amount, Aircraft* aircraft, int partKind);
void DmgKillEngine(Aircraft* aircraft, int engine);
// Knocks out the store mounted on that model part.
void DmgHitStore(Aircraft* aircraft, int partId);
// 1 when fuselage + tail + amount passes 10 (the cockpit sound when it is crossed now).
int DmgCockpitDamaged(Aircraft* aircraft, float amount);
// Kill credit of a player: 0, 0.5 or 1.0 by the aircraft's last two attackers.
float DmgKillShare(Aircraft* aircraft, uint32_t playerId);
void DmgAttachSet(PartEffectNode** head, int partId, int effectKind, float param, float level);
void DmgAttachMoveKind(Aircraft* aircraft, Entity* fragment, int partId);
void DmgAttachFreeAll(PartEffectNode** head);
int DmgClearSystems(Aircraft* aircraft);  // damage percent and every damage value 0; 0
// Damage values, engines and guns restored; the part-effect list stays.
void DmgResetAll(Aircraft* aircraft);

// Gun damage: 100 or more no longer fires, 200 lost and not reported, 500 reported.
void DmgDamageGun(Aircraft* aircraft, int gunId, float amount);
void DmgLoseGun(Aircraft* aircraft, int gunId);
int DmgMessageDue();  // 1 when 3 s or more have passed since the stamp
void DmgStampMessageTime();
void DmgResetMessageTime();  // at every flight entry
// Reports the guns at 200 of the player's aircraft: state 0 destroyed, 1 jammed, else disabled.
void DmgReportLostGuns(Aircraft* aircraft, int state);
int DmgGunClass(Aircraft* aircraft, int gunId);
char* DmgGunClassName(char* out, int gunClass);  // out holds at least 32 bytes
char* DmgCountWord(char* out, int count);        // out holds at least 8 bytes

// The damage routines; the binding of a kind code to its routine.
int DmgModelP51(Aircraft*, float, int, int);
int DmgModelP38(Aircraft*, float, int, int);
int DmgModelP47(Aircraft*, float, int, int);
int DmgModelBf109(Aircraft*, float, int, int);
int DmgModelMe262(Aircraft*, float, int, int);
int DmgModelFw190(Aircraft*, float, int, int);
int DmgModelSpitfire(Aircraft*, float, int, int);
int DmgModelAr234(Aircraft*, float, int, int);
int DmgModelB17(Aircraft*, float, int, int);
int DmgModelB24(Aircraft*, float, int, int);
int DmgModelB26(Aircraft*, float, int, int);
int DmgModelC47(Aircraft*, float, int, int);
int DmgModelHe111(Aircraft*, float, int, int);
int DmgModelJu88(Aircraft*, float, int, int);
DamageModelFn DmgModelForKind(uint32_t kind);

// Multiplies the entity's world velocity and airspeed by the factor.
void CollisionScaleVelocity(Entity* entity, float factor);
// Adds kicks to the flight state's body rates.
void FlightStateAddRates(FlightState* state, float roll, float yaw, float pitch);
