// The aircraft damage values that the flight model reads, by name.
#pragma once

#include "world/classes.h"

namespace flightdamage {
// Gives read-only access to the values in a->damage, one function per airframe part. Each returns
// the stored number unchanged and dereferences the aircraft without a null check. The wreck step,
// for one, takes a wing value above 95 as a lost wing.
inline float LeftWing(const Aircraft* a) { return a->damage.leftWing; }
inline float RightWing(const Aircraft* a) { return a->damage.rightWing; }
inline float Fuselage(const Aircraft* a) { return a->damage.fuselage; }
inline float Fin(const Aircraft* a) { return a->damage.fin; }
inline float LeftStabiliser(const Aircraft* a) { return a->damage.leftStabiliser; }
inline float RightStabiliser(const Aircraft* a) { return a->damage.rightStabiliser; }
inline float Rudder(const Aircraft* a) { return a->damage.rudder; }
inline float LeftAileron(const Aircraft* a) { return a->damage.leftAileron; }
inline float RightAileron(const Aircraft* a) { return a->damage.rightAileron; }
}  // namespace flightdamage
