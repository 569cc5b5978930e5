// NOT YET BUILT: the flak burst effect; until the effects land the burst is only noted.
#include "sky/flakburst.h"
#include "world/standin_calls.h"

void VfxFlakBurst(float x, float y, float z) { StandinCall("VfxFlakBurst %.1f %.1f %.1f", x, y, z); }
