// How the collision tests hand over a hit: a damage event to the local queues and the other
// players, applied when the frame's events are dispatched.
#pragma once

#include <cmath>
#include <cstdint>

#include "world/classes.h"
#include "world/events.h"

namespace collide {

// Kicks: roll, yaw and pitch rate (the dispatcher applies them for kinds 3 and 8 only).
inline void PostDamage(uint32_t attacker, uint32_t target, int location, int kind, float amount, float roll = 0,
                       float yaw = 0, float pitch = 0) {
  DamageEvent d;
  d.attacker = attacker;
  d.target = target;
  d.location = location;
  d.kind = kind;
  d.amount = amount;
  d.kick[0] = roll, d.kick[1] = yaw, d.kick[2] = pitch;
  EventPostDamage(d, kEventAll);
}

// A single-engine aircraft whose nose touches strikes its propeller: 100 on engine 1's.
inline void PropellerStrike(const Aircraft* a) {
  if (a->engineCount == 1) PostDamage(kNoEntity, a->id, 10, 4, 100.0f);
}

// Position, velocity, angles and speed are numbers: a corrupt state is not tested.
inline bool MotionFinite(const Entity* e) {
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(e->position[i]) || !std::isfinite(e->velocity[i]) || !std::isfinite(e->attitude[i])) return false;
  return std::isfinite(e->airspeed);
}

// Inertias and divisors below this are taken as none: the kick or test they feed is skipped.
constexpr float kTiny = 1e-6f;

}  // namespace collide
