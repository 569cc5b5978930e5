// The AI controllers: the base record every controller shares (owner, flags, the four contact
// lists, state words), the aircraft pilot, the ground-vehicle controller and the division
// commander; their creation and binding, and the contact lists through which each sees the
// aircraft and vehicles around it.
//
// Controllers live in the per-mission pool "SimNoFree" and go with it; contact nodes live in
// "SimHeavyUsage" and are freed one by one as contacts are dropped.
#pragma once

#include <cstdint>

class Entity;
class Aircraft;
class GroundVehicle;
struct AIPilot;
struct VehicleAI;
struct DivisionCommander;

// What a controller knows of one other entity. The entity is looked up by id each time it is
// used, so a node of a vanished entity resolves to nothing.
enum : uint32_t {
  kContactStale = 0x04,    // not seen in the current refresh
  kContactCurrent = 0x10,  // seen in the current refresh
  kContactBearing = 0x20,  // bearing solution valid this frame
  kContactLead = 0x40,     // fixed-gun lead solution valid this frame
  kContactTurret = 0x80,   // turret solution valid this frame
  kContactSolutions = 0xE0,
};

struct ContactNode {
  ContactNode* next;  // first, beside the id and flags that every walk reads: one cache line
  uint32_t id;
  uint32_t flags;
  float lead[3];     // aim point or direction in the owner's body frame (+z forward, +y up)
  float course;      // heading of the contact's velocity against the owner's nose, negated
  float climb;       // asin(vertical speed in the owner's frame / (airspeed + 0.5))
  float aimAzimuth, aimElevation;
  float closing;     // minus the contact's forward speed in the owner's frame
  float range;       // metres
};

// A node of the member and wedge lists of divisions and wedges.
struct EntityListNode {
  Entity* entity;
  EntityListNode* next;
};

enum class AIKind : int32_t { Base, Pilot, Vehicle, Commander };

// The base of every controller. Think runs once per simulation frame; Attach is called once
// when the controller is bound to its entity.
struct AIController {
  virtual void Think();
  virtual void Attach(Entity* entity);  // stores the owner

  AIPilot* AsPilot();  // null unless the controller is a pilot
  VehicleAI* AsVehicle();
  DivisionCommander* AsCommander();

  AIKind kind = AIKind::Base;
  Entity* owner = nullptr;
  uint32_t flags = 0;
  ContactNode* friendAircraft = nullptr;
  ContactNode* enemyAircraft = nullptr;
  ContactNode* friendVehicles = nullptr;
  ContactNode* enemyVehicles = nullptr;
  int32_t state = 4;
  int32_t substate = 0;
  uint32_t groupFlags = 0;
  float timer = 0;  // the pilot's weapon release count-down
};

// Pilot states.
enum : int32_t {
  kPilotLanded = 2,
  kPilotCruise = 4,
  kPilotTurnFight = 7,
  kPilotSlash = 8,
  kPilotCombat = 11,
  kPilotStrike = 12,
  kPilotArmed = 13,
  kPilotDamaged = 14,
  kPilotBailOut = 15,
};
// Pilot status: 3 flying, 2 pilot dead, 0 crew gone.
enum : int32_t { kPilotGone = 0, kPilotDead = 2, kPilotFlying = 3 };
// Steering modes.
enum : int32_t { kSteerGentle = 1, kSteerHard = 2, kSteerManoeuvre = 4, kSteerPullUp = 5, kSteerStall = 6 };

// The computer pilot of an aircraft (and of the player's aircraft under the autopilot).
struct AIPilot : AIController {
  AIPilot();
  void Think() override;            // AIPilotThink
  void Attach(Entity*) override {}  // the owner comes from AIControllerSetOwner

  int32_t status = kPilotFlying;
  int32_t steeringMode = kSteerGentle;
  int32_t combatTactic = 0;
  float manoeuvre[3] = {};  // roll to go, pitch to go, time limit
  int32_t manoeuvreId = 0;
  float manoeuvreSpare = 0;
  int32_t targetIds[12];    // [0] the air target, [1..4] gun positions 1..4, [11] the ground target
  int32_t gunnerWords[12] = {};
  int32_t groundTargetClass = 0;
  int32_t groundSearchRange = 0;
  int32_t strikeStep = 0;
  // Control outputs on the stick's scale: throttle -255 full .. +255 idle, roll, rudder and
  // pitch about -256..+256, and the flap setting passed where the player's input passes its own.
  float throttle = 0, roll = 0, rudder = 0, pitch = 0, flapTarget = 0;
  float steerPoint[3] = {};  // x, altitude, z
  float desiredSpeed = 0;    // mph
  float bailoutTimer = 999.0f;  // the bail-out clock; think stops once it is 0 or less
  float bestMiss = 999.0f;
  int32_t skill = 0;  // 0 none, 1 ACE .. 4 Rookie (mission files)
};

