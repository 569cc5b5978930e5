// NOT YET BUILT: the direction arrow and the cockpit model's node offsets.
#include "sky/cockpit.h"
#include "sky/vfx.h"

void CockpitDrawTargetArrow() {}
int CockpitFindNodeOffset(uint32_t, float[3]) { return 0; }
