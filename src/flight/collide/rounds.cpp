// The hit tests of gun rounds, once per frame: aircraft (by hit location), ground vehicles,
// soldiers and infantry groups, deer and parachutes, and the ground.
#include <cmath>

#include "ai/ai.h"
#include "app/clock.h"
#include "app/maths.h"
#include "app/random.h"
#include "flight/collide.h"
#include "flight/damage.h"
#include "flight/gunround.h"
#include "flight/infantry.h"
#include "flight/weapons.h"
#include "render/ambient.h"
#include "sky/vfx.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/terrain.h"

namespace {

// Once per frame each local projectile is tested against the lists of targets its owner's class
// allows, then against the terrain. NearCube first asks whether the two came close enough; only
// aircraft get a finer walk that finds the part struck. For aircraft and vehicles, damage is drawn
// by round kind, multiplied by the round's damageFactor and posted as an event, along with the
// round's own destruction. A hit does not end the loops, so one round can strike several targets
// in a frame.
constexpr int kSfxRicochet = 49, kSfxMissBullet = 66, kSfxHitVehicle = 56;
constexpr uint32_t kSoldier = 0x301D, kInfantryGroup = 0x3025;

bool IsAntiAircraft(Entity* owner) {
  if (!owner || owner->ClassWord() != kClassVehicle) return false;
  uint32_t k = owner->Subtype();
  return k == 0x3009 || k == 0x301F || k == 0x3020 || k == 0x3024;
}

// Per world axis: inside the cube of radius r, or within the relative travel of this frame.
bool NearCube(const float round[3], const float roundVel[3], const float target[3], const float targetVel[3], float r) {
  float dt = SimClock.scaledStep;
  for (int i = 0; i < 3; i++) {
    float d = std::fabs(round[i] - target[i]) - r;
    // d is the gap outside the cube face. With r 3 and centres 10 apart, d is 7: a relative speed
    // of 500 over a step of 0.016 covers 8, so the axis passes. The negated comparison makes a NaN
    // speed fail instead of pass.
    if (d > 0 && !(d <= std::fabs(roundVel[i] - targetVel[i]) * dt)) return false;
  }
  return true;
}

struct Damage {
  float amount;
  int kind;
};

// An unlisted kind yields 0, yet its hit is still posted. A 20 mm round gives 3.8 to 11.8 before
// damageFactor.
Damage AmountAgainstAircraft(int kind) {
  switch (kind) {
    case kRound20mm: return {3.8f + RandomFloat(8), 1};
    case kRound50cal: return {0.9f + RandomFloat(2.1f), 0};
    case kRound30mm: return {6 + RandomFloat(15), 1};
    case kRoundTankShell: return {10 + RandomFloat(30), 1};
    case kRoundLightAA: case kRoundHeavyAA: return {5 + RandomFloat(15), 1};
    default: return {0, 0};
  }
}

Damage AmountAgainstVehicle(int kind) {
  switch (kind) {
    case kRound20mm: return {5 + RandomFloat(12), 1};
    case kRound50cal: return {1.5f + RandomFloat(2.5f), 0};
    case kRound30mm: return {8 + RandomFloat(20), 1};
    case kRoundTankShell: return {10 + RandomFloat(30), 1};
    case kRoundLightAA: case kRoundHeavyAA: return {5 + RandomFloat(15), 1};
    default: return {0, 0};
  }
}

void PostHit(GunRound* r, Entity* target, int location, Damage d) {
  DamageEvent e;
  e.attacker = r->ownerId;
  e.target = target->id;
  e.location = location;
  e.kind = d.kind;
  e.amount = d.amount;
  EventPostDamage(e, kEventAll);
  EventPostDestroyed(r->id);
}

// The box test of both boxes: the lateral extent is taken about the centre line.
bool InBox(const float p[3], const float c[3], const float h[3]) {
  // For the P51 wing at model scale this accepts x from -5.6 to 5.6, y from -0.35 to -0.05 and z
  // from -1.2 to 0.8.
  return std::fabs(p[0]) <= c[0] + h[0] && p[1] >= c[1] - h[1] && p[1] <= c[1] + h[1] && p[2] >= c[2] - h[2] && p[2] <= c[2] + h[2];
}

}  // namespace

