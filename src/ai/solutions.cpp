// Gun solutions and target choice: the geometry computed on a contact node (fixed-gun lead,
// turret intercept, bearing, bomb miss distance) and the searches that pick a target from a
// contact list.
#include <array>
#include <cmath>

#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "flight/gunround.h"
#include "flight/weapons.h"
#include "views/view.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

using aicommon::kPi;

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Arcsine of a ratio held to -1..1 (a rounding or a zero divisor gives no out-of-domain angle).
float SafeAsin(float num, float den) {
  if (!(den != 0.0f)) return 0.0f;
  float r = num / den;
  if (!(r == r)) return 0.0f;
  return std::asin(std::fmax(-1.0f, std::fmin(1.0f, r)));
}

using aicommon::WrapPi;

// Folds an elevation difference into -pi/2..pi/2 by reflection.
float FoldHalfPi(float a) {
  a = WrapPi(a);
  if (a > kPi / 2) return kPi - a;
  if (a < -kPi / 2) return -kPi - a;
  return a;
}

float EntityDamage(Entity* e) {
  switch (e->ClassWord()) {
    case kClassAircraft: return static_cast<Aircraft*>(e)->damagePercent;
    case kClassVehicle: return static_cast<GroundVehicle*>(e)->damagePercent;
    case kClassStructure: return static_cast<Structure*>(e)->damagePercent;
    default: return 0;
  }
}

Entity* Target(const ContactNode* n) { return n ? EntityFindById(n->id) : nullptr; }

// The owner and the contact's entity; false when either is missing.
bool Pair(AIController* c, ContactNode* n, Entity** owner, Entity** target) {
  if (!c || !c->owner || !n) return false;
  *owner = c->owner;
  *target = Target(n);
  return *target != nullptr;
}

void Difference(const Entity* from, const Entity* to, float d[3]) {
  for (int i = 0; i < 3; i++) d[i] = to->position[i] - from->position[i];
}

// The vehicle subtypes of the eight target classes, by their names in the built-in type table.
const char* const kClassNames[8][6] = {
    {"SHERMANM4", "SHERMANM4A3", "M5", "M3", "M18"},
    {"ALLIEDFLAKGUN"},
    {"US105MM", "US150MM", "M40"},
    {"GMCTRUCK", "M16", "WRECKER", "GMCSMALL"},
    {"KINGTIGER", "PANZER", "PANTHER", "SDKFZ", "STUG3", "JAGPANZERIV"},
    {"AXISFLAKGUN", "WHIRLWIND", "FLAKTOWER"},
    {"AXIS105MM", "AXIS150MM", "WESPE", "W40"},
    {"AXISMOTO", "KUBEL", "OPEL", "KETTEN", "HORSEWAGON"},
};

}  // namespace

float AITargetHalfSize(const Entity* target) {
  CollisionInitTables();
  uint32_t row = target && target->ClassWord() == kClassAircraft ? CollisionAircraftIndex(target->Subtype()) : 0;
  return CollisionAircraftShapes[row].radius;
}

int AIVehicleInTargetClass(int targetClass, Entity* e) {
  if (!e || e->ClassWord() != kClassVehicle) return 0;
  if (targetClass == 0) return 1;
  if (targetClass < 1 || targetClass > 8) return 0;
  // The subtypes behind the names, looked up once (0 for a name the table does not hold).
  static const auto subtypes = [] {
    std::array<std::array<uint32_t, 6>, 8> codes{};
    for (int k = 0; k < 8; k++)
      for (int i = 0; i < 6 && kClassNames[k][i]; i++) {
        uint32_t cls = 0, sub = 0;
        if (EntityTypeLookupCodes(kClassNames[k][i], &cls, &sub) && cls == kClassVehicle) codes[k][i] = sub;
      }
    return codes;
  }();
  uint32_t subtype = e->Subtype();
  for (uint32_t code : subtypes[targetClass - 1])
    if (code && code == subtype) return 1;
  return 0;
}

void AIGunLeadSolution(AIController* c, ContactNode* n) {
  Entity *owner, *target;
  if (!Pair(c, n, &owner, &target)) return;
  float d[3];
  Difference(owner, target, d);
  n->range = Length(d);
  float t = n->range * 0.0014285714f;  // rounds at 700 m/s
  for (int i = 0; i < 3; i++) d[i] += target->velocity[i] * t;
  d[1] += 4.9f * t * t;
  MathWorldToBody(owner->attitude, d, n->lead);
  n->flags |= kContactLead;
}

