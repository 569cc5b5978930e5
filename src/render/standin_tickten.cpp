// NOT YET BUILT: the 1/10 s frame timer; until the frame timers land every frame is a tick.
#include "render/ticks.h"

int TickTenth() { return 1; }
