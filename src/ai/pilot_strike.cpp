// Ground attack: the strike on a waypoint's ground target (state 12) and the attack on the
// vehicles of a class near an armed waypoint (state 13), with their runs: low-level, dive and
// level bombing, rockets, strafing and the flying bomb.
#include <cmath>

#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "app/clock.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightrecords.h"
#include "flight/pilot.h"
#include "flight/weapons.h"
#include "sky/hudtext.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/waypoints.h"

using aicommon::Distance;
using aicommon::FindContact;
using aicommon::FoldHalfPi;
using aicommon::Horizontal;
using aicommon::WrapPi;

namespace {

// Upper bound for a drop in ReleasePoint: a miss that starts growing at 150 or more, as on a badly
// aimed pass, releases nothing.
constexpr float kReleaseMiss = 150.0f;

bool IsPlayer(const Aircraft* a) { return a == PlayerAircraft || (a->flags & kEntityLocalPlayer); }
// A range test on the type codes, so it depends on their order: a code inserted between these two
// counts as a bomber too.
bool IsBomber(uint32_t code) { return code >= kTypeB24 && code <= kTypeB26; }
bool IsHeavyBomber(uint32_t code) { return code == kTypeB24 || code == kTypeB17; }

// These counts are 0 without a weapon block, so a caller that got a count above 0 may use
// a->weapons without testing it again.
int Bombs(Aircraft* a) { return a->weapons ? WeaponCountBombs(a->weapons) : 0; }
int Rockets(Aircraft* a) { return a->weapons ? WeaponCountRockets(a->weapons) : 0; }
int Ammo(Aircraft* a) { return a->weapons ? WeaponTotalAmmo(a->weapons) : 0; }

float GroundAt(const float at[3]) { return TerrainHeightAt(at, nullptr); }

// A point `distance` from the aircraft along a heading, `above` over the ground there.
void PointOnHeading(AIPilot* p, const Aircraft* a, float heading, float distance, float above) {
  // Heading 0 points along +z, hence sine for x and cosine for z. Both must be set before the
  // ground height under the new point is looked up.
  p->steerPoint[0] = a->position[0] + distance * std::sin(heading);
  p->steerPoint[2] = a->position[2] + distance * std::cos(heading);
  p->steerPoint[1] = GroundAt(p->steerPoint) + above;
}

float BearingTo(const Aircraft* a, const float to[3]) {
  float bearing = 0;
  MathAnglesToPoint(a->position, to, &bearing, nullptr, nullptr);
  return bearing;
}

// The direction of flight over the ground, which differs from the nose heading in attitude[0] when
// the aircraft slips.
float Track(const Aircraft* a) { return std::atan2(a->velocity[0], a->velocity[2]); }

// When the ground `ahead` metres along the track comes within 100 of the aircraft, the steer
// point becomes that point `above` over the ground.
void TerrainLookAhead(AIPilot* p, const Aircraft* a, float ahead, float above) {
  float at[3];
  float t = Track(a);
  at[0] = a->position[0] + ahead * std::sin(t);
  at[2] = a->position[2] + ahead * std::cos(t);
  at[1] = GroundAt(at);
  // Ground at 300 ahead of an aircraft at 380 gives 400 > 380, so with `above` 125 the steer point
  // moves to height 425. This overwrites the point the run has just chosen, so it has to be called
  // after that choice.
  if (at[1] + 100 > a->position[1]) {
    p->steerPoint[0] = at[0], p->steerPoint[2] = at[2];
    p->steerPoint[1] = at[1] + above;
  }
}

// Each class keeps its own damage field, so the cast follows the class word. Other classes report
// 0 and so never count as destroyed.
float Damage(Entity* e) {
  switch (e->ClassWord()) {
    case kClassAircraft: return static_cast<Aircraft*>(e)->damagePercent;
    case kClassVehicle: return static_cast<GroundVehicle*>(e)->damagePercent;
    case kClassStructure: return static_cast<Structure*>(e)->damagePercent;
    default: return 0;
  }
}

// A member counts only while the registry still resolves its id to this same object; an empty slot
// fails first.
bool Present(Entity* m) { return m && EntityFindById(m->id) == m; }

Aggregate* FlightOf(Aircraft* a) {
  return a->parent && a->parent->ClassWord() == kClassAggregate ? static_cast<Aggregate*>(a->parent) : nullptr;
}

// The first living member of the aircraft's flight (the aircraft itself without a flight).
Aircraft* FirstLiving(Aircraft* a) {
  Aggregate* g = FlightOf(a);
  if (!g || !g->members) return a;
  for (int i = 0; i < g->count && i < g->capacity; i++) {
    Entity* m = g->members[i];
    if (Present(m) && m->ClassWord() == kClassAircraft && m->IsAlive()) return static_cast<Aircraft*>(m);
  }
  // With no living member found the aircraft is its own leader, so the level bombing run still has
  // someone to aim.
  return a;
}

// The aircraft's place in its flight counting present members, 1 for the first.
int MemberNumber(Aircraft* a) {
  Aggregate* g = FlightOf(a);
  if (!g || !g->members) return 1;
  // Wrecks that are still registered are counted, as only presence is tested. With the first slot
  // empty, the aircraft in the third slot gets number 2.
  int n = 0;
  for (int i = 0; i < g->count && i < g->capacity; i++) {
    Entity* m = g->members[i];
    if (!Present(m)) continue;
    n++;
    if (m == a) return n;
  }
  return 1;
}

// Meets enemy aircraft: heavy bombers fire their gunners and fly on; every other type takes up
// the fight, jettisoning its stores. True when the state changed.
bool MeetEnemies(AIPilot* p, Aircraft* a, bool heavyFightsOn) {
  if (!p->enemyAircraft) return false;
  uint32_t code = a->Subtype();
  if (IsHeavyBomber(code)) {
    // The strike state passes true and the armed state false, so heavy bombers in the armed state
    // do not fire from here. Either way they keep their state and their bombs.
    if (heavyFightsOn) AIPilotFireGuns(p);
    return false;
  }
  // Substate and tactic restart from 0 because the numbers left by the ground attack mean
  // something else in combat. The state changes even when AIPilotFlies is false; only the boost
  // and the stores depend on it.
  p->state = kPilotCombat;
  p->substate = 0;
  p->combatTactic = 0;
  if (AIPilotFlies(a) && a->weapons) {
    FlightCoefficients* k = a->coefficients;
    if (code == kTypeBF109 && k && k->boostTimeLeft > 0) k->boostSwitch = 1;
    WeaponJettisonStores(a->weapons);
  }
  return true;
}

// Runs last in both states, on the steer point and speed that the run has set. A scripted
// manoeuvre gets the throttle step but neither steering step, which would otherwise overwrite its
// mode.
void StrikeSteer(AIPilot* p, Aircraft* a) {
  if (!AIPilotFlies(a)) return;
  AIPilotThrottle(p);
  if (p->steeringMode <= kSteerGentle) {
    AIPilotSteerGentle(p);
  } else if (p->steeringMode != kSteerManoeuvre) {
    // The load limit follows what is still carried. AIPilotSteerHard begins to ease the pull at
    // half of it: with bombs on a fighter, from a load of 2.25 towards 4.5.
    float limit = IsBomber(a->Subtype()) ? 1.75f : Bombs(a) ? 4.5f : Rockets(a) ? 5.5f : 8.0f;
    AIPilotSteerHard(p, limit);
  }
}

// The miss has stopped shrinking below the release distance (the best miss follows it down).
bool ReleasePoint(AIPilot* p, float miss) {
  // Misses of 400, 120 and 60 each become the best miss and return false; a following 65 is no
  // longer smaller and lies under 150, so it returns true. bestMiss must be set to a large value
  // before a run, or the first miss already looks like a growing one.
  if (miss < p->bestMiss) {
    p->bestMiss = miss;
    return false;
  }
  return miss < kReleaseMiss;
}

void ReleaseAll(Aircraft* a) {
  if (!a->weapons) return;
  WeaponReleaseBombs(a->weapons);
  WeaponReleaseStores(a->weapons);
}

// One bomb per half second until none is left, then the waypoint's action follows and the step is
// cleared. The overshoot is not carried over: with steps of 0.2 s the next bomb falls after 0.6 s.
void DropNext(AIPilot* p, Aircraft* a) {
  p->timer -= SimClock.scaledStep;
  if (p->timer > 0) return;
  if (Bombs(a) > 0) {
    WeaponReleaseFirstStore(a->weapons);
    WeaponReleaseStores(a->weapons);
    p->timer = 0.5f;
  } else {
    AIPilotWaypointAction(p);
    p->substate = 3;
    p->strikeStep = 0;
  }
}

// Aims every forward gun at the contact and fires when one bears (strafing).
void StrafeFire(AIPilot* p, Aircraft* a, ContactNode* n) {
  WeaponBlock* w = a->weapons;
  if (!w) return;
  bool bears = false;
  // The call stands on the right of |=, so it runs for every gun even after one bears, and each
  // gun gets its aim updated.
  for (GunRecord* g = w->guns; g; g = g->next) bears |= AIFixedGunAim(p, g, n) != 0;
  if (!AIPilotFlies(a)) return;
  // The first gun's aim stands for all of them: a friendly aircraft in that cone, no farther than
  // the target, holds the fire. -1 means that none was found.
  bool friendly = false;
  if (w->guns) {
    float aim[2] = {w->guns->aimYaw, w->guns->aimPitch};
    friendly = AIFindTargetInCone(p, aim, n->range, p->friendAircraft) != -1;
  }
  // A negative lead z puts the aim point behind the nose. The triggers are set either way before
  // WeaponFireGuns runs, so a trigger held from the last step is let go here.
  if (friendly || n->range > 687.5f || n->lead[2] < 0 || !bears)
    WeaponStopAllGuns(w);
  else
    WeaponTriggerAllGuns(w);
  WeaponFireGuns(w);
}

}  // namespace

