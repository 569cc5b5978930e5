// The computer pilot's think: pilot death, the damage checks, the state machine, the cruise
// along the waypoints, the damaged flight that puts the aircraft down, and the bail-out.
#include <cmath>

#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "app/clock.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightrecords.h"
#include "flight/pilot.h"
#include "flight/weapons.h"
#include "render/ambient.h"
#include "render/behaviour.h"
#include "render/model.h"
#include "sky/hudtext.h"
#include "sound/radio.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/waypoints.h"


namespace {

bool IsPlayer(const Aircraft* a) { return a == PlayerAircraft || (a->flags & kEntityLocalPlayer); }
// A range test: a type whose code falls between kTypeB24 and kTypeB26 counts as a bomber, so the
// order of the codes matters here.
bool IsBomber(uint32_t code) { return code >= kTypeB24 && code <= kTypeB26; }
bool IsHeavyBomber(uint32_t code) { return code == kTypeB24 || code == kTypeB17; }

int Bombs(Aircraft* a) { return a->weapons ? WeaponCountBombs(a->weapons) : 0; }
int Rockets(Aircraft* a) { return a->weapons ? WeaponCountRockets(a->weapons) : 0; }
int Ammo(Aircraft* a) { return a->weapons ? WeaponTotalAmmo(a->weapons) : 0; }

// A point `distance` ahead of the aircraft along a heading, at a height.
void PointAhead(const Aircraft* a, float heading, float distance, float height, float out[3]) {
  // Heading 0 points along +z and grows toward +x: with distance 500, heading 0 adds 500 to z and
  // heading 1.57 adds about 500 to x.
  out[0] = a->position[0] + distance * std::sin(heading);
  out[1] = height;
  out[2] = a->position[2] + distance * std::cos(heading);
}

float GroundAt(const float point[3], float* normalY = nullptr) {
  // The normal starts straight up, so normalY reads 1 (level ground) unless the terrain lookup
  // writes another one.
  float n[3] = {0, 1, 0};
  float h = TerrainHeightAt(point, n);
  if (normalY) *normalY = n[1];
  return h;
}

// A parachute leaves from a point: the aircraft's velocity plus a kick to one side, up and
// back, with the aircraft's angles.
void ParachuteLeaves(Aircraft* a, const float from[3]) {
  float side = RandomInt(2) == 1 ? -1.65f : 1.65f;
  float kick[3] = {side, 0.825f, -0.825f}, world[3];
  MathBodyToWorld(a->attitude, kick, world);
  ParachuteSpawn(from[0], from[1], from[2], a->velocity[0] + world[0], a->velocity[1] + world[1],
                 a->velocity[2] + world[2], a->attitude[0], a->attitude[1], a->attitude[2], 50.0f, a->id);
  a->canopyCommand = 0;
}

void ClearStick(AIPilot* p) { p->roll = p->rudder = p->pitch = 0; }

// The result restarts the bail-out clock of a bomber and so sets how long parachutes can leave.
// Adding several rolls favours middling times; zero or less means that nobody jumps.
float JumpTime(uint32_t code) {
  switch (code) {
    case kTypeB24:
    case kTypeB17: return static_cast<float>(RandomInt(3) + RandomInt(3) + RandomInt(3));
    case kTypeAR234: return static_cast<float>(RandomInt(2) - 1);
    case kTypeHE111:
    case kTypeB26: return static_cast<float>(RandomInt(3) + RandomInt(2));
    case kTypeJU88: return static_cast<float>(RandomInt(2) + RandomInt(2));
    default: return 0;
  }
}

}  // namespace

void AIPilot::Think() { AIPilotThink(this); }

// False only for a null aircraft or for the player's own with the autopilot off. The states use it
// to hold back steering and flaps, while contacts and guns still run.
bool AIPilotFlies(const Aircraft* a) { return a && (!IsPlayer(a) || AutopilotFlag != 0); }

