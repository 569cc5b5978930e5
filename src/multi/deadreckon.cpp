// Dead reckoning of networked entities. Every aircraft and ground vehicle of a networked
// mission is simulated by one machine, its owner; the others show a replica that moves by
// extrapolation between state messages. The owner runs the same extrapolation as the replicas
// and sends a fresh state when the true motion has drifted too far from it; a replica blends
// the jump of each new state out over half a second.
#include <cmath>
#include <cstring>

#include "app/clock.h"
#include "app/maths.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "multi/net.h"
#include "multi/netsync.h"
#include "platform/bytes.h"
#include "world/classes.h"
#include "world/entity.h"
#include "world/events.h"
#include "world/registry.h"

namespace {

constexpr float kConvergeTime = 0.5f;
constexpr float kNewerBy = 1e-5f;
constexpr float kPositionDrift2 = 5.0f;
constexpr float kAngleDrift = 0.005f;
constexpr float kConvergeOver = 0.0001f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;
constexpr float kFarthest = 1e7f;
constexpr float kFastest = 1e5f;

using StepFn = int (*)(Entity*, DeadReckonState*);
StepFn LocalHook = nullptr;
StepFn RemoteHook = nullptr;

uint32_t LocalOwnerByte() { return EntityIdBase >> 24; }

bool IsAircraft(const Entity* e) { return e->ClassWord() == kClassAircraft; }

// The flight model's body rates as yaw, pitch and roll rates (the entity's order).
void FlightRates(Aircraft* a, float out[3]) {
  if (a->flightState) {
    out[0] = a->flightState->r;
    out[1] = a->flightState->q;
    out[2] = a->flightState->p;
  } else {
    std::memcpy(out, a->rates, sizeof a->rates);
  }
}

void BlockFromFlight(DeadReckonAttitude* block, const FlightAttitude* f) {
  std::memcpy(block->increments, f->lastIncrement, sizeof block->increments);
  std::memcpy(block->next, f->quat, sizeof block->next);
  std::memcpy(block->quat, f->base, sizeof block->quat);
}

bool AllFinite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Step 1 or 2 of both steps: moves `position` on by the extrapolation velocity, blending out
// the error while converging; returns whether the record was converging.
bool Advance(DeadReckonState* s, Entity* e, float position[3], float dt) {
  if (s->convergeLeft <= kConvergeOver) {
    for (int i = 0; i < 3; ++i) position[i] += s->velocity[i] * dt;
    return false;
  }
  float f = std::fmin(s->convergeLeft, dt) / kConvergeTime;
  for (int i = 0; i < 3; ++i) position[i] = position[i] + s->velocity[i] * dt - s->error[i] * f;
  if (IsAircraft(e))
    DeadReckonIntegrateAttitude(&s->attitude[1], s->rates[2] * dt, s->rates[1] * dt, s->rates[0] * dt, s->angles);
  return true;
}

void PostState(Entity* e, const DeadReckonState* s, float now) {
  uint8_t m[kDeadReckonMessageSize];
  PutLeU32(m, e->id);
  for (int i = 0; i < 3; ++i) {
    PutLeF32(m + 4 + 4 * i, e->position[i]);
    PutLeF32(m + 16 + 4 * i, e->velocity[i]);
    PutLeF32(m + 72 + 4 * i, s->angles[i]);
    PutLeF32(m + 84 + 4 * i, s->rates[i]);
  }
  const float* block = &s->attitude[1].increments[0];
  for (int i = 0; i < 11; ++i) PutLeF32(m + 28 + 4 * i, IsAircraft(e) ? block[i] : 0.0f);
  PutLeF32(m + 96, now);
  EventPost(kDeadReckonMessageSize, kEventMotionState, m, kEventPeers);
}

}  // namespace

bool NetMotionPlausible(const float position[3], const float velocity[3]) {
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(position[i]) <= kFarthest) || !(std::fabs(velocity[i]) < kFastest)) return false;
  return true;
}

void DeadReckonInstall() {
  LocalHook = DeadReckonLocalStep;
  RemoteHook = DeadReckonRemoteStep;
}