// The leader aims and drops on its own miss distance; the others never aim but start dropping when
// they see the leader in substate 2. The steer height is left as the waypoint and the formation
// set it.
void AIPilotRunLevelBomb(AIPilot* p, Entity* target) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !target) return;
  // The first living member aims: when the first one is gone, the next leads.
  Aircraft* first = FirstLiving(a);
  if (first == a) {
    if (p->substate == 2) {
      DropNext(p, a);
      return;
    }
    // Far out, the steer point lies 25 km beyond the target on the line through it. Within 2000
    // the present heading is held instead, because the bearing swings quickly as the target passes
    // beneath.
    if (Horizontal(a->position, target->position) > 2000) {
      float b = BearingTo(a, target->position);
      p->steerPoint[0] = target->position[0] + 25000 * std::sin(b);
      p->steerPoint[2] = target->position[2] + 25000 * std::cos(b);
    } else {
      float h = a->attitude[0];
      p->steerPoint[0] = a->position[0] + 15000 * std::sin(h);
      p->steerPoint[2] = a->position[2] + 15000 * std::cos(h);
    }
    if (ReleasePoint(p, AIBombMissDistance(p, target)) && a->weapons) {
      WeaponReleaseFirstStore(a->weapons);
      WeaponReleaseStores(a->weapons);
      // Substate 2 sends the leader's later calls to DropNext and is also the signal the other
      // members watch for.
      p->substate = 2;
      p->timer = 0.5f;
    }
    return;
  }
  if (p->substate == 2) {
    DropNext(p, a);
    return;
  }
  AIPilot* leader = AIPilotOf(first);
  if (leader && leader->state == kPilotStrike && leader->substate == 2) {
    p->substate = 2;
    // A timer of 0 lets the first bomb go on this member's next call, without the half second
    // wait.
    p->timer = 0;
  }
}

