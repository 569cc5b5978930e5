// NOT YET BUILT: the lobby screen. Until it lands, the command line's request starts the
// session straight away: the host advertises its game and takes players, a joining player
// connects to the host given; what happens is written to the log.
#include <cstdio>
#include <cstring>

#include "multi/nethost.h"
#include "multi/netstart.h"

namespace {

// Until the lobby drains them, each event is also written to the log.
int LogEvent(int kind, int subKind, const void* body, size_t length) {
  char callsign[33] = {};
  if (body && length >= kNetInfoSize && kind != 5 && kind != 8 && kind != 17 && kind != 18)
    std::memcpy(callsign, static_cast<const uint8_t*>(body) + kNetInfoCallsign, 32);
  // Error texts (8) are written with their text: a start that fails says why.
  if (kind == 8 && body && length)
    std::fprintf(stderr, "network event %d.%d %.*s\n", kind, subKind, static_cast<int>(strnlen(static_cast<const char*>(body), length)),
                 static_cast<const char*>(body));
  else
    std::fprintf(stderr, "network event %d.%d %s\n", kind, subKind, callsign);
  return NetEventsPost(kind, subKind, body, length);
}

}  // namespace

int LobbyOpen() {
  const NetStartRequest& r = NetCommandLineRequest();
  std::fprintf(stderr, "network start: %s over %s (the lobby screen is not built yet)\n", r.host ? "hosting" : "joining",
               r.kind == 1 ? "IPX/SPX" : "TCP/IP");
  NetGuard guard(NetLock());
  if (!(r.kind == 1 ? NetStartLocal() : NetStartInternet())) {
    // Mended: a start that failed (the game's port held by another program, say) said nothing.
    std::fprintf(stderr, "network start failed: %s\n", NetLastErrorText()[0] ? NetLastErrorText() : "the network could not be started");
    return 0;
  }
  Net.callback = LogEvent;
  // The lobby asks for a call sign; until then one is made from the local address.
  if (!Net.session->callsign[0] && Net.transport && Net.transport->localCount) {
    const NetAddress& a = Net.transport->local[0];
    std::snprintf(Net.session->callsign, sizeof Net.session->callsign, "Player%u",
                  a.family == 1 ? a.address & 0xFF : a.node[3]);
  }
  SockHandle s = r.host ? HostAdvertiseStart(Net.session, "KQ7") : ClientConnect(Net.session, &r.address, "", 20);
  char where[160];
  NetLocalAddressText(where, sizeof where);
  if (s == kSockInvalid)
    std::fprintf(stderr, "network start failed: %s\n", NetLastErrorText());
  else
    std::fprintf(stderr, "network %s at %s\n", r.host ? "game advertised" : "join under way", where);
  return 0;
}

// NOT YET BUILT: the lobby's word that start message 200 sets (a quick mission was chosen).
int LobbyMissionTransferred = 0;