void DeadReckonSetAttitude(DeadReckonState* s) {
  float h0 = s->angles[0] * 0.5f, h1 = s->angles[1] * 0.5f, h2 = s->angles[2] * 0.5f;
  float c0 = std::cos(h0), s0 = std::sin(h0), c1 = std::cos(h1), s1 = std::sin(h1), c2 = std::cos(h2),
        s2 = std::sin(h2);
  float q[4] = {c1 * c0 * c2 + s1 * s0 * s2, s2 * c0 * c1 - s0 * c2 * s1, s1 * c0 * c2 + s0 * s2 * c1,
                s0 * c2 * c1 - s2 * c0 * s1};
  for (DeadReckonAttitude& b : s->attitude) {
    std::memcpy(b.next, q, sizeof q);
    std::memcpy(b.quat, q, sizeof q);
    std::memset(b.increments, 0, sizeof b.increments);
  }
}

void DeadReckonIntegrateAttitude(DeadReckonAttitude* block, float a, float b, float c, float angles[3]) {
  int n = static_cast<int>(5.0f * (std::fabs(a) + std::fabs(b) + std::fabs(c)));
  if (std::fabs(angles[1]) > 1.48353f) n += 10;
  if (n <= 1) {
    n = 1;
  } else {
    a /= n;
    b /= n;
    c /= n;
  }
  for (int k = 0; k < n; ++k) {
    const float* Q = block->quat;
    const float* p = block->increments;
    float s = a * a + b * b + c * c;
    float w = 1.0f - s / 8.0f;
    float x = (a * s + 2 * (b * p[2] - c * p[1])) / 48.0f - a / 2;
    float y = (b * s + 2 * (c * p[0] - a * p[2])) / 48.0f - b / 2;
    float z = (c * s + 2 * (a * p[1] - b * p[0])) / 48.0f - c / 2;
    float N[4] = {Q[0] * w + Q[1] * x + Q[2] * y + Q[3] * z, Q[1] * w - Q[0] * x + Q[3] * y - Q[2] * z,
                  Q[2] * w - Q[0] * y + Q[1] * z - Q[3] * x, Q[3] * w - Q[0] * z - Q[1] * y + Q[2] * x};
    angles[2] = std::atan2(2 * (N[1] * N[0] + N[3] * N[2]), N[0] * N[0] - N[1] * N[1] - N[2] * N[2] + N[3] * N[3]);
    float t = std::fmax(-1.0f, std::fmin(1.0f, 2 * (N[1] * N[3] - N[0] * N[2])));
    angles[1] = -std::asin(t);
    angles[0] = std::atan2(2 * (N[2] * N[1] + N[3] * N[0]), N[1] * N[1] + N[0] * N[0] - N[2] * N[2] - N[3] * N[3]);
    block->increments[0] = a;
    block->increments[1] = b;
    block->increments[2] = c;
    std::memcpy(block->next, N, sizeof N);
    std::memcpy(block->quat, N, sizeof N);
  }
}

void DeadReckonInit(DeadReckonState* s, Entity* e) {
  std::memset(s, 0, sizeof *s);
  s->remote = e->Owner() != LocalOwnerByte();
  std::memcpy(s->model, e->position, sizeof s->model);
  std::memcpy(s->lastPosition, e->position, sizeof s->lastPosition);
  std::memcpy(s->sentVelocity, e->velocity, sizeof s->sentVelocity);
  std::memcpy(s->velocity, e->velocity, sizeof s->velocity);
  std::memcpy(s->angles, e->attitude, sizeof s->angles);
  if (IsAircraft(e)) {
    auto* a = static_cast<Aircraft*>(e);
    a->groundCacheValid = 0;
    if (s->remote)
      std::memcpy(s->rates, e->rates, sizeof s->rates);
    else
      FlightRates(a, s->rates);
    DeadReckonSetAttitude(s);
  } else if (e->ClassWord() == kClassVehicle && s->remote) {
    std::memcpy(s->rates, e->rates, sizeof s->rates);
  }
  s->convergeLeft = 0;
  s->lastTime = 0;
  s->entity = e;
  s->firing = 0;
}

int DeadReckonUpdate(DeadReckonState* s, Entity* e) {
  if (!s || !e) return 0;
  StepFn step = e->Owner() != LocalOwnerByte() ? RemoteHook : LocalHook;
  return step ? step(e, s) : 0;
}

int DeadReckonRemoteStep(Entity* e, DeadReckonState* s) {
  float dt = SimClock.scaledStep;
  if (!Advance(s, e, e->position, dt))
    for (float& a : s->angles) a = MatWrapAngle(a);
  std::memcpy(e->attitude, s->angles, sizeof s->angles);
  std::memcpy(e->rates, s->rates, sizeof s->rates);
  s->convergeLeft -= dt;
  if (s->firing)
    if (WeaponBlock* w = e->GetWeapons()) {
      WeaponTriggerAllGuns(w);
      WeaponFireGuns(w);
    }
  return 1;
}

