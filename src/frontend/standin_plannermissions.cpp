// NOT YET BUILT: the planner's trigger menus (editor); until they land the rebuild is only noted.
#include "frontend/plannermissions.h"

#include "world/standin_calls.h"

void PlannerRebuildTriggerMenus() { StandinCall("PlannerRebuildTriggerMenus"); }