// Looks back over the frame in coarse samples for the stretch where the round was within radius of
// the aircraft, then walks that stretch in the body frame in small steps until a point falls in a
// box. Returns the location, 1 to 6, or 0 for a miss.
int CollisionRoundAircraft(GunRound* r, Aircraft* a) {
  const AircraftCollisionShape& shape = CollisionAircraftShapes[CollisionAircraftIndex(a->Subtype())];
  float radius = shape.radius;
  float dt = SimClock.scaledStep;
  if (!NearCube(r->position, r->velocity, a->position, a->velocity, radius)) return 0;
  float s = std::sqrt(r->velocity[0] * r->velocity[0] + r->velocity[1] * r->velocity[1] + r->velocity[2] * r->velocity[2]);
  // A radius of 1 or less would divide by zero or less: the sweep then takes one sample.
  float steps = radius > 1 ? s * dt / (radius - 1) : 0;
  // Samples lie at most radius - 1 apart on the round's path. Speed 800, step 0.02 and radius 5.6
  // give 16 / 4.6 = 3.48, thus 4 samples 4 units apart. The finite check and the cap come before
  // the cast, which is undefined for values an int cannot hold.
  int n = std::isfinite(steps) && steps > 0 ? static_cast<int>(std::fmin(steps, 100000.0f)) + 1 : 1;
  int latest = -1, earliest = -1;
  for (int k = 0; k < n; k++) {
    bool inside = true;
    for (int i = 0; i < 3; i++) {
      float rp = r->position[i] - k * dt * r->velocity[i] / n;
      float ap = a->position[i] - k * dt * a->velocity[i] / n;
      if (!(std::fabs(rp - ap) < radius)) inside = false;
    }
    if (inside) {
      // k counts back in time from the end of the frame, so the first sample found inside is the
      // latest and the last one found is the earliest.
      if (latest < 0) latest = k;
      earliest = k;
    }
  }
  if (latest < 0) {
    EventPostEffectOnEntity(kSfxMissBullet, a->id);
    return 0;
  }
  float end[3], startRound[3], startPlane[3];
  for (int i = 0; i < 3; i++) {
    // The stretch is widened by one sample at both ends, but not past the frame's end: with
    // samples 1 and 2 inside, it runs from sample 3 to sample 0.
    end[i] = r->position[i] - (latest > 0 ? latest - 1 : 0) * dt * r->velocity[i] / n;
    startRound[i] = r->position[i] - (earliest + 1) * dt * r->velocity[i] / n;
    startPlane[i] = a->position[i] - (earliest + 1) * dt * a->velocity[i] / n;
  }
  float len = std::sqrt((end[0] - startRound[0]) * (end[0] - startRound[0]) + (end[1] - startRound[1]) * (end[1] - startRound[1]) +
                        (end[2] - startRound[2]) * (end[2] - startRound[2]));
  float walk = 4 * len;
  int m = std::isfinite(walk) && walk >= 1 ? static_cast<int>(std::fmin(walk, 100000.0f)) : 1;
  float rel[3], start[3], step[3], p[3];
  for (int i = 0; i < 3; i++) {
    // One step is the relative motion in the time the round itself covers 0.25 units, which is why
    // 4 * len steps span the stretch. A round at rest gets a zero step instead of a division by
    // zero.
    rel[i] = s > 0 ? (r->velocity[i] - a->velocity[i]) * 0.25f / s : 0;
    start[i] = startRound[i] - startPlane[i];
  }
  MathWorldToBody(a->attitude, rel, step);
  MathWorldToBody(a->attitude, start, p);
  int location = 0;
  for (int k = 0; k < m && !location; k++) {
    for (int i = 0; i < 3; i++) p[i] += step[i];
    if (InBox(p, shape.fuselageCentre, shape.fuselageHalf)) {
      // The fuselage is tried first and so wins where the boxes overlap; ahead of the body origin
      // is 5, the rest 6.
      location = p[2] > 0 ? 5 : 6;
    } else if (InBox(p, shape.wingCentre, shape.wingHalf)) {
      float half = radius / 2;
      // With radius 5.6 the wing splits at 2.8: x of 4 gives 4, 2 gives 3, -2 gives 1 and -4 gives
      // 2. Exactly 0 goes to 1.
      location = p[0] > half ? 4 : p[0] > 0 ? 3 : p[0] >= -half ? 1 : 2;
    }
  }
  if (!location) {
    EventPostEffectOnEntity(kSfxMissBullet, a->id);
    return 0;
  }
  float world[3], hit[3];
  MathBodyToWorld(a->attitude, p, world);
  for (int i = 0; i < 3; i++) hit[i] = world[i] + a->position[i];
  VfxGroundPuffBelow(hit, a->velocity, r->attitude, 3.0f, 0);
  VfxHitSparks(r, a, end);
  if (RandomPercent(15)) EventPostEffectOnEntity(kSfxRicochet, a->id);
  return location;
}

namespace {

// The vehicle test with the round's owner already found (once per round, not per vehicle).
int RoundVehicle(GunRound* r, Entity* owner, GroundVehicle* v) {
  if (!owner) return 0;
  // Ground owners cannot hit vehicles of their own side, but rounds from aircraft can.
  if (owner->side == v->side && owner->ClassWord() != kClassAircraft) return 0;
  if (v->ai) {
    // The alerted vehicle may refresh its contact lists, which walk the vehicle list: the walk
    // of the vehicles this round is tested against goes on where it stood.
    EntityPushVehicleCursor();
    VehicleAIOnAttacked(v->ai, owner);
    EntityPopVehicleCursor();
  }
  int32_t row = CollisionVehicleRecord(v->Subtype());
  if (row < 0) return 0;
  if (!NearCube(r->position, r->velocity, v->position, v->velocity, CollisionVehicleShapes[row].radius)) return 0;
  uint32_t k = v->Subtype();
  if (k != kSoldier && k != kInfantryGroup) EventPostEffectOnEntity(kSfxHitVehicle, v->id);
  return 1;
}

}  // namespace

