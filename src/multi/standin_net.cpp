// NOT YET BUILT: stand-in for the multiplayer network until it lands: no switch is
// recognised and no slot is filled.
#include "multi/net.h"


void NetParseCommandLine(int, char**) {}
int LobbyStart() { return 0; }
int NetStartRequested() { return 0; }
void DeadReckonInstall() {}
void NetSyncClearMarks() {}
void NetSyncSend() {}
void NetWindowMessage(WindowHandle, uint32_t, WParam, LParam) {}
