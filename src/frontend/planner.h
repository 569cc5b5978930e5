// The mission planner's services used outside the front end.
#pragma once

class Entity;

void PlannerReset();                     // clears the mission being planned
void AggregatePlaceMembers(Entity* group);  // places a group's members in formation

// The planner's group icon table: the groups of the loaded mission, in the order the planner
// lists them, each with its map icon (none until the planner draws it).
struct PlannerGroupIcon {
  Entity* object;
  void* icon;
};
constexpr int kPlannerGroupIconsMax = 128;
extern PlannerGroupIcon PlannerGroupIcons[kPlannerGroupIconsMax];
extern int PlannerGroupIconCount;
// Makes the player's aircraft from a group (slot -1: the group's own choice); 1 when the group
// yielded one.
int PlannerMakePlayer(Entity* group, int slot);
