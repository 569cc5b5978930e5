// The entity classes: aircraft, ground vehicles and soldiers, structures, behaviour objects,
// route markers, aggregates and stores. Each class is a tail after the common head of
// world/entity.h and fits one "SimEntity" block.
#pragma once

#include <cstdint>

#include "world/entity.h"

struct AIController;
struct FlightAttitude;
struct FlightCoefficients;
struct FlightState;
struct CockpitShake;
struct VehicleParams;
struct VehicleDynamics;
class Aircraft;
class GroundVehicle;
class BehaviourObject;
class Ordnance;

// The flight model's motion routine of an aircraft; the damage model of an aircraft type
// (nonzero when the hit destroyed it); the drive routine of a vehicle; the motion routine of
// a behaviour object; the flight routine of a store.
using FlightStepFn = void (*)(Aircraft* aircraft, float step);
using DamageModelFn = int (*)(Aircraft* aircraft, float amount, int location, int kind);
using DriveFn = void (*)(GroundVehicle* vehicle, float step);
using BehaviourFn = void (*)(BehaviourObject* object, float step);
using OrdnanceFlightFn = void (*)(Ordnance* store, float step);

// One engine of an aircraft (up to four); the flight model fills it (flight/flightrecords.h).
struct AircraftEngine {
  uint32_t running = 0;       // 0 once the engine has stopped
  float thrust = 0;           // lbf, of the last step
  float rpm = 0;
  float power = 0;            // hp of a piston engine in the last step; 0 for jets
  float status = 0;           // 75 at start; 0 once the engine is destroyed
  float damage = 0;           // engine damage percent
  float propDamage = 0;       // propeller damage percent
  float coolingDamage = 0;    // damage of the engine's cooling part
  float secondaryDamage = 0;  // further engine damage of the damage models
};

// The 32 damage values of an aircraft, in their order; 0 intact, percent-like, not clamped.
struct AircraftDamage {
  float leftWing, rightWing, fuselage, tail, fin, leftStabiliser, rightStabiliser;
  float leftFlap, rightFlap, leftElevator, rightElevator, rudder, leftAileron, rightAileron, canopy;
  float fuelTank[4];
  float leftGear, rightGear, noseGear;  // gear legs; noseGear is the nose or tail leg
  float crew[10];                      // gunner stations 0..6 of the B-17; crew[9] the pilot
};

class Aircraft : public Entity {
 public:
  Aircraft();  // AircraftConstruct
  ~Aircraft() override;
  void Think() override;
  void Update(float step) override;
  void AttachWeapons(WeaponBlock* weapons) override;
  WeaponBlock* GetWeapons() override;
  float GroundHeight(float* normalOut) override;
  bool IsDestroyed() override;
  bool IsAlive() override;
  bool IsHeavilyDamaged() override;

  int32_t lastAttacker = -1;
  int32_t secondLastAttacker = -1;
  FlightAttitude* orientation = nullptr;  // the attitude quaternion of the flight model
  AIController* ai = nullptr;
  FlightStepFn flightStep = nullptr;  // null for a replica, which dead reckoning moves
  DamageModelFn damageRoutine = nullptr;
  uint8_t engineCount = 0;
  uint8_t engineKind = 0;  // 1 or 3 piston, 2 jet
  AircraftEngine engines[4];
  FlightCoefficients* coefficients = nullptr;
  FlightState* flightState = nullptr;
  CockpitShake* shake = nullptr;  // may be null

  // Controls, gear, canopy and bomb bay, owned by the flight model. Deflections in degrees.
  float throttle = 0;  // 0..1
  float aileron = 0, rudder = 0, elevator = 0;
  float flap = 0, slat = 0;   // present angles, following their targets
  uint8_t flapSetting = 0;    // selected flap angle: 0, 7, 20 or 40
  float slatTarget = 0;       // 0 or 5
  uint8_t gearCommand = 0;    // 1 lower, 0 raise
  float gearPosition[3] = {100.0f, 100.0f, 100.0f};  // left main, right main, nose or tail: 0 out, 100 up
  uint8_t canopyCommand = 1;
  float canopyPosition = 0;   // 999 once jettisoned
  int32_t pilotPresent = 1;
  int32_t bayCommand = 0;
  float bayPosition = 100.0f;  // 100 closed
  float fuelTanks[6] = {};     // US gallons
  int32_t feedFlags[6] = {};   // 1 while the engines draw from that tank

