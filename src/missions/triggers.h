// The mission state and the trigger manager of a session.
#pragma once

struct TriggerManager;

void MissionResetState();
TriggerManager* TriggerManagerCreate();  // becomes MissionTriggers
void TriggerManagerFree(TriggerManager* manager);
