// The shared frame timers.
#include "render/ticks.h"

#include "app/clock.h"

// Turns the scaled simulation step into one-frame pulses and slow toggles: each advance clears the
// pulses, adds the step to all accumulators, then fires those that reached their period.
const float kTickPeriods[14] = {1.0f / 12, 1.0f / 10, 1.0f / 8, 1.0f / 7, 1.0f / 4, 1.0f / 2, 1, 2, 4, 8, 10, 12, 60, 120};

TickTimersRecord TickTimers = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75f, 1.2f}, {}, {}};

void TickTimersReset() { TickTimers = TickTimersRecord{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75f, 1.2f}, {}, {}}; }

void TickTimersAdvance() {
  TickTimersRecord& t = TickTimers;
  for (int& f : t.ticks) f = 0;
  for (float& a : t.accumulators) a += SimClock.scaledStep;
  // Restarting at 0 drops the remainder, so a 0.3 s step fires the 1/12 s flag once, not three
  // times.
  for (int i = 0; i < 14; i++)
    if (t.accumulators[i] >= kTickPeriods[i]) t.accumulators[i] = 0, t.ticks[i] = 1;
  for (int i = 0; i < 3; i++)
    if (t.accumulators[14 + i] >= 2.0f) t.accumulators[14 + i] = 0, t.blinks[i] = !t.blinks[i];
}

int TickTwelfth() { return TickTimers.ticks[0]; }
int TickTenth() { return TickTimers.ticks[1]; }
int TickSeventh() { return TickTimers.ticks[3]; }
int TickQuarter() { return TickTimers.ticks[4]; }
