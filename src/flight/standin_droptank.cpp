// NOT YET BUILT: the fuel tanks of the flight model; until they land a released drop tank is noted.
#include "flight/flightrecords.h"
#include "world/classes.h"
#include "world/standin_calls.h"

void FlightDropTankReleased(Aircraft* a, int slot) { StandinCall("FlightDropTankReleased %u %d", a->id, slot); }
