// The computer pilot: its think and states, the geometry of targets and gun solutions, and the
// steering that turns a steer point, a desired speed and a load limit into control outputs.
#pragma once

#include <cstdint>

#include "ai/controllers.h"

class Entity;
class Aircraft;
struct GunRecord;
struct WeaponBlock;

// Aircraft type codes.
enum : uint32_t {
  kTypeP51 = 0x1000, kTypeP38 = 0x1001, kTypeP47 = 0x1002, kTypeBF109 = 0x1003, kTypeME262 = 0x1004,
  kTypeFW190 = 0x1005, kTypeB24 = 0x1006, kTypeAR234 = 0x1007, kTypeHE111 = 0x1008, kTypeJU88 = 0x1009,
  kTypeB17 = 0x100A, kTypeB26 = 0x100B, kTypeSPITFIRE = 0x100C, kTypeC47 = 0x100E, kTypeV1 = 0x100F,
};

// ---- Think and states ----
void AIPilotThink(AIPilot* pilot);
// 0 intact, 1 damaged, 2 crippled.
int AircraftDamageState(Aircraft* aircraft);
void AIPilotStateCruise(AIPilot* pilot);
void AIPilotStateDamaged(AIPilot* pilot);
void AIPilotStateBailOut(AIPilot* pilot);
void AIPilotWaypointAction(AIPilot* pilot);
// The aircraft is flown by its AI pilot (not the player's, or the player's under the autopilot).
bool AIPilotFlies(const Aircraft* aircraft);

// ---- Solutions and searches ----
void AIGunLeadSolution(AIController* c, ContactNode* contact);
void AITurretSolution(AIController* c, ContactNode* contact, const GunRecord* gun);
void AIBearingSolution(AIController* c, ContactNode* contact);
void AIBearingSolutionAll(AIController* c, ContactNode* list);
void AIPredictRelative(AIController* c, ContactNode* contact);
// Metres between where a store released now lands and where the target then is; 1e9 when
// the owner is too far below the target for a store to reach its height.
float AIBombMissDistance(AIController* c, Entity* target);
int32_t AIFindTargetInCone(AIController* c, const float* aim, float maxRange, ContactNode* list);
int32_t AIFindTargetAhead(AIController* c, float maxRange, ContactNode* list);
int32_t AIFindEnemyAhead(AIController* c, float maxRange);
int AIPilotFindTail(AIController* c, int32_t* outId);
void AIContactsUpdateVehicleClass(AIController* c, int targetClass, float rangeMiles);
void AIContactsRefreshVehicleClass(AIPilot* pilot);
// Half the size of a target: the collision radius of its aircraft record (the first record for
// anything that is not an aircraft).
float AITargetHalfSize(const Entity* target);

// ---- Steering, manoeuvres and formation ----
struct ManoeuvreRecord {
  float rollToGo, pitchToGo, time;
  int32_t id;
  float spare;
};
extern const ManoeuvreRecord ManoeuvreTable[13];
// Formation slot offsets in half-sizes: x right, y up, z forward of the leader's track.
extern const float FormationSlots[4][3];

void AIPilotSteerGentle(AIPilot* pilot);
void AIPilotSteerHard(AIPilot* pilot, float loadLimit);
void AIPilotThrottle(AIPilot* pilot);
void AIPilotFlyManoeuvre(AIPilot* pilot);
void AIPilotStartManoeuvre(AIPilot* pilot, int id);
void AIPilotRecover(AIPilot* pilot);
// 0, or the seconds to a projected ground strike plus one (2..6).
int AIPilotGroundThreat(AIPilot* pilot);
void AIPilotLeadSteerPoint(AIPilot* pilot);
void AIPilotKeepFormation(AIPilot* pilot);
// The slot offset of a place in a flight, in half-sizes (places past 3 repeat 1..3 further back).
void AIFormationSlot(int place, float out[3]);
void AIPilotSetInterceptPoint(AIPilot* pilot, Entity* owner, Entity* target, ContactNode* contact, float angle,
                              float heightOffset, float speed);
