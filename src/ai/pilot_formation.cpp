// Formation flying, the intercept point and press of the combat tactics, the lead of the steer
// point near ground targets, and the lead tuning of pursuits.
#include <cmath>

#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightrecords.h"
#include "views/view.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"

const float FormationSlots[4][3] = {{0, 0, 0}, {-3.57f, 0, -1.78f}, {3.57f, 0, -1.78f}, {7.14f, 0, -3.57f}};

using aicommon::WrapPi;

namespace {


// A member slot that holds an aircraft still in the world.
bool Present(Entity* m) { return m && EntityFindById(m->id) == m; }

// The aircraft's place among the present members of its flight, and the first of them.
int PlaceInFlight(Aggregate* g, const Entity* a, Entity** first) {
  int place = 0;
  *first = nullptr;
  for (int i = 0; i < g->count && i < g->capacity; i++) {
    Entity* m = g->members[i];
    if (!Present(m)) continue;
    if (!*first) *first = m;
    if (m->id == a->id) return place;
    place++;
  }
  return -1;
}

float Damage(Entity* e) { return e->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(e)->damagePercent : 0; }

}  // namespace

void AIFormationSlot(int place, float out[3]) {
  if (place <= 0) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  // The table has four places: further wingmen repeat places 1 to 3, 3.57 sizes further back
  // for every three.
  int base = (place - 1) % 3 + 1, back = (place - 1) / 3;
  out[0] = FormationSlots[base][0];
  out[1] = FormationSlots[base][1];
  out[2] = FormationSlots[base][2] - 3.57f * static_cast<float>(back);
}

void AIPilotKeepFormation(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  auto* g = a->parent && a->parent->ClassWord() == kClassAggregate ? static_cast<Aggregate*>(a->parent) : nullptr;
  // An aircraft without a flight flies as its own leader.
  if (!g || !g->members) return;
  Entity* leader = nullptr;
  int place = PlaceInFlight(g, a, &leader);
  if (place <= 0 || !leader) return;
  const AircraftDamage& d = a->damage;
  float engines = 0;
  for (int i = 0; i < a->engineCount && i < 4; i++) engines += a->engines[i].damage;
  bool fit = std::fabs(d.leftWing - d.rightWing) <= 20 && engines <= 50;
  if (fit && Damage(leader) > 0) {
    // A damaged leader hands the lead to the first whole member after him.
    int first = -1, whole = -1;
    for (int i = 0; i < g->count && i < g->capacity; i++) {
      Entity* m = g->members[i];
      if (!Present(m)) continue;
      if (first < 0) {
        first = i;
      } else if (Damage(m) == 0) {
        whole = i;
        break;
      }
    }
    if (whole < 0) {
      fit = false;
    } else {
      Entity* t = g->members[first];
      g->members[first] = g->members[whole];
      g->members[whole] = t;
      place = PlaceInFlight(g, a, &leader);
      if (place <= 0 || !leader) return;
    }
  }
  if (!fit) {
    p->steerPoint[1] += p->steerPoint[1] > 1500 ? -150.0f : 50.0f;
    return;
  }
  float slot[3];
  AIFormationSlot(place, slot);
  float size = AITargetHalfSize(a);
  float track = std::atan2(leader->velocity[0], leader->velocity[2]);
  float n1 = leader->loads[2] - 1;
  track += leader->attitude[2] * n1 * n1;
  float s = std::sin(track), c = std::cos(track);
  float xoff = (slot[0] * c + slot[2] * s) * size, zoff = (slot[2] * c - slot[0] * s) * size;
  float point[3] = {leader->position[0] + xoff, leader->position[1] + slot[1] * size, leader->position[2] + zoff};
  // Speed matching against the slot point.
  float toSlot[3] = {point[0] - a->position[0], point[1] - a->position[1], point[2] - a->position[2]}, body[3];
  MathWorldToBody(a->attitude, toSlot, body);
  float f = body[2];
  // The airspeed of the steering is the indicated one, as the throttle step holds it.
  float airspeed = a->flightState ? a->flightState->indicatedAirspeed : a->airspeed;
  float e = airspeed * 2.236f - p->desiredSpeed;
  float shown = 0;
  // At exactly the desired speed the ratio has no value: the speed is kept.
  if (e != 0) {
    float r = f / e;
    if (r < 0) {
      p->desiredSpeed += f;
      shown = f;
    } else if (r >= 5) {
      p->desiredSpeed += f > 0 ? 5 * r : -5 * r;
      shown = r;
    } else if (e > 5) {
      p->desiredSpeed -= 67.5f;
      shown = -27;
    } else if (e < -5) {
      p->desiredSpeed += 67.5f;
      shown = 27;
    } else {
      p->desiredSpeed += 2.5f * r;
      shown = r;
    }
  }
  if (!std::isfinite(p->desiredSpeed)) p->desiredSpeed = airspeed * 2.236f;
  if (a == ViewedEntity) AIOverlay.valueB = shown;
  p->steerPoint[0] = leader->position[0] + 2 * xoff + 50 * size * s;
  p->steerPoint[1] = leader->position[1] + slot[1] * size + 3 * leader->velocity[1];
  p->steerPoint[2] = leader->position[2] + 2 * zoff + 50 * size * c;
  float ground = TerrainHeightAt(p->steerPoint, nullptr);
  if (ground + 100 > a->position[1]) p->steerPoint[1] = ground + 150;
}