void AIPilotRunLowBomb(AIPilot* p, Entity* target) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !target) return;
  float range = Distance(a->position, target->position);
  // Substate 3 is the departure: straight on along the nose until 3000 from the target, then
  // substate 1 begins a new approach. The dive, rocket and strafing runs use the same pair.
  if (p->substate == 3) {
    PointOnHeading(p, a, a->attitude[0], 1000, 1050);
    p->desiredSpeed = 370;
    if (range < 2000) AIPilotLeadSteerPoint(p);
    if (range > 3000) p->substate = 1;
    return;
  }
  // Time to go less two seconds, never negative. At range 3000 and airspeed 100 it is 28 s, so a
  // target moving at 10 is led by 280. Standing still gives 0 instead of a division by zero.
  float t = a->airspeed > 0 ? std::fmax(range / a->airspeed - 2, 0.0f) : 0;
  float at[3];
  for (int i = 0; i < 3; i++) at[i] = target->position[i] + target->velocity[i] * t;
  float b = BearingTo(a, at);
  if (range > 4000) {
    PointOnHeading(p, a, b, 5000, 250);
  } else if (range >= 750) {
    PointOnHeading(p, a, b, 1.1f * range, 150);
    p->desiredSpeed = 250;
  } else {
    // In the last 750 the heading is frozen, so the aircraft passes straight over instead of
    // turning after a bearing that changes fast.
    PointOnHeading(p, a, a->attitude[0], 1.1f * range, 50);
    p->desiredSpeed = 300;
  }
  TerrainLookAhead(p, a, 200, 125);
  // ReleasePoint must stay first in the condition: it updates the best miss, which has to happen
  // even when AIPilotFlies is false.
  if (ReleasePoint(p, AIBombMissDistance(p, target)) && AIPilotFlies(a)) {
    ReleaseAll(a);
    p->substate = 3;
    p->strikeStep = 0;
    p->timer = 35;
  }
}