void AITurretSolution(AIController* c, ContactNode* n, const GunRecord* gun) {
  Entity *owner, *target;
  if (!Pair(c, n, &owner, &target)) return;
  // A gun without a muzzle speed (or none at all) leads like the fixed guns, at 700 m/s.
  float muzzle = gun && gun->muzzleSpeed > 0 ? gun->muzzleSpeed : 700.0f;
  float mount[3] = {0, 0, 0};
  if (gun) MathBodyToWorld(owner->attitude, gun->muzzle, mount);
  float d[3];
  for (int i = 0; i < 3; i++) d[i] = target->position[i] - (owner->position[i] + mount[i]);
  n->range = Length(d);
  // Mended: the rounds fly with drag (GunRound::Update), so the time of flight, the drop and
  // the reach below are those of the drag; a round taken at its muzzle speed throughout would
  // put a tank's every shell at a tank 800 m away some 100 m short.
  float life = owner->ClassWord() == kClassAircraft ? kGunRoundLifeAircraft : kGunRoundLifeGround;
  float t = GunRoundTimeTo(muzzle, n->range, life);
  d[1] += GunRoundDrop(t);
  if (target->ClassWord() == kClassAircraft && !(target->flags & kEntityReplica)) {
    float pull[3] = {0, (target->loads[2] - 1) * 4.9f * t * t, 0}, world[3];
    MathBodyToWorld(target->attitude, pull, world);
    for (int i = 0; i < 3; i++) d[i] += world[i];
  }
  MathWorldToBody(owner->attitude, d, n->lead);
  float v[3];
  MathWorldToBody(owner->attitude, target->velocity, v);
  n->course = -std::atan2(v[0], v[2]);
  n->climb = SafeAsin(v[1], target->airspeed + 0.5f);
  n->closing = -v[2];
  // The intercept: the target moves on with its velocity while the round carries the owner's
  // velocity, which its drag takes off as it does the muzzle speed; the search runs for the
  // round's whole life, as the drag makes the flights longer.
  float own[3];
  MathWorldToBody(owner->attitude, owner->velocity, own);
  float candidate[3] = {n->lead[0], n->lead[1], n->lead[2]};
  for (int k = 1; k * 0.03f < life; k++) {
    float tau = k * 0.03f, carried = GunRoundReach(1, tau);
    for (int i = 0; i < 3; i++) candidate[i] = n->lead[i] + tau * v[i] - carried * own[i];
    if (Length(candidate) < GunRoundReach(muzzle, tau)) break;
  }
  for (int i = 0; i < 3; i++) n->lead[i] = candidate[i];
  n->aimAzimuth = std::atan2(n->lead[0], n->lead[2]);
  n->aimElevation = SafeAsin(n->lead[1], Length(n->lead));
  n->flags |= kContactTurret;
  if (owner == ViewedEntity) {
    AIOverlay.course = n->course, AIOverlay.climb = n->climb;
    AIOverlay.aimAzimuth = n->aimAzimuth, AIOverlay.aimElevation = n->aimElevation;
  }
}

void AIBearingSolution(AIController* c, ContactNode* n) {
  Entity *owner, *target;
  if (!Pair(c, n, &owner, &target)) return;
  float d[3];
  Difference(owner, target, d);
  n->range = Length(d);
  MathWorldToBody(owner->attitude, d, n->lead);
  n->aimAzimuth = std::atan2(n->lead[0], n->lead[2]);
  n->aimElevation = SafeAsin(n->lead[1], n->range);
  n->flags |= kContactBearing;
}

void AIBearingSolutionAll(AIController* c, ContactNode* list) {
  for (ContactNode* n = list; n; n = n->next) AIBearingSolution(c, n);
}

void AIPredictRelative(AIController* c, ContactNode* n) {
  Entity *owner, *target;
  if (!Pair(c, n, &owner, &target)) return;
  float d[3];
  Difference(owner, target, d);
  n->range = Length(d);
  for (int i = 0; i < 3; i++) d[i] += 2 * (target->velocity[i] - owner->velocity[i]);
  MathWorldToBody(owner->attitude, d, n->lead);
}

float AIBombMissDistance(AIController* c, Entity* target) {
  if (!c || !c->owner || !target) return 1e9f;
  Entity* o = c->owner;
  float vy = o->velocity[1];
  float disc = vy * vy + 19.6f * (o->position[1] - target->position[1]);
  // Too far below the target for a store to rise to its height: no fall time, no release.
  if (!(disc >= 0)) return 1e9f;
  float t = (vy + std::sqrt(disc)) / 9.8f;
  float d[3] = {o->position[0] + o->velocity[0] * t - (target->position[0] + target->velocity[0] * t),
                target->position[1] - (target->position[1] + target->velocity[1] * t),
                o->position[2] + o->velocity[2] * t - (target->position[2] + target->velocity[2] * t)};
  return Length(d);
}

int32_t AIFindTargetInCone(AIController* c, const float* aim, float maxRange, ContactNode* list) {
  if (!aim || !list) return -1;
  for (ContactNode* n = list; n; n = n->next) {
    Entity* target = Target(n);
    if (!target) continue;
    if (!(n->flags & kContactSolutions)) AIGunLeadSolution(c, n);
    if (!(n->range < maxRange)) continue;
    float h = AITargetHalfSize(target);
    float s = std::atan2(2 * h, n->range);
    float az = std::atan2(n->lead[0], n->lead[2]);
    float el = std::atan2(n->lead[1], std::sqrt(n->lead[0] * n->lead[0] + n->lead[2] * n->lead[2]));
    if (std::fabs(WrapPi(az - aim[0])) <= s && std::fabs(FoldHalfPi(el - aim[1])) <= s / 2) return static_cast<int32_t>(n->id);
  }
  return -1;
}

