// NOT YET BUILT: the mid-air collisions' velocity scaling, the flight state's rate kicks and the
// vehicles' recoil; until they land these keep to the plainest behaviour that the world
// core's callers rely on.
#include "flight/damage.h"
#include "world/classes.h"

void CollisionScaleVelocity(Entity* e, float factor) {
  for (float& v : e->velocity) v *= factor;
  e->airspeed *= factor;
}
void FlightStateAddRates(FlightState*, float, float, float) {}
void VehicleDynamicsRecoil(VehicleDynamics*, float) {}
