// The mission planner's services used outside the front end.
#pragma once

class Entity;

void PlannerReset();                     // clears the mission being planned
void AggregatePlaceMembers(Entity* group);  // places a group's members in formation

// Makes the player's aircraft from a group (slot -1: the group's own choice); 1 when the group
// yielded one.
int PlannerMakePlayer(Entity* group, int slot);
