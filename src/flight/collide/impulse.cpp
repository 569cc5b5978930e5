// The bounce of an aircraft that strikes the ground, the crash damage of the part that hit, and
// the slowing of an aircraft hit by a collision.
#include <cmath>

#include "app/config.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "flight/collide/post.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "sky/vfx.h"
#include "world/classes.h"

namespace {

constexpr float kKgPerSlug = 14.6f;
constexpr float kFreeEnergy = 7.5f;  // J/kg absorbed without damage
constexpr float kLevel = 0.06981f;   // |sin pitch| below it counts as level

// The part's damage field and the location of a contact at a body point, and whether an amount
// tears it off.
struct CrashPart {
  int location;
  bool tears;
};

CrashPart PartAt(const Aircraft* a, const float b[3], float amount) {
  const AircraftDamage& d = a->damage;
  float more = 4 * amount;
  if (std::fabs(b[0]) > 2 && amount > 0) {
    bool leftSide = b[0] <= 0;
    float wing = leftSide ? d.leftWing : d.rightWing;
    if (wing < 75) return {leftSide ? 2 : 4, wing + more > 75};
    return {leftSide ? 1 : 3, wing < 95 && wing + more > 95};
  }
  if (std::fabs(b[2]) > 2 && amount > 0) {
    float part = b[2] > 2 ? d.fuselage : d.tail;
    return {b[2] > 2 ? 5 : 6, part < 120 && part + more > 120};
  }
  // Held to the fuselage: a contact near the centre had no part of its own, and its event would
  // reach the damage routine with no location.
  return {5, false};
}

// Knocks stores loose in a crash of that amount: released, or jettisoned.
void KnockStoresLoose(WeaponBlock* w, float amount) {
  if (!w || (!WeaponCountBombs(w) && !WeaponCountRockets(w))) return;
  for (StoreRecord* s = w->stores; s; s = s->next) {
    // Held to the stations that still carry a store: an empty one would take a store off a
    // counter that no longer counts it.
    if (s->stock <= 0) continue;
    if (!(RandomFloat(25) < amount)) continue;
    if (RandomFloat(70) < amount) {
      s->mark = 1;
      int type = s->storeType;
      if (type >= 0x5000 && type <= 0x5005) w->bombCount--;
      else if (type == 0x5007 || type == 0x5008) w->rocketCount--;
      else if (type >= 0x5009 && type <= 0x500C) w->dropTankCount--;
    } else {
      s->mark = 2;
    }
  }
  WeaponReleaseStores(w);
}

}  // namespace

int CollisionCrashDamage(Aircraft* a, const float b[3], float amount) {
  CrashPart part = PartAt(a, b, amount);
  if (amount > 3.6f) {
    float size = std::fmin(5 * amount + 30, 300.0f);
    VfxExplosion(a->position, a->velocity, size, RandomInt(4) == 2 ? 6 : 4);
  }
  collide::PostDamage(kNoEntity, a->id, part.location, 4, amount);
  KnockStoresLoose(a->weapons, amount);
  return part.tears ? 1 : 0;
}

