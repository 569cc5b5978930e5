// NOT YET BUILT: stand-in for the mission session and the entity registry until the world
// model lands: the registry holds no groups.
#include "world/session.h"

void SessionReset() {}