void AIPilotRunDiveBomb(AIPilot* p, Entity* target) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !target) return;
  float range = Distance(a->position, target->position);
  if (p->substate == 3) {
    PointOnHeading(p, a, a->attitude[0], 1000, 550);
    p->desiredSpeed = 370;
    if (range > 3000) p->substate = 1;
    return;
  }
  if (Horizontal(a->position, target->position) > 1500) {
    PointOnHeading(p, a, BearingTo(a, target->position), 5000, 3050);
    // Refilled on each step of the approach, so the 15 seconds count only from the moment the
    // target is within 1500 horizontally.
    p->timer = 15;
    return;
  }
  for (int i = 0; i < 3; i++) p->steerPoint[i] = target->position[i];
  AIPilotLeadSteerPoint(p);
  // AIPilotThrottle multiplies by 0.447, which makes this about 34 m/s, far below diving speed, so
  // the throttle works to hold the dive back.
  p->desiredSpeed = 75;
  p->timer -= SimClock.scaledStep;
  // Evaluated before the height test so that the best miss is followed from the top of the dive.
  // The bombs go only below 2700.
  bool release = ReleasePoint(p, AIBombMissDistance(p, target));
  if (release && a->position[1] < 2700) {
    if (AIPilotFlies(a)) ReleaseAll(a);
    p->substate = 3;
    p->strikeStep = 0;
    p->timer = 35;
    // Entry 2 of ManoeuvreTable has no roll and 0.55 radians of pitch within 3.5 s: the pull-out.
    // It sets the steering mode, so StrikeSteer leaves the controls alone in this step.
    AIPilotStartManoeuvre(p, 2);
  } else if (p->timer <= 0) {
    // The dive ran out of time without a release: the bombs stay on and the aircraft departs for
    // another pass.
    p->substate = 3;
  }
}

