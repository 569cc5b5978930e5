// The planner's services that the mission reader calls.
#pragma once

class Aggregate;

void PlannerRebuildTriggerMenus();
// The booked call-sign slot of the flight's side (0..39; the next free one when the asked one is
// taken or -1 is given), or -1 when all 40 are taken.
int PlannerAssignCallsign(Aggregate* flight, int squad, int flight_);
// The booked division name index of the division's side (the next free one when taken or -1 is
// given), or -1 when every name is taken.
int PlannerAssignDivisionName(Aggregate* division, int nameIndex);
