// NOT YET BUILT: stand-in for the missions and triggers until they land.
#include "missions/mission.h"
#include "world/standin_calls.h"
#include "world/waypoints.h"

TriggerManager* MissionTriggers = nullptr;
int TriggerCinemaFlag = 0;

int MissionRead(const char*, int) { return 0; }
// Until the mission module lands only the waypoint and route tables are cleared.
void MissionClearTables() { WaypointTablesClear(); }
void TriggerBindAll(TriggerManager*) {}
void MissionSave(const char* name) { StandinCall("MissionSave %s", name); }
void MissionResultSetSide(Entity*) { StandinCall("MissionResultSetSide"); }