  AircraftDamage damage = {};
  WeaponBlock* weapons = nullptr;
  float fuelLoad = 0;  // fraction of full tanks (the mission's fuel percent / 100)
  float damagePercent = 0;
  uint32_t crippled = 0;
  char callSign[30] = {};
  char mpCallSign[30] = {};  // "none" at construction
  char nation[32] = {};
  int32_t nationIndex = -1;
  int32_t flightIndex = 0;
  int32_t waypointIndex = 0;
  int32_t marking = 20;        // kill marks shown on the model
  uint32_t fireFlag = 0;       // 1 while a part burns (written by the kind's damage effects)
  uint32_t groundCacheValid = 0;
  float groundCacheHeight = 0;
  float groundCacheNormal[3] = {};
  // Wheel angles in the order of the gear positions (left main, right main, nose or tail);
  // the legs' damage is damage.leftGear, rightGear and noseGear.
  float wheelAngle[3] = {};  // degrees
  float bombBayTime = -1.0f;  // simulation time of the bay's last step; below 0 before the first
};

class GroundVehicle : public Entity {
 public:
  GroundVehicle();  // GroundVehicleConstruct
  ~GroundVehicle() override;
  void Think() override;
  void Update(float step) override;
  void AttachWeapons(WeaponBlock* weapons) override;
  WeaponBlock* GetWeapons() override;
  bool IsDestroyed() override;
  bool IsAlive() override;
  bool IsHeavilyDamaged() override;

  AIController* ai = nullptr;
  VehicleParams* params = nullptr;
  VehicleDynamics* dynamics = nullptr;
  // Throttle, steering, turret rotate, turret elevate and fire, copied from the AI every step.
  int32_t commands[5] = {};
  float shakeFactor = 0.02f;  // scales the running shake of the drive
  WeaponBlock* weapons = nullptr;
  float damagePercent = 0;
  void* ownedBlock = nullptr;
  uint8_t aByte = 0;
  int32_t aWord = -1;
  DriveFn drive = nullptr;
  int32_t route = -1;
  int32_t routePoint = 0;
  int32_t soldierWords[3] = {};
  void* members = nullptr;  // infantry groups: the member block
};

class FootSoldier : public GroundVehicle {
 public:
  FootSoldier();
};

class Structure : public Entity {
 public:
  Structure();  // StructureConstruct
  bool IsDestroyed() override;
  bool IsAlive() override;
  bool IsHeavilyDamaged() override;

  float damagePercent = 0;
  float damage2[2] = {};
  uint32_t words[2] = {};
  float scale = 1.0f;
  float extents[3] = {};  // width, height, depth in metres
  uint8_t tileX = 0, tileZ = 0;
  char city[32] = "No City\n";
};

class BehaviourObject : public Entity {
 public:
  BehaviourObject();
  void Update(float step) override;

  BehaviourFn routine = nullptr;
  float life = 0;
  uint32_t source = 0;
  int32_t frame = 0;
  int32_t frameLimit = 11;
  uint32_t word1 = 1;
  uint32_t word2 = 0;
  uint32_t debrisFlags = 0;
  int32_t partIndex = 0;
};

struct RoutePoint;
class WaypointMarker : public Entity {
 public:
  WaypointMarker();

  uint32_t behaviour = 0;
  RoutePoint* point = nullptr;
  void (*placeRoutine)(WaypointMarker* marker) = nullptr;
};

class Aggregate : public Entity {
 public:
  Aggregate();  // AggregateConstruct
  void Think() override;
  void Update(float step) override;

  uint8_t aByte = 0;
  int32_t aWord = -1;
  uint32_t active = 0;
  int32_t capacity = 0;
  int32_t count = 0;
  Entity** members = nullptr;  // capacity slots; an empty slot is null
  uint32_t word = 0;
  AIController* commander = nullptr;
  void* extra = nullptr;
};

class Ordnance : public Entity {
 public:
  Ordnance();  // OrdnanceConstruct
  void Update(float step) override;

  uint32_t armed = 0;
  uint32_t motor = 0;
  OrdnanceFlightFn routine = nullptr;
  float life = 0;
  float offsets[2][3] = {};
  uint32_t launcherId = 0;
};

// The gun round (class 0x7000): a shot that flies ballistically for about two seconds. Its
// flight is the flight model's (flight/gunround.h).
class GunRound : public Entity {
 public:
  GunRound();  // GunRoundConstruct: birth time = simulation time
  void Update(float step) override;  // GunRoundUpdate: runs on the scaled frame step

  uint32_t ownerId = 0;
  float damageFactor = 1.0f;
  float life = 2.0f;
  float birthTime = 0;
  float burstIndex = 0;
  uint32_t tracer = 0;
};

// Spawns an explosion fireball ("BOOM") at a position.
void ExplosionSpawn(const float position[3], const float velocity[3], const float attitude[3], float life,
                    uint32_t source);
