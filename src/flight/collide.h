// Collision shapes of aircraft, ground vehicles and hittable scenery, and the hit tests of
// gun rounds. Lengths are metres in the body frame (x right, y up, z forward), multiplied by
// the world scale once per run.
#pragma once

#include <cstdint>

class Entity;
class Aircraft;
class GroundVehicle;
class GunRound;
class Structure;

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

// ---- Aircraft against the ground, structures and each other ----------------------------------
// The flight frame runs these after each local aircraft's update, in this order: the ground,
// the other aircraft, the structures. None applies a hit: every hit is a damage event posted to
// the bus, which reaches the damage routine when the frame's events are dispatched.

constexpr int kContactPoints = 11;  // 0..7 the airframe, 8..10 the left, right and third tyre

// Lands the aircraft on its tyres (the ground roll step), makes a slow airframe contact a wreck,
// and bounces and damages an aircraft that strikes the ground; a flying bomb detonates.
void CollisionGroundContact(Aircraft* aircraft);
// Builds the contact points (body frame, ground frame and world offsets from the position) and
// tests them against the ground under the given ground angles and clearance. Flags: 0 clear,
// 1 in contact, 2 a tyre on a runway. Answers the airframe points in contact; wheels counts the
// tyres in contact. Posts the propeller strike of a single-engine aircraft's nose.
int CollisionContactPoints(Aircraft* aircraft, const float groundAngles[3], float body[kContactPoints][3],
                           float ground[kContactPoints][3], float offsets[kContactPoints][3], int flags[kContactPoints],
                           float clearance, int* wheels);
// The impact normal of a ground strike: the ground normal and the back vector of the ground
// frame (divided by the crash passes so far), weighted by the speed; a unit vector.
void CollisionImpactNormal(float speed, const float groundNormal[3], const float back[3], float passes, float out[3]);
// Moves the aircraft by dt without forces (straight on, turning at its body rates) and reads the
// ground under its new position.
void CollisionCoast(Aircraft* aircraft, float dt, float* clearance, float groundAngles[3]);
// Searches the frame step for the first ground contact and leaves the aircraft there. Answers the
// time left in the frame after it, 0 when the aircraft was stuck and has been lifted out, or -1
// when no contact point was found; offset and body point give the contact point.
float CollisionFindImpact(Aircraft* aircraft, float frameStep, float offset[3], float bodyPoint[3]);

// The bounce of a ground strike at a contact point (world offset and body point), along the unit
// impact normal, with the time left in the frame; damage factor 0 suppresses the damage. The
// normal is left turned into the body frame.
void CollisionGroundImpulse(Aircraft* aircraft, const float offset[3], const float bodyPoint[3], float normal[3],
                            float timeLeft, float damageFactor);
// Posts the crash damage of a contact at the body point; 1 when the hit will tear the part off.
int CollisionCrashDamage(Aircraft* aircraft, const float bodyPoint[3], float amount);

// The aircraft's contact points against the structures of its terrain tile while it flies
// within 75 of the ground.
void CollisionStructures(Aircraft* aircraft);
void CollisionStructureTest(Aircraft* aircraft, Structure* structure, uint32_t shapeIndex, float groundHeight);

// The aircraft against every remote aircraft and every local one of a higher id, while mid-air
// collisions are on and no cinema runs. Walks the aircraft lists: the caller saves its cursor.
void CollisionMidAir(Aircraft* aircraft);
// 0 when the coarse test keeps the pair apart, else 1 (touching or not).
int CollisionMidAirPair(Aircraft* a, Aircraft* b);
// A point of b's body frame carried into a's body frame at time offset t.
void CollisionMidAirPoint(const Aircraft* b, const Aircraft* a, float point[3], float t);
