// NOT YET BUILT: the flight session's revives and cockpit shake; until they
// land the calls are noted.
#include "flight/flightsession.h"
#include "world/standin_calls.h"

int PlayerReviveCount = 0;
void FlightStartShake(int channel, float a, float b, float c) {
  StandinCall("FlightStartShake %d %.2f %.2f %.2f", channel, a, b, c);
}
