// The three cockpit shake channels of an aircraft.
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "world/classes.h"

// Runs three independent timed shakes: a start fills a free channel and is ignored on a busy one,
// and each update counts the time down and frees the channel.
void FlightStartShake(Aircraft* a, float duration, float amplitude, float frequency, int channel) {
  CockpitShake* s = a ? a->shake : nullptr;
  if (!s || channel < 0 || channel > 2 || s->active[channel]) return;
  s->active[channel] = 1;
  s->timeLeft[channel] = duration;
  s->amplitude[channel] = amplitude;
  s->frequency[channel] = frequency;
}

void FlightUpdateShake(Aircraft* a, float step) {
  CockpitShake* s = a ? a->shake : nullptr;
  if (!s) return;
  for (int i = 0; i < 3; i++) {
    if (!s->active[i]) continue;
    s->timeLeft[i] -= step;
    // Exactly 0 left still counts as active.
    if (s->timeLeft[i] < 0) s->active[i] = 0;
  }
}