namespace {

// The forward cone walk: the cone's half-width at the lead point's forward distance z.
template <class Width>
int32_t FindAhead(AIController* c, float maxRange, ContactNode* list, Width width) {
  for (ContactNode* n = list; n; n = n->next) {
    Entity* target = Target(n);
    if (!target) continue;
    if (!(n->flags & kContactSolutions)) AIGunLeadSolution(c, n);
    float z = n->lead[2];
    if (!(n->range < maxRange) || !(z > 0)) continue;
    float side = std::sqrt(n->lead[0] * n->lead[0] + n->lead[1] * n->lead[1]);
    if (width(z) * AITargetHalfSize(target) >= side) return static_cast<int32_t>(n->id);
  }
  return -1;
}

}  // namespace

int32_t AIFindTargetAhead(AIController* c, float maxRange, ContactNode* list) {
  return FindAhead(c, maxRange, list, [](float z) { return 2 + 0.004f * z; });
}

int32_t AIFindEnemyAhead(AIController* c, float maxRange) {
  if (!c) return -1;
  return FindAhead(c, maxRange, c->enemyAircraft, [](float z) { return 1 + 0.004f * (750 - z); });
}

int AIPilotFindTail(AIController* c, int32_t* outId) {
  if (!c || !c->owner) return 0;
  for (ContactNode* n = c->enemyAircraft; n; n = n->next) {
    n->aimAzimuth = std::atan2(n->lead[0], n->lead[2]);
    n->aimElevation = SafeAsin(n->lead[1], Length(n->lead));
    if (!(n->aimElevation > -0.174532925f && n->aimElevation < 0.7854f)) continue;
    if (!(std::fabs(n->aimAzimuth) > 2.35619f) || !(n->range < 1000)) continue;
    Entity* target = Target(n);
    if (!target) continue;
    float v[3];
    MathWorldToBody(c->owner->attitude, target->velocity, v);
    n->course = -std::atan2(v[0], v[2]);
    if (std::fabs(n->course) < 1.04719755f) {
      if (outId) *outId = static_cast<int32_t>(n->id);
      n->climb = SafeAsin(v[1], target->airspeed + 0.5f);
      n->closing = -v[2];
      return 1;
    }
  }
  return 0;
}

void AIContactsUpdateVehicleClass(AIController* c, int targetClass, float rangeMiles) {
  if (!c || !c->owner) return;
  Entity* owner = c->owner;
  if (rangeMiles <= 0) rangeMiles = 11286;
  for (Entity* e = EntityFirstVehicle(); e; e = EntityNextVehicle()) {
    bool matches = targetClass == 0 || AIVehicleInTargetClass(targetClass, e);
    float d[3];
    Difference(owner, e, d);
    float dist = Length(d);
    float damage = static_cast<GroundVehicle*>(e)->damagePercent;
    bool enemy = e->side != owner->side;
    ContactNode** head = enemy ? &c->enemyVehicles : &c->friendVehicles;
    ContactNode* node = nullptr;
    for (ContactNode* n = *head; n; n = n->next)
      if (n->id == e->id) {
        node = n;
        break;
      }
    if (dist < rangeMiles * 1610 && dist != 0 && damage <= 80 && matches) {
      if (!node) {
        node = ContactNodeNew(e, *head);
        if (!node) continue;
        *head = node;
      }
      node->flags = 0;
      node->range = dist;
    } else if ((dist >= 11286 || damage > 80 || !matches) && enemy && node) {
      ContactListRemove(node, head);
    }
  }
}

void AIContactsRefreshVehicleClass(AIPilot* p) {
  if (!p || !p->owner) return;
  float range = p->groundSearchRange > 0 ? static_cast<float>(p->groundSearchRange) : 11286.0f;
  if (Entity* target = EntityFindById(static_cast<uint32_t>(p->targetIds[11]))) {
    float d[3];
    Difference(p->owner, target, d);
    if (EntityDamage(target) <= 80 && Length(d) < range * 1610) return;
  }
  AIContactsUpdateVehicleClass(p, p->groundTargetClass, static_cast<float>(p->groundSearchRange));
}

const char* AIVehicleClassLabel(int targetClass) {
  static const char* const kLabels[9] = {"AR (NONE)",         "AR (AL ARMOR) %4.3f", "AR (AL AAA) %4.3f",
                                         "AR (AL ARTY) %4.3f", "AR (AL MISC) %4.3f",  "AR (AX ARMOR) %4.3f",
                                         "AR (AX AAA) %4.3f",  "AR (AX ARTY) %4.3f",  "AR (AX MISC) %4.3f"};
  return targetClass >= 0 && targetClass <= 8 ? kLabels[targetClass] : kLabels[0];
}
