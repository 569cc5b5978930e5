// The aircraft damage fields that the flight model reads, by name. The damage module owns the
// fields; this is the one place where the flight model says where each one is kept.
#pragma once

#include "world/classes.h"

namespace flightdamage {
inline float LeftWing(const Aircraft* a) { return a->partDamage[0]; }
inline float RightWing(const Aircraft* a) { return a->partDamage[1]; }
inline float Fuselage(const Aircraft* a) { return a->partDamage[2]; }
inline float Fin(const Aircraft* a) { return a->partDamage[4]; }
inline float LeftStabiliser(const Aircraft* a) { return a->partDamage[5]; }
inline float RightStabiliser(const Aircraft* a) { return a->partDamage[6]; }
inline float Rudder(const Aircraft* a) { return a->moreDamage[4]; }
inline float LeftAileron(const Aircraft* a) { return a->moreDamage[5]; }
inline float RightAileron(const Aircraft* a) { return a->moreDamage[6]; }
}  // namespace flightdamage
