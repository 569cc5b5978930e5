// NOT YET BUILT: the driving model and the collision tables; until they land a vehicle keeps
// no driving records, rolls along its velocity over the ground, and every vehicle has the
// same collision box.
#include "flight/driving.h"
#include "world/classes.h"

void VehicleCreatePhysics(GroundVehicle*) {}

void VehicleStepDrive(GroundVehicle* v, float step) {
  for (int i = 0; i < 3; i++) v->position[i] += v->velocity[i] * step;
  v->position[1] = v->GroundHeight(nullptr);
}

const CollisionVehicleRow* CollisionVehicleRecord(uint32_t) {
  static const CollisionVehicleRow row = {0, 5.0f * 1.65f, 0, {2.0f * 1.65f, 1.5f * 1.65f, 4.0f * 1.65f}};
  return &row;
}

// NOT YET BUILT: weapon records arrive with the weapons; none is made before then.
#include "flight/weaponowner.h"
void WeaponSetOwner(WeaponBlock*, Entity*) {}
