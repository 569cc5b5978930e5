// The mission state and the trigger manager of a session.
#pragma once

struct TriggerManager;

void MissionResetState();
TriggerManager* TriggerManagerCreate();  // becomes MissionTriggers
void TriggerManagerFree(TriggerManager* manager);
// Evaluates the active triggers once per simulation step.
void TriggerUpdate(TriggerManager* manager);
// 0 no objectives, 1 running, 2 complete.
int TriggerObjectiveState(const TriggerManager* manager);
// 1 when no objective trigger is still pending.
int TriggerObjectivesMet(TriggerManager* manager);
void TriggerListFree(TriggerManager* manager);
