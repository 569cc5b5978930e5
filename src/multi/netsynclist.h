// The hit-tracking list of a session's networked entities.
#pragma once

void NetSyncListCreate();
void NetSyncListFree();
