// NOT YET BUILT: the lobby screen. Until it lands the command line's request is noted and no
// screen opens.
#include <cstdio>

#include "multi/netstart.h"

int LobbyOpen() {
  std::fprintf(stderr, "network start requested: the lobby screen is not built yet\n");
  return 0;
}
