// NOT YET BUILT: hit tracking; until the network lands the calls are noted.
#include "multi/netsynclist.h"
#include "world/standin_calls.h"

void NetSyncListCreate() { StandinCall("NetSyncListCreate"); }
void NetSyncListFree() { StandinCall("NetSyncListFree"); }
