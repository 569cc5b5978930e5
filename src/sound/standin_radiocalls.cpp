// NOT YET BUILT: the radio's bomber test; until the radio lands no aircraft is a bomber. The
// calls are noted for the tests of the callers.
#include "sound/radiocalls.h"
#include "world/entity.h"
#include "world/standin_calls.h"

int RadioIsBomberType(Entity* e) {
  StandinCall("RadioIsBomberType %u", e ? e->id : 0u);
  return 0;
}
