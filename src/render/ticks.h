// The shared tick flags of the frame timers: each is 1 during the one frame in which its
// period elapsed and 0 in every other frame.
#pragma once

int TickSeventh();   // every 1/7 s
int TickTwelfth();   // every 1/12 s
int TickQuarter();   // every 1/4 s
int TickTenth();    // every 1/10 s