void AIPilotRunRockets(AIPilot* p, Entity* target) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !target) return;
  float range = Distance(a->position, target->position);
  if (p->substate == 3) {
    PointOnHeading(p, a, a->attitude[0], 5000, 750);
    p->desiredSpeed = 370;
    if (range > 3000) p->substate = 1;
    return;
  }
  float b = BearingTo(a, target->position);
  // Once the salvo has begun, the last branch is kept whatever the range, so the aim does not jump
  // between rockets.
  bool firing = p->substate == 7;
  if (range > 4000 && !firing) {
    PointOnHeading(p, a, b, 3000, 500);
    p->timer = 35;
  } else if (range >= 2500 && !firing) {
    PointOnHeading(p, a, b, 1.1f * range, 300);
    p->desiredSpeed = 100;
  } else if (range >= 900 && !firing) {
    PointOnHeading(p, a, b, 1.2f * range, 75);
    p->desiredSpeed = 90;
  } else {
    PointOnHeading(p, a, b, 1.2f * range, 5);
    p->desiredSpeed = 300;
  }
  // Close in the terrain look-ahead is left out, since it would lift the steer point off the
  // target during the descent.
  if (range < 2000)
    AIPilotLeadSteerPoint(p);
  else
    TerrainLookAhead(p, a, 300, 150);
  p->timer -= SimClock.scaledStep;
  // One release every 0.33 s until the rockets are gone. AIPilotRecover counts down the same timer
  // and continues the salvo in substate 7, so the two must agree.
  if (firing) {
    if (p->timer <= 0) {
      if (Rockets(a) > 0 && AIPilotFlies(a)) {
        WeaponReleaseRockets(a->weapons);
        WeaponReleaseStores(a->weapons);
        p->timer = 0.33f;
      } else {
        p->substate = 3;
        p->strikeStep = 0;
        p->timer = 0;
      }
    }
    return;
  }
  if (range < 1000) {
    float elevation = 0;
    MathAnglesToPoint(a->position, target->position, nullptr, &elevation, nullptr);
    float pitchErr = std::fabs(FoldHalfPi(elevation - a->attitude[1]));
    float headingErr = std::fabs(WrapPi(b - a->attitude[0]));
    // The first release needs the nose within 1 degree of the target in pitch and 4 degrees in
    // heading, at a range under 1000.
    if (pitchErr <= 0.017453292f && headingErr < 0.06981f && AIPilotFlies(a) && Rockets(a) > 0) {
      WeaponReleaseRockets(a->weapons);
      WeaponReleaseStores(a->weapons);
      p->timer = 0.33f;
      p->substate = 7;
      return;
    }
  }
  if (p->timer <= 0) {
    p->substate = 3;
    p->strikeStep = 0;
    p->timer = 35;
  }
}

void AIPilotRunStrafe(AIPilot* p, Entity* target) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !target) return;
  float range = Distance(a->position, target->position);
  if (p->substate == 3) {
    PointOnHeading(p, a, Track(a), 5000, 750);
    p->desiredSpeed = 370;
    p->timer = 45;
    if (range > 3000) p->substate = 1;
    return;
  }
  // The members come in side by side, each turned a little further.
  float b = BearingTo(a, target->position) + static_cast<float>(MemberNumber(a) - 1) * std::atan2(100.0f, range);
  // The offset in b keeps neighbours about 100 apart: at range 3000 the third member turns by 2 *
  // 0.033 radians, some 200 to the side. It acts only beyond 2500; nearer in, each member steers
  // by its own gun solution.
  if (range > 4000) {
    PointOnHeading(p, a, b, 3000, 500);
    p->timer = 45;
  } else if (range >= 2500) {
    PointOnHeading(p, a, b, 1.1f * range, 300);
    p->desiredSpeed = 220;
    p->substate = 1;
  } else {
    // A target missing from the contact list gets a blank local node holding just its id, so the
    // gun solution has somewhere to write. The node lasts only for this block and must not be
    // linked into the list.
    ContactNode* n = FindContact(p->enemyVehicles, static_cast<int32_t>(target->id));
    ContactNode local{};
    if (!n) {
      local.id = target->id;
      n = &local;
    }
    AIGunLeadSolution(p, n);
    float w[3];
    // The lead is in body axes; it is turned into world axes and added to the position to become a
    // steer point.
    MathBodyToWorld(a->attitude, n->lead, w);
    for (int i = 0; i < 3; i++) p->steerPoint[i] = a->position[i] + w[i];
    if (range >= 700) {
      p->steerPoint[1] += 50;
      // With the nose more than 30 degrees down before the firing range of 700, the pass is given
      // up.
      if (FoldHalfPi(a->attitude[1]) < -0.5236f) p->substate = 3;
    } else {
      AIPilotLeadSteerPoint(p);
      p->desiredSpeed = 155;
      StrafeFire(p, a, n);
      // Inside 250 the guns are stopped before the pull-out, because StrafeFire, which would
      // release the triggers, is not called during the departure.
      if (range < 250) {
        p->substate = 3;
        if (AIPilotFlies(a) && a->weapons) WeaponStopAllGuns(a->weapons);
        AIPilotStartManoeuvre(p, 2);
        return;
      }
    }
  }
  if (range > 2000) TerrainLookAhead(p, a, 300, 150);
  p->timer -= SimClock.scaledStep;
  if (p->timer <= 0) {
    p->substate = 3;
    p->strikeStep = 0;
    p->timer = 35;
  }
}

