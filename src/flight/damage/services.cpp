// The services that every damage routine shares: system hits, over-stress, the spread of a
// heavy hit, part damage with its thresholds, engines, stores, the cockpit test, kill credit,
// the part-effect lists and the resets.
#include <cmath>
#include <cstdlib>

#include "app/clock.h"
#include "app/random.h"
#include "flight/damage.h"
#include "flight/weapons.h"
#include "render/model.h"
#include "sound/radio.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"

namespace {

constexpr int kSfxRivetPop = 24, kSfxHitCockpit = 61;
constexpr float kPartThresholds[8] = {100, 100, 70, 70, 70, 70, 50, 100};

void Radio(Aircraft* a, int partKind) {
  int arg = partKind;
  RadioSayArgs(12, RadioFlightPosition(a), 1, &arg);
}

void PostStress(Aircraft* a, int location, float amount) {
  DamageEvent d;
  d.attacker = kNoEntity;
  d.target = a->id;
  d.location = location;
  d.kind = 5;
  d.amount = amount;
  EventPostDamage(d, kEventAll);
}

float Share(float base) { return static_cast<float>(RandomRuntime()) * base * 3.0518509e-05f * 5.8823531e-05f; }
float HalfShare(float base) { return static_cast<float>(RandomRuntime()) * base * 3.0518509e-05f * 2.9411765e-05f; }

}  // namespace

void DmgApplyHit(Aircraft* a, int code, float amount) {
  if (code >= 1 && code <= 6) {
    DamageEvent d;
    d.attacker = kNoEntity;
    d.target = a->id;
    d.location = code;
    d.kind = 4;
    d.amount = amount;
    EventPostDamage(d, kEventAll);
  } else if (code >= 10 && code <= 13) {
    // Mended: a propeller struck off on the ground or by another aircraft left its engine
    // running at full speed. An engine whose propeller is gone stops.
    AircraftEngine& e = a->engines[code - 10];
    e.propDamage += amount;
    if (e.propDamage >= 100) e.running = 0;
  } else if (code >= 14 && code <= 16) {
    float* leg = code == 14 ? &a->damage.leftGear : code == 15 ? &a->damage.rightGear : &a->damage.noseGear;
    float before = *leg;
    *leg += amount;
    if (before < 70 && *leg > 70) Radio(a, kPartGearLeg);
  } else if (code == kDmgAirframeWrecked) {
    // Mended: a strike on the ground that no airframe survives left a flying aircraft and a
    // live pilot, since the crash damage of the impulse grows only with the root of its energy
    // (a 27 m/s sink left 88.5 %); it then left the pilot alive and the engines running. The
    // aircraft is destroyed past the damage its pilot dies of (his think then ends the flight
    // as for any aircraft so destroyed) and its engines are killed.
    for (int i = 0; i < a->engineCount && i < 4; i++) DmgKillEngine(a, i);
    a->damage.crew[9] = std::fmax(a->damage.crew[9], 100.0f);
    a->damagePercent = std::fmax(a->damagePercent, kDmgWreckedPercent);
  } else if (code == 20 || code == 21) {
    float* flap = code == 20 ? &a->damage.leftFlap : &a->damage.rightFlap;
    float before = *flap;
    *flap += amount;
    float at[3];
    if (before < 95 && *flap > 95 && a->models[0] && a->models[0]->nodes &&
        ModelFindNodeOffset(a->models[0]->nodes, code == 20 ? 39 : 43, 1, at))
      SfxPlayEffect(kSfxRivetPop, a, 0);
  }
}

void DmgOverstress() {
  float step = SimClock.scaledStep;
  for (Entity* e = EntityFirstLocalAircraft(); e; e = EntityNextLocalAircraft()) {
    auto* a = static_cast<Aircraft*>(e);
    float n = a->loads[2];
    float s = std::sqrt(std::fabs(n));
    if (s <= 1) s = 1;
    float stress = std::fabs(10 * n) * (a->airspeed - 75 / s) * step;
    if (!(stress > 0)) continue;
    const AircraftDamage& d = a->damage;
    if (d.leftWing > 50) {
      float b = (d.leftWing - 50) * stress;
      PostStress(a, 1, Share(b));
      if (d.leftWing > 95) PostStress(a, 5, HalfShare(b));
    }
    if (d.rightWing > 50) {
      float b = (d.rightWing - 50) * stress;
      PostStress(a, 3, Share(b));
      if (d.rightWing > 95) PostStress(a, 5, HalfShare(b));
    }
    if (d.fuselage > 120) {
      float b = (d.fuselage - 95) * stress;
      PostStress(a, 3, Share(b));
      PostStress(a, 1, Share(b));
    } else if (d.fuselage > 95) {
      PostStress(a, 5, Share((d.fuselage - 95) * stress));
    }
    if (d.tail > 95) PostStress(a, 6, Share((d.tail - 95) * stress));
  }
}

