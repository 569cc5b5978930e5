// NOT YET BUILT: the cinema records of the trigger actions; until they land no cinema allows a
// key to end it.
#include "missions/mission.h"

int TriggerCinemaExitAllowed() { return 0; }
float TriggerCinemaStartTime() { return 0; }
void TriggerCinemaEnd() { TriggerCinemaFlag = 0; }
void TriggerCinemaSkipEnd() {}
