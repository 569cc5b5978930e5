// The planner's services that the mission reader calls.
#pragma once

class Aggregate;

void PlannerRebuildTriggerMenus();
void PlannerAssignCallsign(Aggregate* flight, int squad, int flight_);
void PlannerAssignDivisionName(Aggregate* division, int nameIndex);
