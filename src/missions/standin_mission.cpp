// NOT YET BUILT: stand-in for the missions and triggers until they land.
#include "missions/mission.h"

TriggerManager* MissionTriggers = nullptr;
int TriggerCinemaFlag = 0;

int MissionRead(const char*, int) { return 0; }
void MissionClearTables() {}
void TriggerBindAll(TriggerManager*) {}
