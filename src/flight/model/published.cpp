// The values that the airborne step publishes for the viewed aircraft.
#include "flight/published.h"

#include <cmath>

#include "app/clock.h"
#include "flight/flightrecords.h"
#include "views/view.h"
#include "world/classes.h"

// Collects flight figures of the viewed aircraft for other code to read. The airborne step's
// latest thrust, engine speed and climb rate are overwritten in place, while the history is a ring
// of timed samples. Calls for another aircraft are ignored, so callers need not check the view.
FlightPublishedRecord FlightPublishedValues;
FlightHistoryRecord FlightHistory = {};

namespace {
// The sub-step count inside the current frame, for the time stamps.
float HistoryFrameTime = -1;
int HistorySubStep = 0;
}  // namespace

void FlightPublishStep(const Aircraft* a, float, float thrust) {
  if (!a || a != ViewedEntity) return;
  FlightPublishedValues.thrust = thrust;
  FlightPublishedValues.rpm = a->engineCount > 0 ? a->engines[0].rpm : 0;
  FlightPublishedValues.verticalSpeed = a->velocity[1];
}

void FlightHistoryAdd(const Aircraft* a, float step) {
  if (!a || a != ViewedEntity || !a->flightState) return;
  // A new simulation time restarts the sub-step count, so the stamps inside a frame run simTime,
  // simTime + step, simTime + 2 * step.
  if (SimClock.simTime != HistoryFrameTime) HistoryFrameTime = SimClock.simTime, HistorySubStep = 0;
  const FlightState* st = a->flightState;
  float* s = FlightHistory.samples[FlightHistory.next];
  s[0] = st->indicatedAirspeed * 2.236f;
  s[1] = st->p * 57.3f;
  s[2] = st->r * 57.3f;
  s[3] = st->beta;
  s[4] = st->alpha;
  s[5] = SimClock.simTime + static_cast<float>(HistorySubStep++) * step;
  s[6] = s[7] = s[8] = 0;
  // Once wrapped is set, next marks the oldest sample as well as the slot to be overwritten.
  if (++FlightHistory.next >= kFlightHistorySamples) {
    FlightHistory.next = 0;
    FlightHistory.wrapped = 1;
  }
}

void FlightHistoryClear() {
  FlightHistory = {};
  HistoryFrameTime = -1;
  HistorySubStep = 0;
}
