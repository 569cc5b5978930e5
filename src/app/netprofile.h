// The player's network profile, kept inside the configuration values (never written to the
// configuration file).
#pragma once

struct NetProfile {
  char callsign[30];
  char title[80];
  char password[30];
  char hostAddress[16];  // "default" = none
  char port[20];         // "default" = none
  int allowJoin;
  int passwordRequired;
  int ipxDirectQuery;
  char ipxDirectAddress[21];
  int tcpDirectQuery;
  char tcpDirectAddress[16];
};

// Clears the profile and sets its host address and port texts to "default".
void NetProfileReset(NetProfile* profile);
