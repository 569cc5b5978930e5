// Missions and triggers: the services used by the main loop.
#pragma once

struct TriggerManager;

int MissionRead(const char* fileName, int mode);  // 1 when read, 0 when unreadable
void MissionClearTables();
void TriggerBindAll(TriggerManager* manager);
extern TriggerManager* MissionTriggers;  // the mission's trigger manager (null without one)
extern int TriggerCinemaFlag;            // set while a cinema runs
class Entity;
// Writes the world as a mission file (".mis" appended when the name has no such extension).
void MissionSave(const char* name);
// Stores the entity's side as the side of the mission result.
void MissionResultSetSide(Entity* entity);
// The cinema that runs: may a key end it, when it started (simulation seconds), its end.
int TriggerCinemaExitAllowed();
float TriggerCinemaStartTime();
void TriggerCinemaEnd();
void TriggerCinemaSkipEnd();  // the cinema's own end action is then skipped once
