// Construction, destruction and the virtual operations of the entity classes. The motion
// routines they run (flight model, drive, behaviour, store flight) are set by their modules.
#include "world/classes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/terrain.h"
#include "world/upcalls.h"

// Builds and tears down the entity classes and runs their per-step operations. Think hands over to
// an AI controller and Update to a motion routine held as a pointer; where that pointer is null,
// the entity simply does not move itself. The size here is the largest class, since all share one
// pool block size, so a new entity class must join the list or it could overrun its block.
const size_t EntityBlockSize =
    std::max({sizeof(Entity), sizeof(Aircraft), sizeof(GroundVehicle), sizeof(FootSoldier), sizeof(Structure),
              sizeof(BehaviourObject), sizeof(WaypointMarker), sizeof(Aggregate), sizeof(Ordnance), sizeof(GunRound)});

Aircraft::Aircraft() {
  airspeed = 0;
  loads[0] = loads[1] = loads[2] = 0;
  std::strcpy(mpCallSign, "none");
}

// The aircraft owns these five blocks, and any of them may be null. The motion pointer is cleared
// because it belongs to the Entity base, whose destructor runs next.
Aircraft::~Aircraft() {
  for (void* p : {static_cast<void*>(motion), static_cast<void*>(orientation), static_cast<void*>(flightState),
                  static_cast<void*>(coefficients), static_cast<void*>(shake)})
    if (p) PoolFree(p);
  motion = nullptr;
}

void Aircraft::Think() {
  if (ai) WorldUp.AIControllerThink(ai);
}

void Aircraft::Update(float step) {
  // Splits the step so that no part exceeds about 0.0333 s: a step of 0.1 gives 3.003, rounded up
  // to 4 parts of 0.025 s. A zero or negative step runs none.
  int n = step > 0 ? static_cast<int>(std::ceil(step * 30.03003f)) : 0;
  for (int i = 0; i < n; i++)
    if (flightStep) flightStep(this, step / n);
  // Cleared even without a flight routine, since something else may have moved the aircraft.
  groundCacheValid = 0;
}

void Aircraft::AttachWeapons(WeaponBlock* w) { weapons = w; }
WeaponBlock* Aircraft::GetWeapons() { return weapons; }

// Samples the terrain once and reuses the result until the next Update ends. The normal is cached
// even when the caller passes null, so a later caller can still get it.
float Aircraft::GroundHeight(float* normalOut) {
  if (!groundCacheValid) {
    groundCacheHeight = TerrainHeightAt(position, groundCacheNormal);
    groundCacheValid = 1;
  }
  if (normalOut) std::memcpy(normalOut, groundCacheNormal, sizeof groundCacheNormal);
  return groundCacheHeight;
}

bool Aircraft::IsDestroyed() { return damagePercent >= 100.0f; }
bool Aircraft::IsAlive() { return !IsDestroyed(); }
bool Aircraft::IsHeavilyDamaged() { return crippled || damagePercent >= 80.0f; }

GroundVehicle::GroundVehicle() = default;

GroundVehicle::~GroundVehicle() {
  if (dynamics) PoolFree(dynamics);
  if (params) PoolFree(params);
}

void GroundVehicle::Think() {
  if (ai) WorldUp.AIControllerThink(ai);
}

void GroundVehicle::Update(float step) {
  if (drive) drive(this, step);
}

void GroundVehicle::AttachWeapons(WeaponBlock* w) { weapons = w; }
WeaponBlock* GroundVehicle::GetWeapons() { return weapons; }
bool GroundVehicle::IsDestroyed() { return damagePercent >= 100.0f; }
bool GroundVehicle::IsAlive() { return damagePercent < 100.0f; }
bool GroundVehicle::IsHeavilyDamaged() { return damagePercent >= 80.0f; }

FootSoldier::FootSoldier() {
  route = -1;
  aWord = -1;
  routePoint = 0;
  soldierWords[0] = 1;
  soldierWords[1] = 4;
  aByte = 0;
}

Structure::Structure() = default;
bool Structure::IsDestroyed() { return damagePercent >= 100.0f; }
bool Structure::IsAlive() { return damagePercent < 100.0f; }
bool Structure::IsHeavilyDamaged() { return damagePercent >= 80.0f; }

// Copies the pointer at construction, so WorldUp must be filled in before the first object is
// built.
BehaviourObject::BehaviourObject() { routine = WorldUp.FragmentMotion; }
void BehaviourObject::Update(float step) {
  if (routine) routine(this, step);
}

WaypointMarker::WaypointMarker() { hidden = 1; }

Aggregate::Aggregate() = default;

void Aggregate::Think() {
  // Of the aggregates, only subtype 0x6002 thinks, and only with a commander.
  if (Subtype() == 0x6002 && commander) WorldUp.AIControllerThink(commander);
}

void Aggregate::Update(float step) {
  // Stops at the smaller of count and capacity and steps over empty slots, so members may leave
  // gaps.
  for (int i = 0; members && i < count && i < capacity; i++)
    if (members[i]) members[i]->Update(step);
}

Ordnance::Ordnance() = default;
void Ordnance::Update(float step) {
  // A replica of another player's store has no flight routine.
  if (routine) routine(this, step);
}
