// NOT YET BUILT: the hit tracking of the network session; until it lands a mark is noted.
#include "multi/netsync.h"
#include "world/standin_calls.h"

void NetSyncMarkHit(uint32_t entityId, uint32_t fireMask) { StandinCall("NetSyncMarkHit %u %08x", entityId, fireMask); }