void CollisionGroundImpulse(Aircraft* a, const float rw[3], const float rb[3], float n[3], float t, float f) {
  FlightState* st = a->flightState;
  const FlightCoefficients* co = a->coefficients;
  if (!st || !co || !(co->mass > 0)) return;  // a type the flight model refused does not move
  float sT = std::sin(a->attitude[1]), cT = std::cos(a->attitude[1]);
  float sF = std::sin(a->attitude[2]), cF = std::cos(a->attitude[2]);
  float sP = std::sin(a->attitude[0]), cP = std::cos(a->attitude[0]);
  float m = co->mass * kKgPerSlug;
  float Ix = co->Ixx, Iy = co->Iyy, Iz = co->Izz;
  float* v = a->velocity;
  float vb[3];
  MathWorldToBody(a->attitude, v, vb);

  // The velocity change, one impulse in each plane of the world axes.
  float r[3] = {rw[0] / WorldScale, rw[1] / WorldScale, rw[2] / WorldScale};
  float g[3] = {r[1] * n[2] - r[2] * n[1], r[2] * n[0] - r[0] * n[2], r[0] * n[1] - r[1] * n[0]};
  // An inertia of none leaves its plane to the mass alone.
  auto share = [](float arm, float inertia) { return std::fabs(inertia) > collide::kTiny ? arm * arm / inertia : 0.0f; };
  float Jx = -(n[2] * v[2] + n[1] * v[1]) / (share(g[0], Ix) + 1 / m);
  float Jy = -(n[0] * v[0] + n[2] * v[2]) / (share(g[1], Iy) + 1 / m);
  float Jz = -(n[0] * v[0] + n[1] * v[1]) / (share(g[2], Iz) + 1 / m);
  float dv[3] = {(Jz + Jy) * n[0] / m, (std::fabs(sP) * Jx + std::fabs(cP) * Jz) * n[1] / m, (Jx + Jy) * n[2] / m};

  float E = collide::CrashEnergy(m, dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
  int hit = collide::CrashDamageOf(a, rb, E, n, f);
  float e = hit || E > 45 ? 0.33f : 1.0f;
  if (std::fabs(sT) < kLevel) dv[1] *= 0.5f;
  for (int i = 0; i < 3; i++) v[i] += e * dv[i];

  float p = st->p, q = st->q, rr = st->r;
  FlightRotate(a, p * t, q * t, rr * t);
  MathWorldToBody(a->attitude, n, n);

  // The rate kicks about the three body axes.
  float rho[3] = {rb[0] / WorldScale, rb[1] / WorldScale, rb[2] / WorldScale};
  float k = std::fabs(rb[0]) > 4 ? 0.25f : 0.55f;
  float h[3] = {rho[2] * n[1] - rho[1] * n[2], n[0] * rho[2] - rho[0] * n[2], n[0] * rho[1] - rho[0] * n[1]};
  float cTsafe = std::fabs(cT) < 1e-6f ? (cT < 0 ? -1e-6f : 1e-6f) : cT;
  float turn = sF * q + cF * rr;
  a->rates[2] = p + sT / cTsafe * turn;
  a->rates[1] = cF * q - sF * rr;
  a->rates[0] = turn / cTsafe;

  auto kick = [&](float weight, float rate, float arm, float lin, float inertia) {
    if (!(std::fabs(inertia) > collide::kTiny)) return 0.0f;  // no inertia, no kick
    return weight * (-(1 + k) * (rate * arm + lin)) / (arm * arm / inertia + 1 / m) * arm / inertia;
  };
  float dp = kick(n[0] * n[0] + n[1] * n[1], p, h[2], n[0] * vb[0] + n[1] * vb[1], Iz);
  float dr = kick(n[0] * n[0] + n[2] * n[2], rr, h[1], n[0] * vb[0] + n[2] * vb[2], Iy);
  float dq = kick(n[1] * n[1] + n[2] * n[2], q, h[0], n[1] * vb[1] + n[2] * vb[2], Ix);

  float E2 = 0.5f * (dr * dr * Iy + dp * dp * Iz) - kFreeEnergy * m;
  if (f != 0 && E2 > 0) hit = CollisionCrashDamage(a, rb, std::sqrt(E2) * f * 0.00625f) || hit;

  float part = hit ? 0.016666668f : 0.25f;
  if (a->airspeed < 67) part *= a->airspeed * 0.014925373f;
  if (std::fabs(sT) < kLevel) dq *= 1 - std::fabs(cF) * 0.66f;
  p += part * dp, q += part * dq, rr += part * dr;
  float decay = std::pow(0.75f, t);
  st->p = p * decay, st->q = q * decay, st->r = rr * decay;

  for (int i = 0; i < 3; i++) a->position[i] += v[i] * t;
  collide::FlowFromVelocity(a);
}

float collide::CrashEnergy(float m, float dv2) { return 0.5f * m * dv2 - kFreeEnergy * m; }

int collide::CrashDamageOf(Aircraft* a, const float bodyPoint[3], float energy, const float normal[3], float f) {
  if (f == 0 || !(energy > 0)) return 0;
  const float* v = a->velocity;
  float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  float square = speed > 0 ? std::fabs(normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2]) / speed : 0;
  return CollisionCrashDamage(a, bodyPoint, (square + 0.9f) * f * std::sqrt(energy) * 0.00625f);
}

void collide::FlowFromVelocity(Aircraft* a) {
  FlightState* st = a->flightState;
  float vb[3];
  MathWorldToBody(a->attitude, a->velocity, vb);
  float speed = std::sqrt(vb[0] * vb[0] + vb[1] * vb[1] + vb[2] * vb[2]);
  a->airspeed = speed;
  if (!st) return;
  st->alpha = 57.3f * std::atan2(-vb[1], vb[2]);
  st->beta = speed > 0.001f ? 57.3f * std::asin(std::fmax(-1.0f, std::fmin(1.0f, vb[0] / speed))) : 0;
}

void CollisionScaleVelocity(Entity* e, float factor) {
  for (float& v : e->velocity) v *= factor;
  e->airspeed *= factor;
}
