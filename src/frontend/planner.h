// The mission planner's services used outside the front end.
#pragma once

class Entity;

void PlannerReset();                     // clears the mission being planned
void AggregatePlaceMembers(Entity* group);  // places a group's members in formation
