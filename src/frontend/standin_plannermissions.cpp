// NOT YET BUILT: the planner's trigger menus and call-sign books; until the planner lands the
// calls are only noted.
#include "frontend/plannermissions.h"
#include "world/standin_calls.h"

void PlannerRebuildTriggerMenus() { StandinCall("PlannerRebuildTriggerMenus"); }
void PlannerAssignCallsign(Aggregate*, int squad, int flight) { StandinCall("PlannerAssignCallsign %d %d", squad, flight); }
void PlannerAssignDivisionName(Aggregate*, int nameIndex) { StandinCall("PlannerAssignDivisionName %d", nameIndex); }
