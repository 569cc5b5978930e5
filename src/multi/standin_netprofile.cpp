// NOT YET BUILT: stand-in for the network profile until the multiplayer network lands.
#include <cstring>

#include "multi/netprofile.h"

void NetProfileReset(NetProfile* profile) {
  std::memset(profile, 0, sizeof *profile);
  std::strcpy(profile->hostAddress, "default");
  std::strcpy(profile->port, "default");
}
