// The player's network profile.
#include "app/netprofile.h"

#include <cstring>

void NetProfileReset(NetProfile* profile) {
  // The clearing comes first, or it would wipe the two texts below.
  std::memset(profile, 0, sizeof *profile);
  std::strcpy(profile->hostAddress, "default");
  std::strcpy(profile->port, "default");
}
