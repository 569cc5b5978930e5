// NOT YET BUILT: the ground roll test that the renderer reads; until it lands no aircraft
// counts as rolling on the ground.
#include "flight/aircraftvisual.h"

int FlightIsOnGround(const Aircraft*) { return 0; }
