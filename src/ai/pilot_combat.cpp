// Air combat: the choice of a combat tactic against the air target (state 11) and the two
// attacks, the turning fight (state 7) and the slashing attack (state 8), with their decision
// trees over the geometry of the target's contact.
#include <cmath>

#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightrecords.h"
#include "flight/pilot.h"
#include "flight/weapons.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"

using aicommon::FindContact;
using aicommon::FoldHalfPi;
using aicommon::WrapPi;

namespace {

struct TacticRow {
  const char* name;
  float angle, height, speed;
};
// Tactics 6..13.
const TacticRow kTactics[8] = {
    {"FRONT", 0.03491f, 0, 250},    {"DRAG LF", -0.2618f, -50, 350}, {"DRAG RT", 0.2618f, -50, 350},
    {"DRAG TR", 0.03491f, 100, 200}, {"BRKT LF", -0.2618f, -50, 300}, {"BRKT RT", 0.2618f, -50, 300},
    {"BRKT UP", 0.03491f, 300, 300}, {"BRKT DN", 0.03491f, -200, 350},
};

bool IsPlayer(const Aircraft* a) { return a == PlayerAircraft || (a->flags & kEntityLocalPlayer); }
bool IsBomber(uint32_t code) { return code >= kTypeB24 && code <= kTypeB26; }
bool IsHeavyBomber(uint32_t code) { return code == kTypeB24 || code == kTypeB17; }
bool Escorts(uint32_t code) { return code == kTypeP51 || code == kTypeP47 || code == kTypeSPITFIRE; }
bool Tactic(int t) { return t >= 6 && t <= 13; }

int Bombs(Aircraft* a) { return a->weapons ? WeaponCountBombs(a->weapons) : 0; }
int Rockets(Aircraft* a) { return a->weapons ? WeaponCountRockets(a->weapons) : 0; }

float AttackLoadLimit(Aircraft* a) { return Bombs(a) ? 4.5f : Rockets(a) ? 5.5f : 8.0f; }

bool Present(Entity* m) { return m && EntityFindById(m->id) == m; }
float Damage(Entity* e) { return e && e->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(e)->damagePercent : 0; }

Aggregate* FlightOf(Aircraft* a) {
  return a->parent && a->parent->ClassWord() == kClassAggregate ? static_cast<Aggregate*>(a->parent) : nullptr;
}

// The tactic of a flight member's pilot, 0 when it has none.
int TacticOf(Entity* m) {
  AIPilot* p = Present(m) ? AIPilotOf(m) : nullptr;
  return p ? p->combatTactic : 0;
}

int Complement(int t) {
  switch (t) {
    case 6: case 7: case 8: return 9;
    case 9: {
      int r = RandomInt(3);
      return r == 1 ? 6 : r == 2 ? 13 : 12;
    }
    case 10: return 11;
    case 11: return 10;
    case 12: return 13;
    case 13: return 12;
    default: return t;
  }
}

int ChooseTactic(AIPilot* p, Aircraft* a) {
  Aggregate* g = FlightOf(a);
  int members = 0, healthy = 0, place = -1;
  if (g && g->members)
    for (int i = 0; i < g->count && i < g->capacity; i++) {
      Entity* m = g->members[i];
      if (!Present(m)) continue;
      members = i + 1;
      if (Damage(m) < 80) healthy++;
      if (m == a) place = i;
    }
  int taken = 0;
  if (healthy == 3 && place >= 0) {
    int partner;
    switch (place) {
      case 0: partner = members <= 1 ? 0 : 1; break;
      case 1: partner = 0; break;
      case 2: partner = members <= 3 ? 0 : 3; break;
      case 3: partner = 2; break;
      default: partner = place; break;
    }
    if (partner != place && partner < g->count) taken = TacticOf(g->members[partner]);
  } else if (healthy == 2) {
    for (int i = 0; i < g->count && i < g->capacity; i++) {
      Entity* m = g->members[i];
      if (m == a || !Present(m) || !(Damage(m) < 80)) continue;
      if (int t = TacticOf(m)) {
        taken = t;
        break;
      }
    }
  }
  if (taken) return Complement(taken);
  uint32_t code = a->Subtype();
  int t;
  if (!g || members <= 1 || IsBomber(code)) {
    int r = RandomInt(3);
    t = r == 1 ? 12 : r == 2 ? 13 : 6;
  } else {
    switch (RandomInt(10)) {
      case 1: case 4: t = 8; break;
      case 2: case 5: t = 7; break;
      case 3: case 10: t = 6; break;
      case 6: t = 10; break;
      case 7: t = 11; break;
      case 8: t = 12; break;
      case 9: t = 13; break;
      default: t = 0; break;
    }
    if (AIPilotAttackStateFor(p, code) == kPilotSlash && (t == 7 || t == 8 || t == 10 || t == 11)) t = 12;
  }
  return t;
}

bool Started(const AIPilot* p) { return p->steeringMode == kSteerManoeuvre; }

void RandomBreak(AIPilot* p) {
  static const int kRows[6] = {2, 4, 3, 6, 5, 7};
  int pick = RandomInt(6);
  if (pick >= 1 && pick <= 6) AIPilotStartManoeuvre(p, kRows[pick - 1]);
}

// Steer to the contact's lead point turned into the world.
// Mended: the pursuit laid the fuselage's axis on the lead point and forced hard steering every
// frame. The forward guns point a little up (the P-51's by 2 degrees, further than they swing),
// so with the nose on the lead they could not bear; and hard steering banks towards a point a
// few degrees off as if it lay far round, so the nose hunted from side to side and seldom came
// within the guns' swing (three Bf 109s fired 14 rounds in a three-minute fight). The guns'
// line is laid on the lead, and the steering steps hand over between hard and gentle steering
// as the point nears the nose, as they do elsewhere.
void Pursue(AIPilot* p, Aircraft* a, ContactNode* n, float speed) {
  float lead[3] = {n->lead[0], n->lead[1], n->lead[2]}, line[2] = {0, 0};
  if (lead[2] > 0 && AIGunsRestLine(a->weapons, line)) {
    lead[0] -= lead[2] * std::tan(line[0]);
    lead[1] -= lead[2] * std::tan(line[1]);
  }
  float w[3];
  MathBodyToWorld(a->attitude, lead, w);
  for (int i = 0; i < 3; i++) p->steerPoint[i] = a->position[i] + w[i];
  p->desiredSpeed = speed;
  // Changed from the original: the pursuit's speed was never below the pilot's own, so a
  // fighter that came upon a slower target ran past it in a few seconds, through the guns'
  // range before its nose was on (a P-51 at 175 m/s on a Bf 109 limping at 65 m/s). Within
  // 1500 of a target ahead that is not coming head-on it closes at an overtake that shrinks
  // with the range: the target's speed plus 0.1 mph a metre, not below 175 mph.
  Entity* target = EntityFindById(n->id);
  if (target && n->lead[2] > 0 && n->range < 1500 && std::fabs(n->course) < 2.35619f)
    p->desiredSpeed = std::fmin(p->desiredSpeed, std::fmax(target->airspeed * 2.237f + 0.1f * n->range, 175.0f));
}

void Lag(AIPilot* p, ContactNode* n) {
  p->substate = 4;
  n->lead[2] *= 1.5f;
  n->lead[0] *= 0.5f;
  n->lead[1] *= 0.5f;
}

// The relative position 2 s ahead, as a steer point; the steering mode stays.
void Predicted(AIPilot* p, Aircraft* a, ContactNode* n, float speed) {
  AIPredictRelative(p, n);
  float w[3];
  MathBodyToWorld(a->attitude, n->lead, w);
  for (int i = 0; i < 3; i++) p->steerPoint[i] = a->position[i] + w[i];
  p->desiredSpeed = speed;
}

bool DeadAhead(const ContactNode* n, float bank) {
  return std::fabs(n->aimElevation) <= 0.08726646f && std::fabs(n->aimAzimuth) <= 0.03491f && std::fabs(bank) <= 0.7854f;
}

// Tune or lag for a target ahead, not crossing (shared by both trees).
void TuneOrLag(AIPilot* p, ContactNode* n) {
  if (n->climb <= 0.5236f) {
    AIPilotTuneLead(p, n);
    if (n->range < 500) AIPilotTuneLead(p, n);
  } else if (p->substate == 4) {
    if (RandomChancePerSecond(4))
      AIPilotTuneLead(p, n);
    else
      Lag(p, n);
  } else if (p->substate == 5 && RandomChancePerSecond(4) &&
             (n->aimElevation > 0.34907f || std::fabs(n->aimAzimuth) > 0.2618f)) {
    Lag(p, n);
  } else {
    AIPilotTuneLead(p, n);
  }
}

float Ground(const float at[3]) { return TerrainHeightAt(at, nullptr); }

}  // namespace

