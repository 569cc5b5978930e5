// The first-order lag that engine speeds, boost heat, control deflections, throttle, flaps and
// slats follow toward their targets, at a rate k per second.
#pragma once

inline float FlightLag(float x, float target, float k, float step) {
  return x + (target - x) * k * step * (1 - 0.333f * k * step);
}
