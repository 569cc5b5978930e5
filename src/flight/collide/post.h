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

// The energy (J) of a velocity change (its square dv2) of an airframe of m kg past what the
// airframe absorbs whole (7.5 J/kg); 0 or less when it absorbs it.
float CrashEnergy(float m, float dv2);
// The crash damage of that energy at a body point, struck along the world normal as the
// aircraft's velocity (before the change) meets it, with the damage factor f: 1 when it tears a
// part off; nothing when the energy or f is 0 or less.
int CrashDamageOf(Aircraft* a, const float bodyPoint[3], float energy, const float normal[3], float f);
// Speed, angle of attack and sideslip from the world velocity, after a contact changed it.
void FlowFromVelocity(Aircraft* a);

// Inertias and divisors below this are taken as none: the kick or test they feed is skipped.
constexpr float kTiny = 1e-6f;

}  // namespace collide
