// The mission planner's services used outside the front end.
#pragma once

class Entity;

void PlannerReset();                     // clears the mission being planned
class Aggregate;
// Places a flight's planes in formation around the flight (on the ground when the flight is
// less than a metre above it); nothing for a group without members.
void AggregatePlaceMembers(Entity* group);
void AggregatePlaceOnGround(Entity* group);
// The name the planner shows for a group (up to 63 characters) into out; other groups leave
// out as it was. Always 1.
int AggregateDisplayName(char* out, const Aggregate* group);

// Makes the player's aircraft from a group (slot -1: the group's own choice); 1 when the group
// yielded one.
int PlannerMakePlayer(Entity* group, int slot);