const char* AICombatTacticName(int t) { return Tactic(t) ? kTactics[t - 6].name : ""; }

const char* AIAttackSubstateName(int s) {
  switch (s) {
    case 0: return "NON AGGRESSIVE";
    case 4: return "LAG PURSUIT";
    case 5: return "AGGRESSIVE";
    default: return "";
  }
}

int AIPilotAttackStateFor(AIPilot* p, uint32_t target) {
  if (target == kTypeME262) return kPilotTurnFight;
  if ((target >= kTypeB24 && target <= kTypeB26) || target == kTypeC47 || target == kTypeV1) return kPilotSlash;
  Aircraft* a = aicommon::PilotAircraft(p);
  uint32_t own = a ? a->Subtype() : 0;
  switch (own) {
    case kTypeP51:
    case kTypeSPITFIRE: return RandomInt(10) < 3 ? kPilotSlash : kPilotTurnFight;
    case kTypeP38:
    case kTypeP47:
    case kTypeBF109:
    case kTypeFW190: {
      int r = RandomInt(10);
      if (target == kTypeP51) return r < 3 ? kPilotTurnFight : kPilotSlash;
      if (target == kTypeP38 || target == kTypeP47 || target == kTypeBF109 || target == kTypeFW190)
        return r < 6 ? kPilotTurnFight : kPilotSlash;
      return r < 3 ? kPilotTurnFight : kPilotSlash;
    }
    case kTypeME262: return RandomInt(10) < 2 ? kPilotTurnFight : kPilotSlash;
    default: return kPilotSlash;
  }
}