// Grades the damage: 0 is fit to fight, 1 sends the pilot to the damaged flight, 2 lets him bail
// out. A grade 2 part returns at once; grade 1 is only noted, since a later part may still be
// worse.
int AircraftDamageState(Aircraft* a) {
  if (!a) return 0;
  bool damaged = false;
  for (int i = 0; i < a->engineCount && i < 4; i++)
    if (a->engines[i].damage > 30 || a->engines[i].propDamage > 30) damaged = true;
  const AircraftDamage& d = a->damage;
  // The part damages that follow the four location damages, in record order from 1.
  const float part1 = d.fin, part2 = d.leftStabiliser, part3 = d.rightStabiliser, part6 = d.leftElevator,
              part7 = d.rightElevator, part9 = d.leftAileron, part10 = d.rightAileron;
  // The elevators are graded twice: above 75 gives 2 here, and what remains above 30 gives 1 on
  // the next line.
  if (part6 > 75 || part7 > 75 || part1 > 95) return 2;
  if (part2 > 75 || part3 > 75 || part6 > 30 || part7 > 30) damaged = true;
  if (d.rightWing > 75 || d.leftWing > 75) return 2;
  // Uneven wings count even when neither is badly hit: damage of 50 and 15 differs by 35 and gives
  // 1.
  if (std::fabs(d.leftWing - d.rightWing) > 30 || part10 > 75 || part9 > 75) damaged = true;
  if (d.fuselage > 120) return 2;
  return damaged ? 1 : 0;
}

// Death and damage are settled first, as they may change the state; then a running manoeuvre or
// recovery takes the call, and only otherwise does the state's handler run. A bail-out timer at or
// below zero ends all thinking for this pilot.
void AIPilotThink(AIPilot* p) {
  if (!p || !(p->bailoutTimer > 0)) return;
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  if (IsPlayer(a)) AIOverlay.shootCue = 0;  // raised again by a forward gun that bears this frame
  // A pilot who has already left is not marked dead. The message appears once, because the status
  // is dead on the next call.
  if (a->damagePercent > 150 && p->status != kPilotGone) {
    if (p->status != kPilotDead && IsPlayer(a)) HudTextSetStatus(HudText, "Your Pilot Has Died", 3.0f);
    p->status = kPilotDead;
  }
  int damage = AircraftDamageState(a);
  // Bail-out is excluded so that a pilot who has begun to leave is not pulled back into flying the
  // damaged aircraft.
  if (damage == 1 && p->state != kPilotDamaged && p->state != kPilotBailOut) {
    p->state = kPilotDamaged;
    p->substate = 0;
  } else if (damage == 2 && p->state != kPilotBailOut && !IsPlayer(a)) {
    // The jump needs more than 33 of height above the ground. The roll is repeated on each call,
    // so he leaves after a random delay and not at the moment of the damage.
    float agl = a->position[1] - GroundAt(a->position);
    if (agl > 33 && RandomInt(30) == 22 && p->status != kPilotDead) {
      RadioSay(2, RadioFlightPosition(a), 0);
      p->state = kPilotBailOut;
      p->substate = 0;
      p->status = kPilotGone;
    }
  }
  // Written only where set: a node left as it was is not dirtied for nothing.
  for (ContactNode* list : {p->friendAircraft, p->enemyAircraft})
    for (ContactNode* n = list; n; n = n->next)
      if (n->flags & kContactSolutions) n->flags &= ~kContactSolutions;
  // The return keeps the state handler from steering against the manoeuvre; the state itself is
  // kept and resumes once the mode changes.
  if (p->steeringMode == kSteerManoeuvre) {
    AIContactsUpdateAircraft(p, 1);
    AIPilotFireGuns(p);
    AIPilotFlyManoeuvre(p);
    return;
  }
  if (p->steeringMode == kSteerPullUp || p->steeringMode == kSteerStall) {
    AIPilotRecover(p);
    return;
  }
  switch (p->state) {
    case kPilotCruise: AIPilotStateCruise(p); break;
    case kPilotTurnFight:
    case kPilotSlash: AIPilotStateAttack(p); break;
    case kPilotCombat: AIPilotStateCombat(p); break;
    case kPilotStrike: AIPilotStateStrike(p); break;
    case kPilotArmed: AIPilotStateArmed(p); break;
    case kPilotDamaged: AIPilotStateDamaged(p); break;
    case kPilotBailOut: AIPilotStateBailOut(p); break;
    default: break;  // 2: landed, no further decisions
  }
}

// The first match wins, so an aircraft with both bombs and rockets gets the lower 4.5. The limit
// rises again by itself once the stores are gone.
float AIPilotCruiseLoadLimit(Aircraft* a) {
  uint32_t code = a->Subtype();
  if (IsBomber(code)) return 1.75f;
  if (code == kTypeV1) return 4.5f;
  if (Bombs(a)) return 4.5f;
  if (Rockets(a)) return 5.5f;
  return 8.0f;
}

void AIPilotSteer(AIPilot* p, float limit) {
  AIPilotThrottle(p);
  // Relies on the order of the steering modes: those up to kSteerGentle ignore the limit.
  if (p->steeringMode <= kSteerGentle)
    AIPilotSteerGentle(p);
  else
    AIPilotSteerHard(p, limit);
}

