// The multiplayer network's services used by the start-up and the main loop.
#pragma once

#include "platform/window.h"

// The network operation table (NetDriver): world/netdriver.h.
#include "world/netdriver.h"

void NetParseCommandLine(int argc, char** argv);  // host and join switches
int LobbyStart();                                 // the lobby when the command line asked for it; else 0
int NetStartRequested();                          // the command line asked for a network start
void DeadReckonInstall();
void NetSyncClearMarks();
void NetSyncSend();
// Socket notices (message 1025) and the network timer (id 1), on the window thread.
void NetWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