namespace {

// Back to cruise: the air target and its tactic go with the fight.
// Mended: a pilot whose air target left the contact list (destroyed, out of range, or too badly
// damaged to count) cruised on with it still as its air target and its tactic, which the
// overlay and the views showed as a fight it never flew.
void BackToCruise(AIPilot* p) {
  p->state = kPilotCruise;
  p->substate = 0;
  p->targetIds[0] = -1;
  p->combatTactic = 0;
}

// The first steps of the combat and attack states: the aircraft lists refreshed; with no enemy
// listed the pilot cruises on (null); the player's aircraft on autopilot drops its stores.
Aircraft* FightingAircraft(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return nullptr;
  AIContactsUpdateAircraft(p, 1);
  if (!p->enemyAircraft) {
    BackToCruise(p);
    return nullptr;
  }
  if (IsPlayer(a) && AutopilotFlag && a->weapons) WeaponJettisonStores(a->weapons);
  return a;
}

}  // namespace

void AIPilotStateCombat(AIPilot* p) {
  Aircraft* a = FightingAircraft(p);
  if (!a) return;
  bool flies = AIPilotFlies(a);
  uint32_t code = a->Subtype();
  if (IsHeavyBomber(code)) {
    p->state = kPilotTurnFight;
    return;
  }
  float limit;
  if (code == kTypeAR234 || code == kTypeHE111 || code == kTypeJU88 || code == kTypeB26 || code == kTypeC47 ||
      code == kTypeV1) {
    limit = 1.75f;
    // They fire nothing, but still need an air target to fly at.
    AIBearingSolutionAll(p, p->enemyAircraft);
    AIForwardGunsPickTarget(p, 0);
  } else if (code == kTypeP51 || code == kTypeP47) {
    AIForwardGunsEscort(p);
    limit = AttackLoadLimit(a);
  } else {
    AIForwardGuns(p);
    limit = Bombs(a) ? 4.5f : 8.0f;
  }
  ContactNode* n = FindContact(p->enemyAircraft, p->targetIds[0]);
  Entity* target = n ? EntityFindById(n->id) : nullptr;
  if (!n || !target) {
    BackToCruise(p);
    return;
  }
  if (p->combatTactic == 0) p->combatTactic = ChooseTactic(p, a);
  if (Tactic(p->combatTactic)) {
    if (!(n->flags & kContactTurret)) AITurretSolution(p, n, a->weapons ? a->weapons->guns : nullptr);
    // Mended: the intercept point was set once, when the tactic was chosen, and then flown to
    // while the target flew on, dived away or was replaced by another air target: the pilot
    // chased a point kilometres from any enemy. It is set anew every frame from the present
    // air target.
    const TacticRow& row = kTactics[p->combatTactic - 6];
    AIPilotSetInterceptPoint(p, a, target, n, row.angle, row.height, row.speed);
    AIPilotPressAttack(p, n);
    if (Started(p)) return;
    limit = 3.0f;
  } else {
    p->state = AIPilotAttackStateFor(p, code);
    p->substate = 0;
    p->combatTactic = 0;
  }
  if (flies) AIPilotSteer(p, limit);
}

