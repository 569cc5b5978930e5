// NOT YET BUILT: dead reckoning and the firing state list of the network session.
#include "multi/net.h"

void DeadReckonInstall() {}
void NetSyncClearMarks() {}
void NetSyncSend() {}
