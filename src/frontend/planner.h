// The mission planner's services used outside the front end.
#pragma once

class Entity;

void PlannerReset();                     // clears the mission being planned
class Aggregate;
// Places a flight's planes in formation around the flight (on the ground when the flight is
// less than a metre above it); nothing for a group without members.
void AggregatePlaceMembers(Entity* group);
void AggregatePlaceOnGround(Entity* group);
// Where AggregatePlaceMembers puts member k of a flight, worked out without moving anything:
// its position, angles (radians), velocity and airspeed. 0 when the flight has no leader or no
// aircraft at k.
struct AggregateMemberPlace {
  float position[3];
  float attitude[3];
  float velocity[3];
  float airspeed;
};
int AggregateMemberPlacement(Entity* group, int k, AggregateMemberPlace* out);
// The name the planner shows for a group (up to 63 characters) into out; other groups leave
// out as it was. Always 1.
int AggregateDisplayName(char* out, const Aggregate* group);

// Makes the player's aircraft from a group (slot -1: the group's own choice); 1 when the group
// yielded one.
int PlannerMakePlayer(Entity* group, int slot);
