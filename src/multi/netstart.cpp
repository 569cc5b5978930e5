// Network start: the local-network and internet starts, the session object, the settings
// block, the profile and the command line.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/config.h"
#include "app/netprofile.h"
#include "multi/net.h"
#include "multi/netcore.h"
#include "multi/nethost.h"
#include "multi/netstart.h"
#include "platform/bytes.h"

// Brings a network session up from the player's profile and keeps the start request read from the
// command line. A start makes a fresh event queue, fills the one session object, checks the
// transport, sets up the driver table and hands over to NetBrowseStart. The 124-byte settings
// block belongs to the session: setup resets it, and the table's get and set slots copy it whole
// under the network lock. The command line has to be parsed before LobbyStart, which opens the
// lobby only for a complete request.
uint32_t NetSettings[31];

namespace {

NetSessionObject CurrentSession;
NetStartRequest CommandLine;

const uint8_t* SettingsBytes() { return reinterpret_cast<const uint8_t*>(NetSettings); }

void Lower(char* text, size_t size) {
  for (size_t i = 0; i < size && text[i]; ++i) text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
}

// A port text: 1..65535 in decimal digits only, else 0 (refused).
uint16_t ParsePort(const char* text, size_t size) {
  uint32_t value = 0;
  size_t n = strnlen(text, size);
  // Five digits hold 65535 and keep the sum at 99999 or less, so it cannot overflow: "00080" gives
  // 80, "000080" is refused.
  if (n == 0 || n > 5) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

int Start(uint32_t kind) {
  // The queue comes first: setup is given NetEventsPost as its callback, and that discards events
  // while no queue exists.
  NetEventsInit();
  NetSessionObject* session = NetSessionCreate(kind);
  char text[256];
  if (!NetTransportCheck(text, sizeof text, static_cast<int>(kind))) {
    NetShowError(text);
    return 0;
  }
  if (NetSessionSetup(session, NetEventsPost)) return NetBrowseStart();
  NetShowErrorDetail("Could not initialize the network");
  return 0;
}

}  // namespace

int NetStartLocal() { return Start(1); }
int NetStartInternet() { return Start(4); }

NetSessionObject* NetSessionCreate(uint32_t kind) {
  // One static object serves every session, so a new call overwrites what earlier returned
  // pointers see.
  NetSessionObject* s = &CurrentSession;
  std::memset(s, 0, sizeof *s);
  s->kind = kind;
  NetDefaultTarget(s->target);
  NetProfile& profile = ConfigValues.netProfile;
  std::memcpy(s->callsign, profile.callsign, sizeof s->callsign);
  if (kind != 4) return s;
  NetTarget target = NetTargetRead(s->target);
  // The extra zero byte ends the text even when the profile field is filled to its last character.
  char host[sizeof profile.hostAddress + 1] = {};
  std::memcpy(host, profile.hostAddress, sizeof profile.hostAddress);
  Lower(host, sizeof host);
  uint32_t address = 0;
  if (std::strcmp(host, "default") != 0 && NetParseIPv4(host, &address) && address != 0) {
    target.address = address;
    target.isExplicit = 1;
  }
  char port[sizeof profile.port + 1] = {};
  std::memcpy(port, profile.port, sizeof profile.port);
  Lower(port, sizeof port);
  if (std::strcmp(port, "default") != 0) {
    // Only a port number that exists is taken; anything else keeps the port as it was.
    if (uint16_t value = ParsePort(port, sizeof port)) {
      target.port = value;
      target.isExplicit = 1;
    }
  }
  NetTargetWrite(s->target, target);
  return s;
}

int NetSessionSetup(NetSessionObject* session, NetEventCallback callback) {
  NetGuard guard(NetLock());
  NetDriver = NetDriverTable{};
  std::memset(NetSettings, 0, sizeof NetSettings);
  NetSettings[0] = 100;
  int result = 0;
  uint32_t kind = session ? session->kind : 0;
  if (kind == 1 || kind == 4 || kind == 5) result = NetInit(session, &NetDriver, callback);
  // Set after NetInit and whatever its result, so these three slots work even when the start
  // failed.
  NetDriver.DriverShutdown = NetDriverShutdown;
  NetDriver.SettingsGet = NetSettingsGet;
  NetDriver.SettingsSet = NetSettingsSet;
  return result;
}

void NetDriverShutdown() {
  if (NetDriver.Shutdown) NetDriver.Shutdown();
  // Clearing the table makes a second shutdown find no Shutdown slot and do nothing.
  NetDriver = NetDriverTable{};
}

void NetSettingsGet(uint32_t* out) {
  NetGuard guard(NetLock());
  if (out) std::memcpy(out, NetSettings, sizeof NetSettings);
}

void NetSettingsSet(const uint32_t* words) {
  NetGuard guard(NetLock());
  if (!words) return;
  uint32_t old[31];
  // SetTimerPeriod is handed both blocks, so the old words are saved before they are overwritten.
  std::memcpy(old, NetSettings, sizeof old);
  std::memcpy(NetSettings, words, sizeof NetSettings);
  if (NetDriver.SetTimerPeriod) NetDriver.SetTimerPeriod(old, NetSettings);
}

// Points into the live block: 30 bytes from byte 8 up to the title at 38, so a reader must stop
// after 30.
const char* NetSettingsPassword() { return reinterpret_cast<const char*>(SettingsBytes() + 8); }
const char* NetSettingsTitle() { return reinterpret_cast<const char*>(SettingsBytes() + 38); }

void NetParseCommandLine(int argc, char** argv) {
  CommandLine = NetStartRequest{};
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!a || (a[0] != '-' && a[0] != '/')) continue;
    char c = a[1];
    if (c != 'H' && c != 'h' && c != 'J' && c != 'j') continue;
    bool host = c == 'H' || c == 'h';
    if (i + 1 >= argc || !argv[i + 1]) return;  // a switch with nothing after it
    const char* protocol = argv[i + 1];
    uint32_t kind;
    if (std::strncmp(protocol, "spx", 3) == 0 || std::strncmp(protocol, "SPX", 3) == 0)
      kind = 1;
    else if (std::strncmp(protocol, "tcp", 3) == 0 || std::strncmp(protocol, "TCP", 3) == 0)
      kind = 4;
    else
      return;
    NetStartRequest r{};
    r.host = host ? 1 : 0;
    r.kind = kind;
    if (!host) {
      const char* address = i + 2 < argc ? argv[i + 2] : nullptr;
      if (!address) return;
      if (kind == 1) {
        uint8_t network[4];
        // Twenty hex digits: 8 for the 4 network bytes, then 12 for the 6-byte node.
        if (std::strlen(address) != 20 || !NetParseHex(address, network, 8) || !NetParseHex(address + 8, r.address.node, 12))
          return;
        r.address.family = 2;
        // Copied bytewise because an IPX network number stays in wire order, unlike the IPv4
        // address below.
        std::memcpy(&r.address.address, network, 4);
      } else {
        if (!NetParseIPv4(address, &r.address.address)) return;
        r.address.family = 1;
      }
    }
    r.requested = 1;
    // Stored only once everything has parsed; each earlier return leaves the cleared request, with
    // requested at 0.
    CommandLine = r;
    return;
  }
}

int NetStartRequested() { return CommandLine.requested; }
const NetStartRequest& NetCommandLineRequest() { return CommandLine; }

int LobbyStart() {
  if (!CommandLine.requested) return 0;
  return LobbyOpen();
}
