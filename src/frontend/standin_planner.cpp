// NOT YET BUILT: stand-in for the mission planner until the front end lands.
#include "frontend/planner.h"

void PlannerReset() {}
void AggregatePlaceMembers(Entity*) {}

// NOT YET BUILT: the planner's group icon table and its player maker. The stand-in maker
// yields a player only when the mission reader already chose one.
#include "world/registry.h"

PlannerGroupIcon PlannerGroupIcons[kPlannerGroupIconsMax];
int PlannerGroupIconCount = 0;
int PlannerMakePlayer(Entity*, int) { return PlayerAircraft != nullptr; }