void AIPilotSetInterceptPoint(AIPilot* p, Entity* owner, Entity* target, ContactNode* contact, float angle,
                              float heightOffset, float speed) {
  if (!p || !owner || !target || !contact) return;
  float closing = owner->airspeed;
  float towards = std::cos(contact->course) * target->airspeed;
  if (towards < 0) closing = owner->airspeed - towards;
  // Nothing closes (no speed, or flying away faster than we fly): the longest look-ahead.
  float t = closing > 0 ? contact->range / closing : 7.0f;
  float bonus = 0;
  if (!(t <= 7)) {
    t = 7;
    if (contact->closing < 45) bonus = 100;
  }
  float ahead = std::fmax(t, 0.0f);
  float at[3];
  for (int i = 0; i < 3; i++) at[i] = target->position[i] + target->velocity[i] * ahead;
  float dx = at[0] - owner->position[0], dz = at[2] - owner->position[2];
  float sa = std::sin(-angle), ca = std::cos(-angle);
  p->steerPoint[0] = owner->position[0] + dx * ca + dz * sa;
  p->steerPoint[2] = owner->position[2] - dx * sa + dz * ca;
  p->steerPoint[1] = at[1] + heightOffset;
  float ground = TerrainHeightAt(p->steerPoint, nullptr);
  if (p->steerPoint[1] < ground) p->steerPoint[1] = ground + 33;
  p->desiredSpeed = speed + bonus;
}

constexpr float kInterceptArrival = 250.0f;  // m, horizontally
constexpr float kInterceptPassed = 1000.0f;

void AIPilotPressAttack(AIPilot* p, ContactNode* contact) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !contact) return;
  if (AIFindTargetAhead(p, 150, p->friendAircraft) != -1 && AIPilotFlies(a)) {
    static const int kRows[6] = {2, 4, 3, 6, 5, 7};
    int pick = RandomInt(6);
    if (pick >= 1 && pick <= 6) AIPilotStartManoeuvre(p, kRows[pick - 1]);
  }
  if (contact->range < 3500 - 750 * std::cos(contact->aimElevation) * std::cos(contact->course)) {
    if (Entity* target = EntityFindById(contact->id)) {
      p->state = AIPilotAttackStateFor(p, target->Subtype());
      p->substate = 0;
      p->combatTactic = 0;
    }
  }
  // Mended: the tactic ended only within 15.8 m (the root of 250) of its intercept point, which
  // a fighter turning a kilometre wide misses and then circles for ever, kilometres from the
  // fight. It ends within 250 m of the point, or once the aircraft has passed it (the point
  // lies behind, within a turn's width).
  float dx = p->steerPoint[0] - a->position[0], dz = p->steerPoint[2] - a->position[2];
  float d2 = dx * dx + dz * dz;
  bool passed = dx * a->velocity[0] + dz * a->velocity[2] < 0 && d2 < kInterceptPassed * kInterceptPassed;
  if (d2 < kInterceptArrival * kInterceptArrival || passed) {
    p->substate = 0;
    p->combatTactic = 0;
  }
}

void AIPilotLeadSteerPoint(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  float bearing = 0;
  MathAnglesToPoint(a->position, p->steerPoint, &bearing, nullptr, nullptr);
  float e = WrapPi(bearing - std::atan2(a->velocity[0], a->velocity[2]));
  float dx = p->steerPoint[0] - a->position[0], dz = p->steerPoint[2] - a->position[2];
  float s = std::sin(e), c = std::cos(e);
  p->steerPoint[0] = a->position[0] + dx * c + dz * s;
  p->steerPoint[2] = a->position[2] - dx * s + dz * c;
}

namespace {

void TuneLead(AIPilot* p, ContactNode* n, bool vertical) {
  p->substate = 5;
  float a = std::fmin(std::fmax(std::fabs(n->climb) / 0.2618f, 0.75f), 1.5f);
  float c = std::fmin(std::fmax(std::fabs(n->course), 0.12217f), 2.35619f);
  float s = 1 + 1.5f * std::fabs(std::sin(c));
  bool onTarget = std::fabs(n->aimElevation) < 0.087266462f && std::fabs(n->aimAzimuth) < 0.03491f;
  float k = std::fmin((onTarget ? 500.0f : 1000.0f) / n->range, 1.0f);
  if (!std::isfinite(k)) k = 1;
  n->lead[0] *= k * s * (onTarget ? 1.1f : 1.0f);
  if (vertical) n->lead[1] *= k * a * s * (onTarget ? 1.5f : 1.0f);
}

}  // namespace

void AIPilotTuneLead(AIPilot* p, ContactNode* n) {
  if (p && n) TuneLead(p, n, true);
}

void AIPilotTuneLeadSide(AIPilot* p, ContactNode* n) {
  if (p && n) TuneLead(p, n, false);
}
