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
// The cinema that runs: may a key end it, when it started (simulation seconds), its end.
int TriggerCinemaExitAllowed();
float TriggerCinemaStartTime();
void TriggerCinemaEnd();
void TriggerCinemaSkipEnd();  // the cinema's own end action is then skipped once