void AIPilotWaypointAction(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  WaypointActionInfo info{-1, 0, {-1, -1, -1}};
  int32_t action = WaypointSteer(a, &info, nullptr);
  auto enter = [&](int32_t state) {
    p->state = state;
    p->substate = 0;
    p->targetIds[11] = info.targetId;
    p->groundTargetClass = info.targetClass;
    float r = info.values[2];
    // Converting a float beyond the int32 range is undefined, so an infinite, NaN or huge value
    // becomes 0, which the vehicle search takes as its default range. A value of 12.7 is stored as
    // 12.
    p->groundSearchRange = std::isfinite(r) && std::fabs(r) < 2e9f ? static_cast<int32_t>(r) : 0;
  };
  switch (action) {
    case kActionLand:
      p->state = kPilotLanded;
      p->substate = 0;
      break;
    case kActionStrike:
      // An aircraft with nothing to strike with skips to its next waypoint instead of entering a
      // state it can't carry out. Armed reconnaissance below also accepts plain gun ammunition.
      if (Bombs(a) || Rockets(a) || a->Subtype() == kTypeV1)
        enter(kPilotStrike);
      else
        WaypointNext(a);
      break;
    case kActionArmedRecon:
      if (Bombs(a) || Rockets(a) || Ammo(a) > 0)
        enter(kPilotArmed);
      else
        WaypointNext(a);
      break;
    default: break;
  }
}

void AIPilotStateCruise(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  uint32_t code = a->Subtype();
  bool flies = AIPilotFlies(a);
  FlightCoefficients* k = a->coefficients;
  if (code == kTypeBF109 && k && k->boostSwitch && flies) k->boostSwitch = 0;
  AIContactsUpdateAircraft(p, 1);
  if (p->enemyAircraft) {
    if (IsHeavyBomber(code)) {
      AIPilotFireGuns(p);
      if (flies) AIPilotSteer(p, AIPilotCruiseLoadLimit(a));
    } else if (!(code == kTypeAR234 || code == kTypeHE111 || code == kTypeJU88 || code == kTypeB26 || code == kTypeV1)) {
      // Stores are dropped on entering combat, and the return leaves the waypoint alone for this
      // call.
      p->state = kPilotCombat;
      p->substate = 0;
      p->combatTactic = 0;
      if (flies && a->weapons) WeaponJettisonStores(a->weapons);
      if (code == kTypeBF109 && k && k->boostTimeLeft > 0) k->boostSwitch = 1;
      return;
    }
  }
  // Runs before the waypoint is read, because it may move on to the next one.
  AIPilotWaypointAction(p);
  WaypointGetCurrent(a, p->steerPoint, &p->desiredSpeed);
  AIPilotKeepFormation(p);
  if (flies) AIPilotSteer(p, AIPilotCruiseLoadLimit(a));
}