void AIPilotPressAttack(AIPilot* pilot, ContactNode* contact);
void AIPilotTuneLead(AIPilot* pilot, ContactNode* contact);
void AIPilotTuneLeadSide(AIPilot* pilot, ContactNode* contact);
// The load limit of hard steering for the aircraft in cruise, strike or damaged flight.
float AIPilotCruiseLoadLimit(Aircraft* aircraft);
// Throttle and the steering of the mode (gentle at mode 1 or less, else hard at the limit).
void AIPilotSteer(AIPilot* pilot, float loadLimit);

// ---- Gunners and forward guns ----
// The defensive positions of the heavy bombers.
void AIGunnersB17(AIPilot* pilot);
void AIGunnersB24(AIPilot* pilot);
// The forward guns of a fighter aircraft (escort: no fire beyond 687.5 or closer than 27.5).
void AIForwardGuns(AIPilot* pilot);
void AIForwardGunsEscort(AIPilot* pilot);
// 1 when the target id of the slot changed.
int AIForwardGunsPickTarget(AIPilot* pilot, int slot);
// The mean rest angles of the block's guns (yaw, pitch): where the forward guns point in the
// body frame. False without a gun.
bool AIGunsRestLine(const WeaponBlock* weapons, float line[2]);
// 1 when any forward gun can bear on the contact.
int AIForwardGunsAim(AIPilot* pilot, ContactNode* contact);
// Slews one turret gun towards the contact and sets or clears its firing flag.
void AIGunnerAim(AIPilot* pilot, GunRecord* gun, float tolerance, ContactNode* contact);
// 1 when a forward gun can bear within its small deflection.
int AIFixedGunAim(AIController* controller, GunRecord* gun, ContactNode* contact);
// The gun's aim back to its rest angles.
void AIGunRest(GunRecord* gun);
// The gunners and forward guns of the aircraft's type fire at what they see.
void AIPilotFireGuns(AIPilot* pilot);
// The forward guns alone (fighters in damaged flight).
void AIPilotFireForwardGuns(AIPilot* pilot);

// ---- Air combat ----
void AIPilotStateCombat(AIPilot* pilot);  // state 11
void AIPilotStateAttack(AIPilot* pilot);  // states 7 and 8
void AIPilotAttackClose(AIPilot* pilot, ContactNode* contact);
void AIPilotAttackPass(AIPilot* pilot, ContactNode* contact);
// The attack state (7 or 8) the pilot chooses against a target type.
int AIPilotAttackStateFor(AIPilot* pilot, uint32_t targetType);
// Overlay names of the combat tactics 6..13 ("FRONT" .. "BRKT DN") and of the attack substates
// 0, 4 and 5 ("NON AGGRESSIVE", "LAG PURSUIT", "AGGRESSIVE"); "" for others.
const char* AICombatTacticName(int tactic);
const char* AIAttackSubstateName(int substate);

// ---- Ground attack ----
void AIPilotStateStrike(AIPilot* pilot);  // state 12
void AIPilotStateArmed(AIPilot* pilot);   // state 13
void AIPilotRunLowBomb(AIPilot* pilot, Entity* target);
void AIPilotRunRockets(AIPilot* pilot, Entity* target);
void AIPilotRunDiveBomb(AIPilot* pilot, Entity* target);
void AIPilotRunLevelBomb(AIPilot* pilot, Entity* target);
void AIPilotRunStrafe(AIPilot* pilot, Entity* target);
void AIPilotRunFlyingBomb(AIPilot* pilot, Entity* target);

// ---- Developer overlay: what the viewed aircraft's pilot publishes ----
struct AIOverlayRecord {
  int32_t loadLimited;  // 1 when the last steering step eased the pull for the load factor
  float valueA, valueB;
  float course, climb, aimAzimuth, aimElevation;  // the last turret solution
  int32_t shootCue;  // 1 in a frame in which a forward gun of the player's aircraft can bear
};
extern AIOverlayRecord AIOverlay;
// The overlay labels of a pilot's state and steering mode ("FLY", "SOFT", "C:EXTEND" ...).
const char* AIPilotStateLabel(const AIPilot* pilot, char* buffer, int size);
const char* AIPilotModeLabel(const AIPilot* pilot);
// The label of a ground target class ("AR (AL ARMOR) %4.3f"; "AR (NONE)" for 0).
const char* AIVehicleClassLabel(int targetClass);
