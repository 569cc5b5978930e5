// NOT YET BUILT: the mission state and triggers; until they land the calls are noted.
#include "missions/mission.h"
#include "missions/triggers.h"
#include "sky/vfx.h"
#include "world/standin_calls.h"

void MissionResetState() {
  StandinCall("MissionResetState");
  CraterForgetAll();  // each mission starts with no craters
}
TriggerManager* TriggerManagerCreate() {
  StandinCall("TriggerManagerCreate");
  return nullptr;
}
void TriggerManagerFree(TriggerManager*) { StandinCall("TriggerManagerFree"); }
void TriggerUpdate(TriggerManager*) { StandinCall("TriggerUpdate"); }
int TriggerObjectiveState(const TriggerManager*) { return 0; }
int TriggerObjectivesMet(TriggerManager*) {
  StandinCall("TriggerObjectivesMet");
  return 1;
}
void TriggerListFree(TriggerManager*) { StandinCall("TriggerListFree"); }