// Picks a steer point by pitch first, then height, then speed, and steers to it at the end. The
// slower the aircraft, the nearer and lower the point, until it is flown into the ground.
void AIPilotStateDamaged(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  bool flies = AIPilotFlies(a);
  AIContactsUpdateAircraft(p, 1);
  if (IsPlayer(a) && AutopilotFlag && a->weapons) WeaponJettisonStores(a->weapons);
  if (p->enemyAircraft && !IsBomber(a->Subtype())) AIPilotFireForwardGuns(p);
  float heading = a->attitude[0], pitch = a->attitude[1], bank = a->attitude[2];
  const AircraftDamage& d = a->damage;
  // Nose more than 45 degrees up: aim a quarter turn toward the banked side and slightly below,
  // which brings the nose down.
  if (pitch > 0.7854f) {
    PointAhead(a, bank > 0 ? heading + 1.57f : heading - 1.57f, 500, a->position[1] - 2, p->steerPoint);
  } else {
    float h = GroundAt(a->position);
    float speed = a->airspeed, v = speed * 2.236f;
    if (a->position[1] - h > 1000) {
      PointAhead(a, heading, 2000, h + 300, p->steerPoint);
      p->desiredSpeed = 100;
    } else if (speed > 85) {
      // Starts only within 10 degrees of level in bank and pitch. The wing with less damage picks
      // the row, and equal wings leave it to chance.
      if (std::fabs(bank) < 0.174532925f && std::fabs(pitch) < 0.174532925f && RandomChancePerSecond(2)) {
        int row = d.leftWing < d.rightWing ? 10 : d.leftWing > d.rightWing ? 11 : (RandomInt(2) == 1 ? 11 : 10);
        AIPilotStartManoeuvre(p, row);
        return;
      }
      // The point is renewed only now and then and held in between. It is placed first at height
      // 0, since the ground height can be read only once x and z are known.
      if (RandomChancePerSecond(2)) {
        float point[3];
        PointAhead(a, heading, 1500, 0, point);
        point[1] = GroundAt(point) + 250;
        for (int i = 0; i < 3; i++) p->steerPoint[i] = point[i];
      }
      p->desiredSpeed = 100;
    } else if (speed > 60) {
      // At speed 70, v is 156.5, so the point lies about 1830 ahead and 113 above the ground below
      // the aircraft.
      float dist = 700 + 20 * (v - 100);
      if (RandomChancePerSecond(3)) {
        PointAhead(a, heading, dist, h + 2 * (v - 100), p->steerPoint);
        float flat = 1;
        float g = GroundAt(p->steerPoint, &flat);
        // A normal below 0.985 means a slope steeper than about 10 degrees; the point is then
        // moved 20 degrees aside, the way chosen by the less damaged wing.
        if (flat < 0.985f) {
          float turn = d.leftWing < d.rightWing ? -0.34907f : 0.34907f;
          PointAhead(a, heading + turn, dist, g + 2 * (v - 110), p->steerPoint);
        }
        // Caps the point at 150 above the ground under the aircraft, whichever branch set it.
        p->steerPoint[1] = std::fmin(p->steerPoint[1], h + 150);
      } else if (RandomChancePerSecond(4)) {
        PointAhead(a, heading, dist, h + 2 * (v - 100), p->steerPoint);
        float flat = 1;
        GroundAt(p->steerPoint, &flat);
        if (flat < 0.985f) AIPilotStartManoeuvre(p, d.leftWing < d.rightWing ? 4 : 3);
      }
    } else {
      if (RandomChancePerSecond(1)) {
        float point[3];
        PointAhead(a, heading, 700, 0, point);
        // Below a v of 110 the term turns negative: speed 45 gives 100.6, so the aim is about 19
        // under the surface and the aircraft settles.
        point[1] = GroundAt(point) + 2 * (v - 110);
        for (int i = 0; i < 3; i++) p->steerPoint[i] = point[i];
      }
      if (flies) p->flapTarget = 40;
      p->desiredSpeed = 100;
    }
  }
  if (flies) AIPilotSteer(p, AIPilotCruiseLoadLimit(a));
}

void AIPilotStateBailOut(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  p->status = kPilotGone;
  PointAhead(a, a->attitude[0], 1000, a->position[1] - 2, p->steerPoint);
  float dt = SimClock.scaledStep;
  uint32_t code = a->Subtype();
  // A reference, so each change is written to the pilot. Once it reaches zero, AIPilotThink
  // returns early and this state is not run again.
  float& clock = p->bailoutTimer;
  if (IsBomber(code)) {
    if (clock >= 9) {
      FragmentsSpawn(a, 15);
      // JumpTime must stay below 9, or this branch would repeat and throw fragments on each call.
      clock = JumpTime(code);
    } else if (clock > 0) {
      clock -= dt;
      if (RandomChancePerSecond(2)) ParachuteLeaves(a, a->position);
    }
    // Nothing here steers, so the stick keeps its last input until the clock drops under 3.
    if (clock < 3) ClearStick(p);
    return;
  }
  if (code == kTypeV1) return;
  // For a single pilot the clock is cut to 4: he waits until it falls below 2, loses the canopy,
  // and jumps as it passes zero.
  if (clock >= 6) {
    clock = 4;
  } else if (clock >= 2) {
    clock -= dt;
  } else if (clock >= 1) {
    // The value 999 marks the canopy as gone, so the fragments appear once.
    if (a->canopyPosition != 999.0f) {
      FragmentsSpawn(a, 15);
      a->canopyPosition = 999.0f;
    }
    clock -= dt;
  } else {
    clock -= dt;
    if (clock <= 0) {
      // The pilot leaves from his seat (the model's head node); without it, from the aircraft.
      float from[3] = {a->position[0], a->position[1], a->position[2]};
      float offset[3];
      Model* m = a->models[0];
      // The offset is in the aircraft's own axes and must be turned by its attitude before it is
      // added to the world position.
      if (m && m->nodes && ModelFindNodeOffset(m->nodes, 148, 1, offset)) {
        float world[3];
        MathBodyToWorld(a->attitude, offset, world);
        for (int i = 0; i < 3; i++) from[i] += world[i];
      }
      ParachuteLeaves(a, from);
    }
  }
  if (clock < 1) ClearStick(p);
}
