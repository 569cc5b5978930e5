// NOT YET BUILT: the flight state's rate kicks and the vehicles' recoil; until they land these
// keep to the plainest behaviour that the world core's callers rely on.
#include "flight/damage.h"
#include "world/classes.h"

void FlightStateAddRates(FlightState*, float, float, float) {}
void VehicleDynamicsRecoil(VehicleDynamics*, float) {}