void AIPilotStateAttack(AIPilot* p) {
  Aircraft* a = FightingAircraft(p);
  if (!a) return;
  uint32_t code = a->Subtype();
  if (IsHeavyBomber(code)) return;
  if (Escorts(code))
    AIForwardGunsEscort(p);
  else
    AIForwardGuns(p);
  float limit = AttackLoadLimit(a);
  int32_t tail = -1;
  if (RandomChancePerSecond(5) && AIPilotFindTail(p, &tail)) p->targetIds[0] = tail;
  ContactNode* n = FindContact(p->enemyAircraft, p->targetIds[0]);
  if (!n || !EntityFindById(n->id)) {
    BackToCruise(p);
    return;
  }
  if (!(n->flags & kContactTurret)) AITurretSolution(p, n, a->weapons ? a->weapons->guns : nullptr);
  if (n->range > 3500 - 750 * std::cos(n->course) * std::cos(n->aimElevation)) {
    p->state = kPilotCombat;
    p->substate = 0;
    p->combatTactic = 0;
    return;
  }
  if (!AIPilotFlies(a)) return;
  if (AIFindTargetAhead(p, 150, p->friendAircraft) != -1) {
    RandomBreak(p);
    return;
  }
  int32_t ahead = AIFindEnemyAhead(p, 250 - 300 * std::cos(n->course));
  if (ahead != -1) {
    if (ahead != static_cast<int32_t>(n->id)) {
      RandomBreak(p);
      return;
    }
    float x = n->lead[0], y = n->lead[1];
    int row = -1;
    if (std::fabs(y) > std::fabs(x)) {
      if (y < 0 && !(n->climb > 0)) row = 2;
      else if (y > 0 && !(n->climb < 0)) row = 9;
    }
    if (row < 0) row = x < 0 ? 3 : 4;
    AIPilotStartManoeuvre(p, row);
    return;
  }
  if (p->state == kPilotSlash)
    AIPilotAttackPass(p, n);
  else
    AIPilotAttackClose(p, n);
  if (Started(p)) return;
  AIPilotSteer(p, limit);
}

