// Missions and triggers: the services used by the main loop.
#pragma once

#include "missions/missionfile.h"

struct TriggerManager;

void TriggerBindAll(TriggerManager* manager);
extern TriggerManager* MissionTriggers;  // the mission's trigger manager (null without one)
extern int TriggerCinemaFlag;            // set while a cinema runs
class Entity;
// Stores the entity's side as the side of the mission result.
void MissionResultSetSide(Entity* entity);
