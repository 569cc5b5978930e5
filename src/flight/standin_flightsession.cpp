// NOT YET BUILT: the flight session's revives; until they land the count is kept here.
#include "flight/flightsession.h"

int PlayerReviveCount = 0;
