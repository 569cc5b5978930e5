// Collision shapes of aircraft, ground vehicles and hittable scenery, and the hit tests of
// gun rounds. Lengths are metres in the body frame (x right, y up, z forward), multiplied by
// the world scale once per run.
#pragma once

#include <cstdint>

class Entity;
class Aircraft;
class GroundVehicle;
class GunRound;

struct AircraftCollisionShape {
  float radius;  // half-size of the coarse cube; half of it splits inboard from outboard wing
  float wingCentre[3], wingHalf[3];
  float fuselageCentre[3], fuselageHalf[3];
  uint32_t kind;
};

struct VehicleCollisionShape {
  int32_t index;  // its position in the sorted table once prepared; -1 before
  float radius;
  float boxCentre[3], boxHalf[3];
  uint32_t kind;
};

struct SceneryCollisionShape {
  float radius;
  float boxCentre[3], boxHalf[3];
  uint32_t kind;
};

constexpr int kAircraftShapeCount = 15;
constexpr int kVehicleShapeCount = 39;
constexpr int kSceneryShapeCount = 2;

extern AircraftCollisionShape CollisionAircraftShapes[kAircraftShapeCount];
extern VehicleCollisionShape CollisionVehicleShapes[kVehicleShapeCount];  // sorted by kind once prepared
extern SceneryCollisionShape CollisionSceneryShapes[kSceneryShapeCount];  // 0 deer, 1 parachute

// Scales the tables by the world scale and sorts the vehicle table, on the first call of a run.
void CollisionInitTables();
// The aircraft record of a kind code; 0 (the P-51's) for a kind without one.
uint32_t CollisionAircraftIndex(uint32_t kind);
// The position of a vehicle kind's record in the sorted table, or -1 when it has none.
int32_t CollisionVehicleRecord(uint32_t kind);
int32_t CollisionVehicleCompare(const VehicleCollisionShape* a, const VehicleCollisionShape* b);

// Once per frame: every local gun round against aircraft, ground vehicles, soldiers, deer,
// parachutes and the ground; hits are posted as damage events.
void CollisionTestRounds();
// The single tests (location 0..6; 0 or 1).
int CollisionRoundAircraft(GunRound* round, Aircraft* aircraft);
int CollisionRoundVehicle(GunRound* round, GroundVehicle* vehicle);
int CollisionRoundScenery(GunRound* round, Entity* entity);
void CollisionRoundInfantryGroup(GunRound* round, GroundVehicle* group);

// For tests: puts the built-in values back and clears the prepared flag.
void CollisionRestoreTables();
