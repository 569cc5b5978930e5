// NOT YET BUILT: the frame timers; until they land every frame is a tick of every period.
#include "render/ticks.h"

int TickSeventh() { return 1; }
int TickTwelfth() { return 1; }
int TickQuarter() { return 1; }
