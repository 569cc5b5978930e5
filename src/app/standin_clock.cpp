// NOT YET BUILT: stand-in for the frame clock until it lands.
#include "app/clock.h"

SimClockRecord SimClock;

void TimerInit() {}