void AIPilotAttackClose(AIPilot* p, ContactNode* n) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !n) return;
  float own = a->airspeed * 2.237f, speed = a->airspeed;
  float pitch = FoldHalfPi(a->attitude[1]), bank = WrapPi(a->attitude[2]);
  float az = std::fabs(n->aimAzimuth), el = n->aimElevation, course = std::fabs(n->course);
  if (el > 1.0471976f) {
    if (course >= 1.3089969f) {
      AIPilotTuneLeadSide(p, n);
    } else if (p->substate == 4) {
      if (RandomChancePerSecond(4))
        AIPilotTuneLeadSide(p, n);
      else
        AIPilotTuneLead(p, n);
    } else if (p->substate == 5 && RandomChancePerSecond(4)) {
      Lag(p, n);
    } else {
      AIPilotTuneLead(p, n);
    }
    Pursue(p, a, n, std::fmax(own, 290.0f));
  } else if (el < -0.7854f) {
    p->substate = 0;
    Pursue(p, a, n, std::fmax(own, 290.0f));
  } else if (az >= 0.7854f && az <= 2.35619f) {
    Predicted(p, a, n, std::fmax(0.02f * n->range + own, 320.0f));
    if (pitch > -0.7854f && pitch < 0.2618f) {
      bool go = speed < 67 ? RandomChancePerSecond(2) : speed < 89 ? RandomChancePerSecond(7)
                : speed < 112 ? RandomChancePerSecond(10) : false;
      if (go) AIPilotStartManoeuvre(p, 8);
    }
  } else if (az > 2.35619f) {
    int row = -1;
    if (course < 1.0471976f) {
      if (RandomChancePerSecond(1) && n->range < 600 && std::fabs(n->closing) < 22) {
        RandomBreak(p);
        return;
      }
    } else if (course > 2.35619f && n->range < 100) {
      bool breakOk = pitch < 0.2618f || own > 275;
      int r = RandomInt(6);
      bool low = breakOk && pitch > -0.5236f;
      if (bank > 0 && bank < 1.57079f) {
        row = r == 1 ? (low ? 8 : -1) : r == 2 ? (breakOk ? 2 : -1) : r == 3 ? 4 : r == 4 ? 6 : -1;
      } else if (bank < 0 && bank > -1.57079f) {
        row = r == 1 ? (low ? 8 : -1) : r == 2 ? (breakOk ? 2 : -1) : r == 3 ? 3 : r == 4 ? 0 : -1;
      } else {
        row = r == 1 ? (low ? 8 : -1) : r == 2 ? 7 : r == 3 ? 3 : -1;
      }
    }
    if (row >= 0) {
      AIPilotStartManoeuvre(p, row);
      return;
    }
    Predicted(p, a, n, std::fmax(100 + own, 290.0f));
  } else if (course <= 2.35619f) {
    if (course >= 1.3089969f) {
      p->substate = 0;
      Pursue(p, a, n, std::fmax(own, 290.0f));
    } else {
      TuneOrLag(p, n);
      Pursue(p, a, n, std::fmax(0.04f * n->range + own, 175.0f));
    }
  } else {
    if (RandomChancePerSecond(4) && n->range < 1000) {
      static const int kRows[4] = {3, 10, 11, 2};
      int r = RandomInt(4);
      if (r >= 1 && r <= 4) {
        AIPilotStartManoeuvre(p, kRows[r - 1]);
        return;
      }
    }
    if (DeadAhead(n, bank))
      p->substate = 0;
    else
      AIPilotTuneLead(p, n);
    Pursue(p, a, n, std::fmax(own, 290.0f));
  }
}

