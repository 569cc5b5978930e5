// NOT YET BUILT: the lobby screen. Until it lands, the command line's request starts the
// session straight away: the host advertises its game and takes players, a joining player
// connects to the host given; what happens is written to the log.
#include <cstdio>

#include "multi/nethost.h"
#include "multi/netstart.h"

int LobbyOpen() {
  const NetStartRequest& r = NetCommandLineRequest();
  std::fprintf(stderr, "network start: %s over %s (the lobby screen is not built yet)\n", r.host ? "hosting" : "joining",
               r.kind == 1 ? "IPX/SPX" : "TCP/IP");
  if (!(r.kind == 1 ? NetStartLocal() : NetStartInternet())) return 0;
  NetGuard guard(NetLock());
  SockHandle s = r.host ? HostAdvertiseStart(Net.session, "KQ7") : ClientConnect(Net.session, &r.address, "", 20);
  char where[160];
  NetLocalAddressText(where, sizeof where);
  if (s == kSockInvalid)
    std::fprintf(stderr, "network start failed: %s\n", NetLastErrorText());
  else
    std::fprintf(stderr, "network %s at %s\n", r.host ? "game advertised" : "join under way", where);
  return 0;
}
