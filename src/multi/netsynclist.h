// The firing state list of a mission's networked entities.
#pragma once

void NetSyncListCreate();
void NetSyncListFree();