int DeadReckonLocalStep(Entity* e, DeadReckonState* s) {
  float dt = SimClock.scaledStep;
  if (Advance(s, e, s->model, dt)) {
    std::memcpy(s->angles, e->attitude, sizeof s->angles);
    std::memcpy(s->rates, e->rates, sizeof s->rates);
  }
  s->convergeLeft -= dt;
  float d2 = 0, a2 = 0;
  for (int i = 0; i < 3; ++i) {
    float d = s->model[i] - e->position[i];
    d2 += d * d;
    float a = MatWrapAngle(MatWrapAngle(s->angles[i]) - MatWrapAngle(e->attitude[i]));
    if (a > kPi) a = kTwoPi - a;
    a2 += a * a;
  }
  if (d2 <= kPositionDrift2 && std::sqrt(a2) <= kAngleDrift) return 1;

  float now = SimClock.simTime;
  float elapsed = now - s->lastTime;
  s->lastTime = now;
  for (int i = 0; i < 3; ++i) {
    // A state sent no later than the last one (the first frame at simulation time 0) has no
    // time to divide the travel by: it carries the entity's own velocity instead.
    s->velocity[i] = elapsed >= kNewerBy ? (e->position[i] - s->lastPosition[i]) / elapsed : e->velocity[i];
    s->error[i] = e->position[i] - s->model[i];
  }
  if (IsAircraft(e)) {
    auto* a = static_cast<Aircraft*>(e);
    if (a->orientation) BlockFromFlight(&s->attitude[1], a->orientation);
    FlightRates(a, s->rates);
  }
  std::memcpy(s->angles, e->attitude, sizeof s->angles);
  std::memcpy(s->lastPosition, e->position, sizeof s->lastPosition);
  std::memcpy(s->model, e->position, sizeof s->model);
  s->convergeLeft = kConvergeTime;
  PostState(e, s, now);
  return 2;
}

void DeadReckonReceive(DeadReckonState* s, const uint32_t* block, uint32_t classWord) {
  if (!s || !block) return;
  float m[24];
  for (int i = 0; i < 24; ++i) std::memcpy(&m[i], &block[1 + i], 4);
  // A peer's numbers are not trusted: one non-finite value would spread into the replica's
  // position and attitude for good, so such a state is refused whole.
  if (!AllFinite(m, 24)) return;
  const float* position = m;
  const float* velocity = m + 3;
  const float* attitude = m + 6;
  const float* angles = m + 17;
  const float* rates = m + 20;
  float time = m[23];
  float elapsed = time - s->lastTime;
  // The owner's first frame runs at simulation time 0, the time a new record starts from, and
  // its first state (sent then) carries that time: dropped as not newer, the replica would
  // measure the next state's travel from where the entity was announced, a step earlier, and
  // fly on too fast for good. A replica's first state is taken with the velocity it carries.
  bool first = !s->taken && elapsed > -kNewerBy;
  if (elapsed < kNewerBy && !first) return;
  Entity* e = s->entity;
  float travel[3], error[3];
  for (int i = 0; i < 3; ++i) {
    travel[i] = elapsed >= kNewerBy ? (position[i] - s->lastPosition[i]) / elapsed : velocity[i];
    error[i] = e ? e->position[i] - position[i] : 0.0f;
  }
  // Mended: finite numbers far apart (positions or speeds near the float limit) gave an
  // infinite velocity or jump, or one that reached the float limit within frames, which the
  // replica then flew with: a state outside any theatre is refused as well.
  if (!NetMotionPlausible(position, velocity) || !AllFinite(travel, 3) || !AllFinite(error, 3)) return;
  s->taken = 1;
  s->lastTime = time;
  s->convergeLeft = kConvergeTime;
  for (int i = 0; i < 3; ++i) {
    s->velocity[i] = travel[i];
    s->sentVelocity[i] = velocity[i];
    s->lastPosition[i] = position[i];
    s->error[i] = error[i];
  }
  if (classWord == kClassAircraft) {
    if (e && IsAircraft(e)) static_cast<Aircraft*>(e)->groundCacheValid = 0;
    std::memcpy(&s->attitude[1], attitude, sizeof s->attitude[1]);
  }
  std::memcpy(s->angles, angles, sizeof s->angles);
  std::memcpy(s->rates, rates, sizeof s->rates);
}
