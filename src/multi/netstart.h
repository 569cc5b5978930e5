// Network start: the connect screen's two starts, the session object, the driver's settings
// block and what the command line asked for.
#pragma once

#include <cstdint>

#include "multi/netcore.h"

int NetStartLocal();     // a local-network (IPX/SPX) session, browsing; 0 on failure (error box shown)
int NetStartInternet();  // an internet (TCP/IP) session, browsing
NetSessionObject* NetSessionCreate(uint32_t kind);
int NetSessionSetup(NetSessionObject* session, NetEventCallback callback);
void NetDriverShutdown();

// The command line's request: host or join, the transport's session kind and, for a join,
// the host's address.
struct NetStartRequest {
  int requested;
  int host;
  uint32_t kind;  // 1 IPX/SPX, 4 TCP/IP
  NetAddress address;
};
const NetStartRequest& NetCommandLineRequest();

// The command line's start: its session and the lobby screen (multi/lobbyscreens.h).
int LobbyOpen();
