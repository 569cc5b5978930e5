// NOT YET BUILT: the driving model; until it lands a vehicle keeps no driving records and
// rolls along its velocity over the ground.
#include "flight/driving.h"
#include "world/classes.h"

void VehicleCreatePhysics(GroundVehicle*) {}

void VehicleStepDrive(GroundVehicle* v, float step) {
  for (int i = 0; i < 3; i++) v->position[i] += v->velocity[i] * step;
  v->position[1] = v->GroundHeight(nullptr);
}
