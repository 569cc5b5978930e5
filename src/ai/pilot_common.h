// Small helpers of the AI's own files: angle wrapping, clamping, the pilot's aircraft, the
// aircraft kinds and the lookups the combat code shares.
#pragma once

#include <cmath>

#include "ai/controllers.h"
#include "world/classes.h"

struct GunRecord;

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

// Folds an angle into -pi/2..pi/2 by reflection.
inline float FoldHalfPi(float a) {
  a = WrapPi(a);
  if (a > kPi / 2) return kPi - a;
  if (a < -kPi / 2) return -kPi - a;
  return a;
}

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The aircraft a controller flies, or null.
inline Aircraft* PilotAircraft(const AIController* c) {
  Entity* e = c ? c->owner : nullptr;
  return e && e->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(e) : nullptr;
}

// The node of an id in a contact list, or null.
inline ContactNode* FindContact(ContactNode* list, int32_t id) {
  if (id == -1) return nullptr;
  for (ContactNode* n = list; n; n = n->next)
    if (n->id == static_cast<uint32_t>(id)) return n;
  return nullptr;
}

inline float Horizontal(const float a[3], const float b[3]) {
  float dx = b[0] - a[0], dz = b[2] - a[2];
  return std::sqrt(dx * dx + dz * dz);
}

inline float Distance(const float a[3], const float b[3]) {
  float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The angle clamped into an arc from `lower` to `upper` (an arc may reach past pi, as the tail
// gun's does); `hit` is set when it had to be moved. Arcs wider than a turn do not limit.
inline float ClampArc(float a, float lower, float upper, bool* hit) {
  if (!(upper - lower < 2 * kPi) || !(upper >= lower)) return WrapPi(a);
  float from = std::fmod(a - lower, 2 * kPi);
  if (from < 0) from += 2 * kPi;
  float inArc = lower + from;
  if (inArc <= upper) return WrapPi(inArc);
  if (hit) *hit = true;
  // Outside: to the nearer end.
  float pastUpper = inArc - upper, beforeLower = 2 * kPi - from;
  return WrapPi(pastUpper <= beforeLower ? upper : lower);
}

// One slew step of a turret's gun towards the contact's lead point (level ahead without a
// contact): each axis moves by at most `limit`, then the angles are held to the gun's arcs
// (azimuth wrapped, elevation folded). True when an arc stopped it; `restAz` and `restEl` take
// the errors left. The bomber gunners and the vehicle turrets aim with it.
bool SlewGun(GunRecord* gun, const ContactNode* contact, float limit, float* restAz, float* restEl);

// Holds a gun's angles to its arcs; true when one had to be moved.
bool HoldGunToArcs(GunRecord* gun);

}  // namespace aicommon
