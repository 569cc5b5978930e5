// NOT YET BUILT: the trigger runtime (binding, the per-frame update, the check tests, the
// action functions, the objectives and the mission result); until it lands the calls are
// noted, checks never hold and actions do nothing.
#include "missions/mission.h"
#include "missions/triggers.h"
#include "world/standin_calls.h"

int TriggerCinemaFlag = 0;

namespace {
int NeverHolds(TriggerBlock*, int32_t, int32_t, TriggerCheck*) { return 0; }
void DoesNothing(TriggerBlock*, int32_t, int32_t, TriggerAction*) {}
}  // namespace

TriggerCheckTest TriggerCheckTestFor(int) { return NeverHolds; }
TriggerActionFunction TriggerActionFunctionFor(int) { return DoesNothing; }

void TriggerBindAll(TriggerManager*) { StandinCall("TriggerBindAll"); }
void TriggerUpdate(TriggerManager*) { StandinCall("TriggerUpdate"); }
int TriggerObjectiveState(const TriggerManager* m) { return m ? m->objectiveState : 0; }
int TriggerObjectivesMet(TriggerManager*) {
  StandinCall("TriggerObjectivesMet");
  return 1;
}
void MissionResultSetSide(Entity*) { StandinCall("MissionResultSetSide"); }