// Vehicle AI flag bits (flags) and group flag bits (groupFlags).
enum : uint32_t {
  kVehicleFollowsLeader = 0x10000,
  kVehicleEnemySearch = 0x20000,
  kVehicleTargetGood = 0x80000,
  kVehiclePursueTarget = 0x100000,
  kVehicleThreatened = 0x200000,
  kGroupAttackFormation = 0x10000,
  kGroupWedgeLeader = 0x20000,
  kGroupInWedge = 0x40000,
  kGroupInDivision = 0x80000,
  kGroupEnemyClose = 0x100000,
};
// Vehicle states.
enum : int32_t { kVehicleDead, kVehicleIdle, kVehicleFollowTarget, kVehicleSearch, kVehicleAdvance, kVehicleCombat, kVehicleGroup };

// The controller of ground vehicles, guns and soldiers.
struct VehicleAI : AIController {
  VehicleAI();
  void Think() override;  // the vehicle think
  void Attach(Entity* entity) override;

  float idleTurretRate[2] = {};  // azimuth, elevation
  float engagementDistance = 0, engagementBearing = 0;
  Entity* ownerVehicle = nullptr;
  DivisionCommander* general = nullptr;  // the commander of its division, or null
  EntityListNode* wedgeMembers = nullptr;
  int32_t numChildren = 0;
  int32_t wedgeNum = -1;
  int32_t wedgePos = -1;
  int32_t wedgeState = 0;
  Entity* wedgeLeader = nullptr;
  float MyTargetPos[3] = {};  // x, altitude, z of the point steered to
  float previousTargetPos[3] = {};
  int32_t previousWedgeState = 0;
  // Throttle, steering, turret azimuth, turret elevation and fire, read by the driving step.
  int32_t commands[5] = {};
  int32_t TargetID = -1;
};

// Division commander states.
enum : int32_t { kGenIdle, kGenAdvance, kGenRetreat, kGenSearchEnemy };

struct DivisionCommander : AIController {
  void Think() override;  // DivisionCommanderThink

  EntityListNode* members = nullptr;
  int32_t memberCount = 0;
  EntityListNode* wedges = nullptr;
  int32_t wedgeCount = 0;
  float strengthPool = 0;
};

// Kind 1 makes a VehicleAI, every other kind an AIPilot; null when the pool is exhausted.
AIController* AIControllerCreate(int kind);
// The attach operation of the controller's kind.
void AIControllerAttach(AIController* controller, Entity* entity);
void AIControllerSetOwner(AIController* controller, Entity* entity);
// The pilot of an aircraft's controller, or null (no controller, or not a pilot).
AIPilot* AIPilotOf(Entity* aircraft);
// The world's route steering hands its point to the controller: an aircraft's pilot steers to
// the waypoint at its speed; a vehicle's controller steers to the route point. Nothing for a
// controller of another kind or none.
void AIPilotSteerTo(Entity* aircraft, const float point[3], float speed);
void VehicleAISteerTo(GroundVehicle* vehicle, const float point[3]);
// A vehicle that joins a group takes the group's commander as its general (null when the group
// has none); nothing when its controller is no vehicle controller.
void VehicleAISetGeneral(GroundVehicle* vehicle, AIController* commander);

// Nonzero while the pilot's status is neither 0 (crew gone) nor 2 (dead); 0 for anything that
// is not a pilot.
int AIPilotIsActive(const AIController* pilot);
// The creation values again (the player's aircraft revived).
void AIPilotReset(AIPilot* pilot);

// A commander in a block of the caller's (state genIDLE, empty lists); and one from "SimNoFree".
DivisionCommander* DivisionCommanderConstruct(void* block);
DivisionCommander* DivisionCommanderCreate();
// Counts the vehicle, marks its controller as in the division and prepends it to the members.
void DivisionCommanderAddMember(AIController* commander, Entity* vehicle);
// Numbers a division's vehicles into wedges; once per division at flight entry.
void DivisionCommanderEnrol(AIController* commander);

// Contact upkeep.
void AIContactsUpdateAircraft(AIController* controller, int includeFriends);
void AIContactsUpdateVehicles(AIController* controller, int includeFriends);
ContactNode* ContactNodeNew(Entity* entity, ContactNode* next);
void ContactListRemove(ContactNode* node, ContactNode** head);