void AIPilotRunFlyingBomb(AIPilot* p, Entity* target) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a || !target) return;
  float range = Distance(a->position, target->position);
  float b = BearingTo(a, target->position);
  if (range > 4000) {
    PointOnHeading(p, a, b, 3000, 500);
  } else if (range >= 900) {
    PointOnHeading(p, a, b, 1.2f * range, 75);
    p->desiredSpeed = 150;
  } else {
    // The point lies 5 below the ground and beyond the target, so the path ends in the ground.
    // Substate 10 switches off the terrain pull-up in AIPilotSteerGentle, which would otherwise
    // level it out.
    PointOnHeading(p, a, b, 1.2f * range, -5);
    p->desiredSpeed = 300;
    p->substate = 10;
  }
}

void AIPilotStateStrike(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  uint32_t code = a->Subtype();
  if (code != kTypeV1) {
    if (RandomChancePerSecond(7)) AIContactsUpdateAircraft(p, 1);
    if (MeetEnemies(p, a, true)) return;
  }
  Entity* target = p->targetIds[11] == -1 ? nullptr : EntityFindById(static_cast<uint32_t>(p->targetIds[11]));
  if (!target) {
    // Only the player is told of a target that is not there; every other aircraft flies on to
    // its next waypoint rather than circling on the spot.
    if (IsPlayer(a)) {
      HudTextSetStatus(HudText, "Invalid Strike Target", 3.0f);
      return;
    }
    WaypointNext(a);
    p->state = kPilotCruise;
    p->substate = 0;
    p->strikeStep = 0;
    return;
  }
  // A structure is finished above 100 percent and a vehicle already above 80. Other classes are
  // never finished, so a strike on one ends by another path.
  bool finished = (target->ClassWord() == kClassStructure && Damage(target) > 100) ||
                  (target->ClassWord() == kClassVehicle && Damage(target) > 80);
  if (finished && code != kTypeV1) {
    WaypointNext(a);
    p->state = kPilotCruise;
    AIPilotWaypointAction(p);
    p->strikeStep = 0;
    return;
  }
  // The waypoint supplies the default course and speed. It has to come before the formation and
  // the runs, which overwrite them.
  WaypointGetCurrent(a, p->steerPoint, &p->desiredSpeed);
  AIPilotKeepFormation(p);
  if (Distance(a->position, target->position) >= 10000) {
    p->timer = 40;
  } else if (Bombs(a)) {
    // The kind of run is chosen once and kept: a fighter starting its dive at 2500 stays with step
    // 3 after sinking below 2100. A finished drop sets the step to 0, which brings a new choice
    // and a fresh best miss.
    if (p->strikeStep != 1 && p->strikeStep != 3 && p->strikeStep != 4) {
      p->strikeStep = IsBomber(code) ? 4 : a->position[1] >= 2100 ? 3 : 1;
      p->bestMiss = 999.0f;
    }
    if (p->strikeStep == 4)
      AIPilotRunLevelBomb(p, target);
    else if (p->strikeStep == 3)
      AIPilotRunDiveBomb(p, target);
    else
      AIPilotRunLowBomb(p, target);
  } else if (Rockets(a)) {
    p->strikeStep = 2;
    AIPilotRunRockets(p, target);
  } else if (code == kTypeV1) {
    AIPilotRunFlyingBomb(p, target);
  } else {
    AIPilotWaypointAction(p);
    p->strikeStep = 0;
  }
  StrikeSteer(p, a);
}

