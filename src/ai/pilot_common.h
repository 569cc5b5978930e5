// Small helpers of the AI's own files: angle wrapping, clamping and the pilot's aircraft.
#pragma once

#include <cmath>

#include "ai/controllers.h"
#include "world/classes.h"

namespace aicommon {

constexpr float kPi = 3.14159265f;

// Into -pi..pi; a value that is not a number gives 0.
inline float WrapPi(float a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 2 * kPi);
  if (a > kPi) a -= 2 * kPi;
  if (a < -kPi) a += 2 * kPi;
  return a;
}

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The aircraft a controller flies, or null.
inline Aircraft* PilotAircraft(const AIController* c) {
  Entity* e = c ? c->owner : nullptr;
  return e && e->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(e) : nullptr;
}

}  // namespace aicommon
