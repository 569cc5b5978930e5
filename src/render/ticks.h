// The shared frame timers: seventeen accumulators of the scaled frame step, fourteen tick
// flags (1 during the one frame in which their period elapsed) and three blink flags (flip
// every 2 seconds). They advance once per drawn flight frame, before anything reads them.
#pragma once

struct TickTimersRecord {
  float accumulators[17];  // 0..13 the tick flags', 14..16 the blink flags'
  int ticks[14];           // ticks[i] for flag i + 1
  int blinks[3];
};
extern TickTimersRecord TickTimers;

// Periods of tick flags 1..14 in seconds.
extern const float kTickPeriods[14];

void TickTimersAdvance();
// Back to the start values (accumulators 0, blink accumulators 0, 0.75 and 1.2).
void TickTimersReset();

int TickTwelfth();   // flag 1: every 1/12 s
int TickTenth();     // flag 2: every 1/10 s
int TickSeventh();   // flag 4: every 1/7 s
int TickQuarter();   // flag 5: every 1/4 s