void AIPilotStateArmed(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  uint32_t code = a->Subtype();
  if (RandomChancePerSecond(7)) AIContactsUpdateAircraft(p, 1);
  if (MeetEnemies(p, a, false)) return;
  // Without a target the area is searched for the wanted class; with one, the existing list is
  // only refreshed.
  if (p->targetIds[11] == -1)
    AIContactsUpdateVehicleClass(p, p->groundTargetClass, static_cast<float>(p->groundSearchRange));
  else
    AIContactsRefreshVehicleClass(p);
  WaypointGetCurrent(a, p->steerPoint, &p->desiredSpeed);
  AIPilotKeepFormation(p);
  if (!p->enemyVehicles) {
    p->targetIds[11] = -1;
    AIPilotWaypointAction(p);
    p->strikeStep = 0;
    StrikeSteer(p, a);
    return;
  }
  // A target that has left the list is dropped here, so the choice below replaces it in the same
  // step.
  if (p->targetIds[11] != -1 && !FindContact(p->enemyVehicles, p->targetIds[11])) p->targetIds[11] = -1;
  if (p->targetIds[11] == -1) {
    // The head of the list, passing over the vehicles other members attack; once round the
    // list at most (when every vehicle is taken the head is shared).
    auto taken = [&](uint32_t id) {
      Aggregate* g = FlightOf(a);
      if (!g || !g->members) return false;
      for (int i = 0; i < g->count && i < g->capacity; i++) {
        Entity* m = g->members[i];
        if (m == a || !Present(m)) continue;
        AIPilot* other = AIPilotOf(m);
        // A claim holds only while the other member is on its attack (substate 1) and is itself
        // damaged less than 80 percent. A member that is departing frees its vehicle.
        if (other && other->state == kPilotArmed && other->substate == 1 && Damage(m) < 80 &&
            other->targetIds[11] == static_cast<int32_t>(id))
          return true;
      }
      return false;
    };
    ContactNode* pick = p->enemyVehicles;
    for (ContactNode* n = p->enemyVehicles; n; n = n->next)
      if (!taken(n->id)) {
        pick = n;
        break;
      }
    p->targetIds[11] = static_cast<int32_t>(pick->id);
    p->substate = 1;
    p->bestMiss = 999.9f;
    p->timer = 45;
  }
  Entity* target = EntityFindById(static_cast<uint32_t>(p->targetIds[11]));
  // Heavy bombers choose a target but make no run at it; they keep to the waypoint course and
  // formation.
  if (target && !IsHeavyBomber(code)) {
    bool high = a->position[1] >= 2100;
    if (Bombs(a)) {
      if (p->strikeStep == 0) p->strikeStep = high ? 3 : 1;
      if (p->strikeStep == 3)
        AIPilotRunDiveBomb(p, target);
      else {
        p->strikeStep = 1;
        AIPilotRunLowBomb(p, target);
      }
    } else if (Rockets(a)) {
      p->strikeStep = 2;
      AIPilotRunRockets(p, target);
    } else if (Ammo(a) > 100) {
      p->strikeStep = 5;
      AIPilotRunStrafe(p, target);
    } else {
      p->strikeStep = 0;
    }
  }
  StrikeSteer(p, a);
}