int CollisionRoundVehicle(GunRound* r, GroundVehicle* v) { return RoundVehicle(r, EntityFindById(r->ownerId), v); }

int CollisionRoundScenery(GunRound* r, Entity* e) {
  const SceneryCollisionShape& shape = CollisionSceneryShapes[e->Subtype() == 0x4015 ? 0 : 1];
  return NearCube(r->position, r->velocity, e->position, e->velocity, shape.radius) ? 1 : 0;
}

// At most one figure dies per call: the first one within reach that is not already dying. Those
// passed over before it start running, and the first absent entry ends the walk.
void CollisionRoundInfantryGroup(GunRound* r, GroundVehicle* group) {
  InfantryMember* members = InfantryMembers(group);
  int32_t row = CollisionVehicleRecord(kSoldier);
  if (!members || row < 0) return;
  float radius = CollisionVehicleShapes[row].radius;
  for (int i = 0; i < kInfantryMembers; i++) {
    InfantryMember& m = members[i];
    if (m.state == kFigureAbsent) return;
    if (m.state == kFigureDying || m.state == kFigureDyingOther) continue;
    if (NearCube(r->position, r->velocity, m.position, group->velocity, radius)) {
      InfantryGroupSetMemberState(group, RandomInt(2) == 1 ? kFigureDying : kFigureDyingOther, i);
      return;
    }
    if (m.state != kFigureRunning) InfantryGroupSetMemberState(group, kFigureRunning, i);
  }
}

void CollisionTestRounds() {
  for (Entity* e = EntityFirstLocalProjectile(); e; e = EntityNextLocalProjectile()) {
    auto* r = static_cast<GunRound*>(e);
    Entity* owner = EntityFindById(r->ownerId);
    bool ownerVehicle = owner && owner->ClassWord() == kClassVehicle;
    bool ownerAircraft = owner && owner->ClassWord() == kClassAircraft;
    bool antiAircraft = IsAntiAircraft(owner);
    int kind = static_cast<int>(r->Subtype());
    // Rounds of ground vehicles other than anti-aircraft ones skip aircraft, and anti-aircraft
    // rounds skip vehicles below. A round whose owner is gone passes here, but RoundVehicle
    // refuses it and scenery needs an aircraft as owner.
    if (!ownerVehicle || antiAircraft)
      for (Entity* t = EntityFirstAircraft(); t; t = EntityNextAircraft()) {
        if (t->id == r->ownerId) continue;
        if (int location = CollisionRoundAircraft(r, static_cast<Aircraft*>(t))) {
          Damage d = AmountAgainstAircraft(kind);
          d.amount *= r->damageFactor;
          PostHit(r, t, location, d);
        }
      }
    if (!antiAircraft)
      for (Entity* t = EntityFirstVehicle(); t; t = EntityNextVehicle()) {
        if (t == owner) continue;
        auto* v = static_cast<GroundVehicle*>(t);
        if (!RoundVehicle(r, owner, v)) continue;
        if (v->Subtype() == kSoldier) InfantrySetState(v, RandomInt(2) == 1 ? kFigureDyingOther : kFigureDying);
        else if (v->Subtype() == kInfantryGroup) CollisionRoundInfantryGroup(r, v);
        Damage d = AmountAgainstVehicle(kind);
        d.amount *= r->damageFactor;
        bool armoured = AIVehicleInTargetClass(1, v) || AIVehicleInTargetClass(5, v);
        // A fixed part is taken off and the rest scaled down. An amount of 10 becomes 0.87 for an
        // armoured vehicle and 2.37 for another; 1.5 falls below both thresholds and is raised to
        // 0 next.
        d.amount = armoured ? (d.amount - 2.75f) * 0.12f : (d.amount - 2.1f) * 0.3f;
        if (d.amount < 0) d.amount = 0;
        PostHit(r, v, 1, d);
      }
    if (ownerAircraft)
      for (Entity* t = EntityFirstScenery(); t; t = EntityNextScenery()) {
        uint32_t k = t->Subtype();
        if ((k != 0x4014 && k != 0x4015) || !CollisionRoundScenery(r, t)) continue;
        AmbientSetKilled(static_cast<BehaviourObject*>(t));
        if (k == 0x4014) {
          EventPostEffectOnEntity(kSfxHumanDie, t->id);
          t->velocity[1] *= 1.15f;
        }
        EventPostDestroyed(r->id);
      }
    // Above 1600 the terrain height is not even asked for.
    if (r->position[1] <= 1600 && TerrainHeightAt(r->position, nullptr) >= r->position[1]) {
      if (ownerAircraft) {
        VfxImpactDust(r);
        EventPostEffectAt(kSfxRicochet, r->position);
      }
      EventPostDestroyed(r->id);
    }
  }
}
