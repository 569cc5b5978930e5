// NOT YET BUILT: stand-in for the mission planner until the front end lands.
#include "frontend/planner.h"

void PlannerReset() {}
void AggregatePlaceMembers(Entity*) {}
