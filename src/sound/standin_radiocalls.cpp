// NOT YET BUILT: the radio's speaker choice; until the radio lands no aircraft is a bomber
// and none flies in the player's flight. The calls are noted for the tests of the callers.
#include "sound/radiocalls.h"
#include "world/entity.h"
#include "world/standin_calls.h"

int RadioIsBomberType(Entity* e) {
  StandinCall("RadioIsBomberType %u", e ? e->id : 0u);
  return 0;
}
int RadioFlightPosition(Entity*) { return -1; }