int DmgSpreadHit(DamageModelFn model, Aircraft* a, float amount, int location, int kind) {
  // Mended: no longer immune without a weapon block (see the damage routines).
  int any = 0;
  auto call = [&](int to, float share) {
    float f = static_cast<float>(RandomRuntime()) * 1.5259255e-05f + 0.65f;
    any |= model(a, f * amount * share, to, kind) != 0;
  };
  const float k16 = 0.0625f, k256 = 0.00390625f, k12 = 0.083333336f, k64 = 0.015625f;
  switch (location) {
    case 1:
      call(5, k16);
      if (a->damage.leftWing < 75) call(2, k16);
      call(6, k256);
      break;
    case 2: call(1, k16), call(5, k256); break;
    case 3:
      call(5, k16);
      if (a->damage.rightWing < 75) call(4, k16);
      call(6, k256);
      break;
    case 4: call(3, k16), call(5, k256); break;
    case 5:
      if (a->damage.rightWing < 95) call(3, k12);
      if (a->damage.leftWing < 95) call(1, k12);
      call(6, k16);
      break;
    case 6:
      if (a->damage.rightWing < 95) call(3, k64);
      if (a->damage.leftWing < 95) call(1, k64);
      any |= model(a, amount * k16, 5, kind) != 0;
      break;
    default: break;
  }
  return any;
}

int DmgAddPartDamage(float* part, float amount, Aircraft* a, int partKind) {
  float t = partKind >= 0 && partKind < 8 ? kPartThresholds[partKind] : 100;
  float old = *part;
  *part = old + amount;
  if (old < t && *part > t) {
    if (partKind != kPartCanopy) Radio(a, partKind);
    return 1;
  }
  return 0;
}

void DmgKillEngine(Aircraft* a, int i) {
  if (i < 0 || i > 3) return;
  AircraftEngine& e = a->engines[i];
  e.damage = 100;
  e.running = 0;
  e.rpm = 0;
  e.status = 0;
  e.secondaryDamage = 0;
}

void DmgHitStore(Aircraft* a, int partId) {
  WeaponBlock* w = a->weapons;
  StoreRecord* s = WeaponStoreOnNode(w, partId);
  if (!s || s->blocked || s->stock < 0) return;
  s->blocked = 1;
  switch (WeaponStationClass(s->station)) {
    case kStationDropTank: w->dropTankCount -= s->stock; break;
    case kStationBomb: w->bombCount -= s->stock; break;
    case kStationRocket: w->rocketCount -= s->stock; break;
    case kStationCentreBomb: w->bombCount -= s->stock, w->centreBombCount -= s->stock; break;
    default: break;
  }
}

int DmgCockpitDamaged(Aircraft* a, float amount) {
  float s = a->damage.fuselage + a->damage.tail;
  float t = s + amount;
  if (s <= 10 && t > 10) SfxPlayEffect(kSfxHitCockpit, a, 0);
  return t > 10;
}

// With no player aircraft the id is "none" (-1), which would match an aircraft that has had
// no second attacker and earn a whole kill: no player earns nothing.
float DmgKillShare(Aircraft* a, uint32_t playerId) {
  if (playerId == kNoEntity) return 0;
  int32_t p = static_cast<int32_t>(playerId);
  if (p != a->lastAttacker && p != a->secondLastAttacker) return 0;
  if (a->secondLastAttacker == -1) return 1.0f;
  return (p == a->lastAttacker ? 0.5f : 0) + (p == a->secondLastAttacker ? 0.5f : 0);
}

void DmgAttachSet(PartEffectNode** head, int partId, int kind, float param, float level) {
  for (PartEffectNode* n = *head; n; n = n->next)
    if (n->partId == partId && n->kind == kind) {
      n->param = param;
      n->level = level;
      return;
    }
  auto* n = static_cast<PartEffectNode*>(std::malloc(sizeof(PartEffectNode)));
  if (!n) return;
  *n = PartEffectNode{partId, param, level, kind, *head};
  *head = n;
}

void DmgAttachMoveKind(Aircraft* a, Entity* fragment, int partId) {
  if (!fragment) return;
  for (PartEffectNode** link = &a->effects; *link;) {
    PartEffectNode* n = *link;
    if (n->partId != partId) {
      link = &n->next;
      continue;
    }
    *link = n->next;
    if (auto* copy = static_cast<PartEffectNode*>(std::malloc(sizeof(PartEffectNode)))) {
      *copy = PartEffectNode{n->partId, n->param, n->level, n->kind, fragment->effects};
      fragment->effects = copy;
    }
    std::free(n);
  }
}

void DmgAttachFreeAll(PartEffectNode** head) {
  for (PartEffectNode* n = *head; n;) {
    PartEffectNode* next = n->next;
    std::free(n);
    n = next;
  }
  *head = nullptr;
}

int DmgClearSystems(Aircraft* a) {
  a->damagePercent = 0;
  a->damage = AircraftDamage{};
  return 0;
}

void DmgResetAll(Aircraft* a) {
  a->damage = AircraftDamage{};
  for (int i = 0; i < a->engineCount && i < 4; i++) {
    AircraftEngine& e = a->engines[i];
    e.running = 1;
    e.damage = e.propDamage = e.coolingDamage = e.secondaryDamage = 0;
  }
  if (a->weapons)
    for (GunRecord* g = a->weapons->guns; g; g = g->next) g->damage = 0;
  a->damagePercent = 0;
}
