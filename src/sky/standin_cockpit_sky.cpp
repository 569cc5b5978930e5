// NOT YET BUILT: the cockpit model's node offsets.
#include "sky/vfx.h"

int CockpitFindNodeOffset(uint32_t, float[3]) { return 0; }
