// NOT YET BUILT: the mission state and triggers; until they land the calls are noted.
#include "missions/mission.h"
#include "missions/triggers.h"
#include "world/standin_calls.h"

void MissionResetState() { StandinCall("MissionResetState"); }
TriggerManager* TriggerManagerCreate() {
  StandinCall("TriggerManagerCreate");
  return nullptr;
}
void TriggerManagerFree(TriggerManager*) { StandinCall("TriggerManagerFree"); }
