// NOT YET BUILT: the flight session's collision tables and revives; until they
// land the calls are noted.
#include "flight/flightsession.h"
#include "world/standin_calls.h"

int PlayerReviveCount = 0;
void CollisionInitTables() { StandinCall("CollisionInitTables"); }
