// The readings every cockpit's gauges share: the player aircraft's flight values as the needles
// read them, dial tables, the artificial horizon's bar and the bearing to the current waypoint.
#pragma once

#include <cmath>
#include <cstddef>

#include "flight/flightmodel.h"

class Aircraft;

namespace cockpit {

// The dial tables: x, then the needle angle in radians.
struct DialPoint {
  float x, angle;
};

// Piecewise-linear through the table by |x| (the last segment extended past its end).
template <size_t N>
float Dial(const DialPoint (&table)[N], float x) {
  float a = std::fabs(x);
  size_t i = 1;
  while (i < N - 1 && table[i].x < a) i++;
  return FlightLerp(table[i - 1].x, table[i - 1].angle, table[i].x, table[i].angle, x);
}

// A flight value as the gauges read it: a value that is not a number reads as 0.
inline float Finite(float x) { return std::isfinite(x) ? x : 0.0f; }

struct Gauges {
  float ias, altitude, rpm, verticalSpeed, roll, pitch, heading, lateral, normal;
};
Gauges Read(const Aircraft* a);

// The horizon's pitch: the bar moves by the pitch, at most 0.02461 either way.
void HorizonPitch(const Gauges& g);

// The bearing to the aircraft's current waypoint; false when it has none (its flight or
// waypoint index outside the table, or an empty slot).
bool WaypointBearing(const Aircraft* a, float* bearing);

}  // namespace cockpit
