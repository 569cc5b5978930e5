// NOT YET BUILT: the objective test of the mission runtime; until it lands no entity is an
// objective target.
#include "missions/mission.h"

int TriggerIsObjectiveTarget(TriggerManager*, Entity*) { return 0; }