void AIPilotAttackPass(AIPilot* p, ContactNode* n) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !n) return;
  Entity* target = EntityFindById(n->id);
  if (!target) return;
  float own = a->airspeed * 2.237f, speed = a->airspeed;
  float pitch = FoldHalfPi(a->attitude[1]), bank = WrapPi(a->attitude[2]);
  float az = std::fabs(n->aimAzimuth), el = n->aimElevation, course = std::fabs(n->course);
  bool extend = false, climbOut = false;
  if (el <= -0.7854f) {
    extend = true;
  } else if (el > 1.0471976f) {
    if (speed < 133) {
      extend = true;
    } else {
      if (course >= 1.3089969f)
        AIPilotTuneLeadSide(p, n);
      else
        AIPilotTuneLead(p, n);
      Pursue(p, a, n, std::fmax(own, 350.0f));
    }
  } else if (az < 1.0471976f) {
    if (course <= 2.35619f && course >= 1.3089969f) {
      p->substate = 0;
      Pursue(p, a, n, std::fmax(own, 350.0f));
    } else if (course <= 2.35619f) {
      TuneOrLag(p, n);
      Pursue(p, a, n, std::fmax(0.0667f * n->range + own, 175.0f));
      if (n->range < 150) {
        extend = true;
        climbOut = n->lead[1] < 0;
      }
    } else {
      if (DeadAhead(n, bank))
        p->substate = 0;
      else
        AIPilotTuneLead(p, n);
      Pursue(p, a, n, std::fmax(75 + own, 405.0f));
    }
  } else {
    if (az <= 2.35619f || course >= 1.0471976f) {
      extend = true;
    } else if (n->range <= 2000) {
      if (RandomChancePerSecond(1) && n->range < 600 && n->closing > -22) {
        static const int kRows[6] = {2, 4, 3, 6, 5, 7};
        int r = RandomInt(6);
        if (r >= 1 && r <= 6) {
          AIPilotStartManoeuvre(p, kRows[r - 1]);
          return;
        }
      }
    } else {
      float tx = a->velocity[0], tz = a->velocity[2], len = std::sqrt(tx * tx + tz * tz);
      if (len > 0) tx /= len, tz /= len;
      p->steerPoint[0] = a->position[0] - 500 * tx;
      p->steerPoint[2] = a->position[2] - 500 * tz;
      p->steerPoint[1] = a->position[1] + 1900 * std::cos(pitch);
      p->desiredSpeed = 400;
    }
  }
  if (!extend) return;
  float reach = 400 + 500 * std::cos(std::fmax(course, 1.57079f));
  if ((n->range > reach && speed > 134) || p->substate == 9) {
    AIPilotStartManoeuvre(p, std::fabs(bank) < 1.0471976f ? 12 : bank < 0 ? 3 : 4);
    return;
  }
  if (a->position[1] - target->position[1] <= 300) {
    float tx = a->velocity[0], tz = a->velocity[2], len = std::sqrt(tx * tx + tz * tz);
    if (len > 0) tx /= len, tz /= len;
    float rise;
    if (speed > 156 || (speed > 134 && pitch > 0) || climbOut)
      rise = 500 * std::sin(0.2618f);
    else if (speed >= 89)
      rise = -500 * std::sin(0.174532925f);
    else if (speed >= 67)
      rise = -500 * std::sin(0.5236f);
    else
      rise = -500 * std::sin(0.7854f);
    p->steerPoint[0] = a->position[0] + 500 * tx;
    p->steerPoint[2] = a->position[2] + 500 * tz;
    p->steerPoint[1] = a->position[1] + rise;
    float ground = Ground(p->steerPoint);
    if (p->steerPoint[1] < ground + 100) p->steerPoint[1] = ground + 150;
  } else {
    float bearing = 0;
    MathAnglesToPoint(a->position, target->position, &bearing, nullptr, nullptr);
    p->steerPoint[0] = a->position[0] + 500 * std::sin(bearing);
    p->steerPoint[2] = a->position[2] + 500 * std::cos(bearing);
    p->steerPoint[1] = target->position[1] + 25 + (n->range > 1000 ? 300 : 0);
  }
  p->desiredSpeed = 500;
}
