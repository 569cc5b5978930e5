// NOT YET BUILT: the flight records, ground roll and cockpit shake that the renderer reads;
// until they land no aircraft rolls on the ground and the cockpit never shakes.
#include "flight/aircraftvisual.h"

void FlightInitAircraft(Aircraft*) {}
int FlightIsOnGround(const Aircraft*) { return 0; }
CockpitShakeChannel* FlightCockpitShake(Aircraft*) { return nullptr; }
