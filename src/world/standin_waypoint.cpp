// NOT YET BUILT: flight waypoints and the flight waypoint table; until they land the default
// waypoint is only noted.
#include "world/session.h"
#include "world/standin_calls.h"

void WaypointMakeDefault() { StandinCall("WaypointMakeDefault"); }
