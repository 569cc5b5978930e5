// The ground vehicle controller: its think and states, the target search and assignment, the
// combats against vehicles and aircraft, the turret, the driving outputs, the wedge slots and
// the wedge operations the division commander uses.
#include <array>
#include <cmath>
#include <vector>

#include "ai/ai.h"
#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "ai/vehicle.h"
#include "app/clock.h"
#include "app/maths.h"
#include "app/mem.h"
#include "flight/damage.h"
#include "flight/driving.h"
#include "flight/weapons.h"
#include "render/ticks.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"
#include "world/waypoints.h"

using aicommon::Clamp;
using aicommon::FindContact;
using aicommon::Horizontal;
using aicommon::kPi;
using aicommon::WrapPi;

namespace {

// Valid refuses any contact farther off than this, vehicle or aircraft alike, so it bounds both
// taking a target and keeping one.
constexpr float kEngageRange = 915.0f;
constexpr float kWedgeSpacing = 45.0f;
constexpr float kTurretSlew = 1.4f;       // rad/s while aiming
constexpr float kTurretIdle = 0.007f;     // rad per frame scanning or returning
constexpr float kFireTolerance = 0.5f;
// Recruit starts its nearest-vehicle search from this value and compares with a strict less-than,
// so a candidate must be closer than this to join.
constexpr float kRecruitReach = 100000.0f;
constexpr uint32_t kHoldsMembersSearching = 0x80000;  // entity flag of a wedge leader's vehicle

// Subtype sets by vehicle name, looked up once in the type table.
struct KindSet {
  std::vector<uint32_t> codes;
  // Names that the type table does not know, or that belong to another class, are left out
  // silently. Each set below is a function-local static filled on its first use, so a name that
  // cannot be resolved at that moment stays missing for the rest of the run.
  explicit KindSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      uint32_t cls = 0, sub = 0;
      if (EntityTypeLookupCodes(name, &cls, &sub) && cls == kClassVehicle) codes.push_back(sub);
    }
  }
  bool Has(uint32_t subtype) const {
    for (uint32_t c : codes)
      if (c == subtype) return true;
    return false;
  }
};

const KindSet& AntiAircraftKinds() {
  static const KindSet set{"PZKB1", "ALLIEDFLAKGUN", "M16", "AXISFLAKGUN", "WHIRLWIND", "W40"};
  return set;
}
const KindSet& HunterKinds() {
  static const KindSet set{"KINGTIGER", "PANZER",   "PANTHER",   "SHERMANM4", "SHERMANM4A3", "M5",
                           "M3",        "SDKFZ",    "M18",       "PZKV",      "STUG3",       "US105MM",
                           "US150MM",   "AXIS105MM", "AXIS150MM", "M40",      "JAGPANZERIV", "HUMANRUN"};
  return set;
}
const KindSet& MobileKinds() {
  static const KindSet set{"KINGTIGER", "JEEP",      "PANZER",   "PANTHER", "PZKB1",      "SHERMANM4",  "SHERMANM4A3",
                           "M5",        "GMCTRUCK",  "M16",      "M3",      "SDKFZ",      "M18",        "PZKV",
                           "STUG3",     "AXISMOTO",  "WESPE",    "M40",     "WRECKER",    "KUBEL",      "JAGPANZERIV",
                           "OPEL",      "GMCSMALL",  "HUMANRUN", "WHIRLWIND", "W40",      "KETTEN",     "HORSEWAGON",
                           "HUMANGROUP"};
  return set;
}
const KindSet& ArmouredKinds() {
  static const KindSet set{"KINGTIGER", "PANZER",    "PANTHER",   "SHERMANM4", "SHERMANM4A3", "M5",
                           "ALLIEDFLAKGUN", "M18",   "STUG3",     "US105MM",   "US150MM",     "AXIS105MM",
                           "AXIS150MM", "WESPE",     "M40",       "JAGPANZERIV", "AXISFLAKGUN"};
  return set;
}

// Prefers ownerVehicle and falls back to owner. The class test comes before the cast, so callers
// get null for anything that is not a ground vehicle and must handle it.
GroundVehicle* VehicleOf(const VehicleAI* v) {
  Entity* e = v->ownerVehicle ? v->ownerVehicle : v->owner;
  return e && e->ClassWord() == kClassVehicle ? static_cast<GroundVehicle*>(e) : nullptr;
}

// Wedge and member lists hold entities that may have left the world since: only one the
// registry still answers for is used.
VehicleAI* ControllerOf(Entity* e) {
  if (!e || EntityFindById(e->id) != e || e->ClassWord() != kClassVehicle) return nullptr;
  AIController* c = static_cast<GroundVehicle*>(e)->ai;
  return c ? c->AsVehicle() : nullptr;
}

uint32_t SubtypeOf(const VehicleAI* v) {
  GroundVehicle* g = VehicleOf(v);
  return g ? g->Subtype() : 0;
}

// VehicleAISetWedgeState; with `spareFighters` members in combat keep their state.
void OrderMembers(VehicleAI* leader, int32_t memberState, bool spareFighters);

bool IsLeader(const VehicleAI* v) { return (v->groupFlags & kGroupWedgeLeader) != 0; }
bool InWedge(const VehicleAI* v) { return (v->groupFlags & kGroupInWedge) != 0; }
bool InDivision(const VehicleAI* v) { return (v->groupFlags & kGroupInDivision) != 0; }
bool IsMember(const VehicleAI* v) { return InWedge(v) && !IsLeader(v); }

// The wedge leader's controller of a member, or null when the leader is gone.
VehicleAI* LeaderOf(const VehicleAI* v) { return v->wedgeLeader ? ControllerOf(v->wedgeLeader) : nullptr; }

// LeaderOf runs first because it proves that wedgeLeader is set and still registered before its
// flags are read.
bool LeaderHoldsSearch(const VehicleAI* v) {
  return LeaderOf(v) && (v->wedgeLeader->flags & kHoldsMembersSearching);
}

// Tick flag of a period: 1 s, 4 s, 8 s, 10 s, 12 s and 60 s are flags 7, 9, 10, 11, 12 and 13.
bool Tick(int flag) { return TickTimers.ticks[flag - 1] != 0; }

// Entities of other classes have no damage figure here and count as undamaged.
float Damage(Entity* e) {
  switch (e->ClassWord()) {
    case kClassAircraft: return static_cast<Aircraft*>(e)->damagePercent;
    case kClassVehicle: return static_cast<GroundVehicle*>(e)->damagePercent;
    default: return 0;
  }
}

WeaponBlock* Weapons(VehicleAI* v) {
  GroundVehicle* g = VehicleOf(v);
  return g ? g->weapons : nullptr;
}

// Gun id 0 is preferred; a block without it gives the head of its gun list, which may be null.
GunRecord* FirstGun(VehicleAI* v) {
  WeaponBlock* w = Weapons(v);
  if (!w) return nullptr;
  GunRecord* g = WeaponGunById(w, 0);
  return g ? g : w->guns;
}

// Converting a float outside the int32 range is undefined in C++, so the value is held to plus or
// minus two thousand million first, and NaN or infinity becomes 0.
int32_t Whole(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(Clamp(v, -2e9f, 2e9f));
}

// The wrap makes the error the short way round, so a bearing just across the half-turn does not
// ask for nearly a full circle.
float HeadingError(const GroundVehicle* g, const float to[3]) {
  float bearing = 0;
  MathAnglesToPoint(g->position, to, &bearing, nullptr, nullptr);
  return WrapPi(bearing - g->attitude[0]);
}

// With `stop` set the vehicle halts within 20 of MyTargetPos, runs at 100 below 75 and at 255
// beyond. Without it the throttle is 255 at any distance and the point is driven through.
void Drive(VehicleAI* v, int stop) {
  GroundVehicle* g = VehicleOf(v);
  if (!g) return;
  float d = Horizontal(g->position, v->MyTargetPos);
  if (stop && d < 20) {
    v->commands[kCmdThrottle] = 0;
    v->commands[kCmdSteering] = 0;
    return;
  }
  int32_t throttle = d >= 75 || !stop ? 255 : 100;
  // A leader with members runs at half throttle, 127 or 50, so that members at up to 255 can catch
  // up with their slots.
  if (IsLeader(v) && v->numChildren > 0) throttle /= 2;
  v->commands[kCmdThrottle] = throttle;
  v->commands[kCmdSteering] = Whole(HeadingError(g, v->MyTargetPos) * 100);
}

// Follows a moving point. Far off it runs at full throttle; within 10 it matches the point's own
// speed, taken from the distance the point moved since Think last saved previousTargetPos. If that
// speed divided by the gas factor is 100, the throttle is 150 between 5 and 10 and 100 closer in.
// A zero time step counts as a standing point.
void Chase(VehicleAI* v) {
  GroundVehicle* g = VehicleOf(v);
  if (!g) return;
  v->commands[kCmdSteering] = Whole(HeadingError(g, v->MyTargetPos) * 100);
  float dt = SimClock.scaledStep;
  float moved = aicommon::Distance(v->previousTargetPos, v->MyTargetPos);
  float s = dt > 0 ? moved / dt : 0;
  float gas = g->params ? g->params->gasScaleFactor : 0;
  float d = Horizontal(g->position, v->MyTargetPos);
  float throttle;
  if (d >= 10)
    throttle = 255;
  else
    // Without a gas factor the throttle is full; it is held to the throttle's range.
    throttle = gas > 0 ? s / gas * (d >= 5 ? 1.5f : 1.0f) : 255;
  v->commands[kCmdThrottle] = Whole(Clamp(throttle, 0, 255));
}

// The turret outputs of the gun's angles.
void TurretOutputs(VehicleAI* v, const GunRecord* g) {
  // The turret words hold milliradians.
  v->commands[kCmdTurretRotate] = Whole(g->aimYaw * 1000);
  v->commands[kCmdTurretElevate] = Whole(g->aimPitch * 1000);
}

// Clamps the gun's angles to its arcs and writes the turret outputs; true while the wanted
// angles lay beyond an arc.
bool ClampTurret(VehicleAI* v, GunRecord* g) {
  if (!g) return false;
  bool hit = aicommon::HoldGunToArcs(g);
  TurretOutputs(v, g);
  return hit;
}

// Turns the gun by at most this frame's slew and fires only when nothing is pending, a contact
// exists and both remaining angles are within the tolerance. In every other case the gun is told
// to stop, so a trigger from an earlier frame does not carry on.
void AimAndFire(VehicleAI* v, ContactNode* n, GunRecord* g) {
  if (!g) return;
  float restAz = 0, restEl = 0;
  bool pending = aicommon::SlewGun(g, n, kTurretSlew * SimClock.scaledStep, &restAz, &restEl);
  TurretOutputs(v, g);
  WeaponBlock* w = Weapons(v);
  bool fire = !pending && n && std::fabs(restAz) <= kFireTolerance && std::fabs(restEl) <= kFireTolerance;
  if (w) {
    if (fire)
      WeaponTriggerGun(w, g->gunId);
    else
      WeaponStopGun(w, g->gunId);
  }
  v->commands[kCmdFire] = fire ? 1 : 0;
}

void TurretScan(VehicleAI* v) {
  GunRecord* g = FirstGun(v);
  // The rates are drawn on separate beats, yaw every 10 s and pitch every 12 s, and kept in
  // between, so the turret sweeps steadily instead of trembling with a new rate each frame.
  if (Tick(11)) v->idleTurretRate[0] = RandomFloat(kTurretIdle) * (RandomInt(2) == 1 ? -1.0f : 1.0f);
  if (Tick(12)) v->idleTurretRate[1] = RandomFloat(kTurretIdle / 2) * (RandomInt(2) == 1 ? -1.0f : 1.0f);
  if (!g) return;
  g->aimYaw += v->idleTurretRate[0];
  g->aimPitch += v->idleTurretRate[1];
  ClampTurret(v, g);
}

// Moves the turret one idle step per frame towards level pitch and the mount's rest yaw. Near the
// goal it snaps, since a fixed step would otherwise swing back and forth across it. A pitch of
// 0.02 goes to 0.013, then 0.006, then 0.
void TurretReturn(VehicleAI* v) {
  GunRecord* g = FirstGun(v);
  v->idleTurretRate[0] = v->idleTurretRate[1] = 0;
  if (!g) return;
  if (std::fabs(g->aimPitch) <= kTurretIdle)
    g->aimPitch = 0;
  else
    g->aimPitch += g->aimPitch > 0 ? -kTurretIdle : kTurretIdle;
  float rest = g->mount ? g->mount->restYaw : 0;
  float e = WrapPi(rest - g->aimYaw);
  if (std::fabs(e) <= 5 * kTurretIdle)
    g->aimYaw = rest;
  else
    g->aimYaw += e > 0 ? kTurretIdle : -kTurretIdle;
  ClampTurret(v, g);
}

bool IsAntiAircraft(VehicleAI* v) { return AntiAircraftKinds().Has(SubtypeOf(v)); }
bool IsHunter(VehicleAI* v) { return HunterKinds().Has(SubtypeOf(v)); }
bool IsMobile(VehicleAI* v) { return MobileKinds().Has(SubtypeOf(v)); }

// Decides whether a contact may be taken or kept as a target. It also refreshes the contact's
// bearing solution, which must happen before range and lead are read. A vehicle stays valid until
// 100 percent damage, an aircraft only below 60 and with a positive second lead angle.
bool Valid(VehicleAI* v, ContactNode* n) {
  if (!n) return false;
  AIBearingSolution(v, n);
  Entity* e = EntityFindById(n->id);
  if (!e) return false;
  if (e->ClassWord() == kClassVehicle) {
    VehicleAI* c = ControllerOf(e);
    return Damage(e) < 100 && !(c && c->state == kVehicleDead) && n->range <= kEngageRange;
  }
  if (e->ClassWord() == kClassAircraft) {
    AIPilot* p = AIPilotOf(e);
    return n->lead[1] > 0 && Damage(e) < 60 && !(p && p->status == kPilotDead) && n->range <= kEngageRange;
  }
  return false;
}

// The list a vehicle searches: enemy vehicles for the hunters, enemy aircraft for the flak.
ContactNode* RefreshList(VehicleAI* v) {
  if (IsAntiAircraft(v)) {
    AIContactsUpdateAircraft(v, 0);
    AIBearingSolutionAll(v, v->enemyAircraft);
    return v->enemyAircraft;
  }
  if (IsHunter(v)) {
    AIContactsUpdateVehicles(v, 0);
    AIBearingSolutionAll(v, v->enemyVehicles);
    return v->enemyVehicles;
  }
  return nullptr;
}

bool HeldByMember(VehicleAI* v, uint32_t id) {
  for (EntityListNode* m = v->wedgeMembers; m; m = m->next)
    if (VehicleAI* c = ControllerOf(m->entity))
      if (c->TargetID == static_cast<int32_t>(id)) return true;
  return false;
}

// Hands out targets from the leader's list, members first. Each valid contact that no member holds
// goes to the first living member without a target; once no such member is left, the leader takes
// the contact itself and the walk ends. With two free members and three valid contacts, the third
// is the leader's. A vehicle without members simply takes the first valid contact.
void AssignTargets(VehicleAI* v, ContactNode* list) {
  v->TargetID = -1;
  for (ContactNode* n = list; n; n = n->next) {
    if (!Valid(v, n) || HeldByMember(v, n->id)) continue;
    VehicleAI* free = nullptr;
    for (EntityListNode* m = v->wedgeMembers; m && !free; m = m->next)
      if (VehicleAI* c = ControllerOf(m->entity))
        if (c->TargetID == -1 && c->state != kVehicleDead) free = c;
    VehicleAI* taker = free ? free : v;
    // Combat looks the target up in the member's own contact list, so that list is refreshed
    // before the id is handed over.
    if (free) RefreshList(free);
    taker->TargetID = static_cast<int32_t>(n->id);
    taker->flags |= kVehicleTargetGood;
    taker->state = kVehicleCombat;
    if (!free) return;
  }
}

// Looks for targets once a second and sweeps the turret in every frame. Vehicles outside a
// division always search; a division leader needs a pursuit or a close enemy, and a member must
// have been released from following.
void Search(VehicleAI* v) {
  GroundVehicle* g = VehicleOf(v);
  v->flags |= kVehicleEnemySearch;
  v->flags &= ~kVehicleTargetGood;
  bool searches = !InDivision(v) ||
                  (IsLeader(v) && ((v->flags & kVehiclePursueTarget) || (v->groupFlags & kGroupEnemyClose))) ||
                  (IsMember(v) && !(v->flags & kVehicleFollowsLeader));
  if (searches && Tick(7)) {
    ContactNode* list = RefreshList(v);
    // Recruiting comes before the assignment so that new members can be given targets in the same
    // pass.
    if (IsLeader(v)) VehicleAIFillWedge(v);
    AssignTargets(v, list);
    // A leader whose members took all the targets also arrives here and goes on searching.
    if (v->TargetID == -1) {
      v->state = kVehicleSearch;
      if (!InDivision(v) && g && RouteSteer(g) == kActionStop && RouteArrived(g)) v->state = kVehicleIdle;
    }
  }
  TurretScan(v);
  if (IsLeader(v) && (v->flags & kVehiclePursueTarget)) Drive(v, 1);
  // Set after the search test above, so a released member whose leader does not hold the search
  // flag gets one pass here and then counts as following again.
  if (!(IsMember(v) && LeaderHoldsSearch(v))) v->flags |= kVehicleFollowsLeader;
}

// Drops the target and chooses what comes next. Leaders and vehicles outside a wedge search for
// themselves, a member searches only while its leader holds the search flag, and other members
// return to their slots. The pursuit flag is cleared in all three cases, because Follow would
// otherwise drive to the old engagement point instead of the slot.
void LoseTarget(VehicleAI* v) {
  v->TargetID = -1;
  if (IsLeader(v) || !InWedge(v)) {
    v->state = kVehicleSearch;
    v->flags |= kVehicleEnemySearch;
    v->flags &= ~(kVehicleTargetGood | kVehiclePursueTarget);
  } else if (LeaderHoldsSearch(v)) {
    v->state = kVehicleSearch;
    v->flags |= kVehicleEnemySearch;
    v->flags &= ~(kVehicleFollowsLeader | kVehicleTargetGood | kVehiclePursueTarget);
  } else {
    v->state = kVehicleFollowTarget;
    v->flags |= kVehicleFollowsLeader;
    v->flags &= ~(kVehicleEnemySearch | kVehicleTargetGood | kVehiclePursueTarget);
  }
}

// The turret solution must be worked out before AimAndFire uses it, and WeaponFireGuns comes last
// so that it sees this frame's trigger or stop.
void Fire(VehicleAI* v, ContactNode* n) {
  GunRecord* gun = FirstGun(v);
  if (!gun) return;
  AITurretSolution(v, n, gun);
  AimAndFire(v, n, gun);
  if (WeaponBlock* w = Weapons(v)) WeaponFireGuns(w);
}

void Combat(VehicleAI* v) {
  ContactNode* n = FindContact(v->enemyVehicles, v->TargetID);
  if (!Valid(v, n)) {
    LoseTarget(v);
    return;
  }
  // Leaders are left out here; a leader in pursuit is driven by Think after this returns.
  if (IsMobile(v) && !IsLeader(v)) VehicleAIEngagePoint(v, n, 50);
  Fire(v, n);
}

// When the current aircraft is no longer valid, takes the next valid one after it in the list, or
// searches from the head if the old contact is not in the list. Earlier contacts are not tried
// again in this call. TargetID changes with each attempt, and LoseTarget resets it to -1 when none
// will do.
void CombatAir(VehicleAI* v) {
  ContactNode* n = FindContact(v->enemyAircraft, v->TargetID);
  if (!Valid(v, n)) {
    ContactNode* from = n ? n->next : v->enemyAircraft;
    n = nullptr;
    for (ContactNode* c = from; c; c = c->next) {
      v->TargetID = static_cast<int32_t>(c->id);
      if (Valid(v, c)) {
        n = c;
        break;
      }
    }
    if (!n) {
      LoseTarget(v);
      return;
    }
  }
  Fire(v, n);
}

// Division members keep to their wedge slot; everyone else chases MyTargetPos. The pursuit test
// comes before the following test so that an unfinished drive is not cut short.
void Follow(VehicleAI* v) {
  if (InDivision(v) && !IsLeader(v)) {
    if (!IsMobile(v)) return;
    if (v->flags & kVehiclePursueTarget) {
      // Mended: a member its leader called back from a fight keeps driving to its point and
      // halts there; left as it was, it would go on at its last throttle and steering for good.
      Drive(v, 1);
      return;
    }
    if (!(v->flags & kVehicleFollowsLeader)) return;
    if (!LeaderOf(v)) {
      v->state = kVehicleIdle;
      return;
    }
    // The slot moves with the leader, so it is worked out again before each steering step.
    VehicleAISlot(v);
    VehicleAIFollowSlot(v);
    return;
  }
  Chase(v);
}

// Runs ahead of the state handlers in Think, so a handler that writes throttle or steering
// replaces what Chase sets here.
void Common(VehicleAI* v) {
  bool threatened = (v->flags & kVehicleThreatened) != 0;
  if (threatened && (IsLeader(v) || !InWedge(v))) Chase(v);
  // The beat is shared, not counted from the attack, so a threat lasts until the next 8 s tick,
  // which may come at once.
  if (threatened && Tick(10)) {
    v->flags &= ~kVehicleThreatened;
    if (IsLeader(v)) {
      int r = RandomInt(3);
      v->wedgeState = r == 1 ? kWedgeForm : r == 2 ? kWedgeLine : r == 3 ? kWedgeColumn : kWedgeLoose;
      // Unlike the order given on an attack, this one also calls back members that are still in
      // combat.
      VehicleAISetWedgeState(v, kVehicleFollowTarget);
    } else if (VehicleAI* leader = IsMember(v) ? LeaderOf(v) : nullptr) {
      v->wedgeState = leader->wedgeState;
    }
  }
}

// A wedge leader drops its first dead member, moves the later ones up and recruits again.
void WedgeUpkeep(VehicleAI* v) {
  if (!IsLeader(v) || !v->wedgeMembers) return;
  for (EntityListNode* m = v->wedgeMembers; m; m = m->next) {
    VehicleAI* c = ControllerOf(m->entity);
    if (!c || c->state != kVehicleDead) continue;
    // Saved first because VehicleAIRemoveMember resets wedgePos to -1.
    int32_t gone = c->wedgePos;
    VehicleAIRemoveMember(v, m);
    for (EntityListNode* k = v->wedgeMembers; k; k = k->next)
      if (VehicleAI* o = ControllerOf(k->entity))
        if (o->wedgePos > gone) o->wedgePos--;
    VehicleAIFillWedge(v);
    return;
  }
}

// Runs in each think while the vehicle is dead. The group flags and wedge position are left alone,
// since the leader still needs the position to close the gap.
void ClearDead(VehicleAI* v) {
  for (int32_t& c : v->commands) c = 0;
  for (int i = 0; i < 3; i++) v->MyTargetPos[i] = v->previousTargetPos[i] = 0;
  v->TargetID = -1;
  v->flags = 0;
  v->idleTurretRate[0] = v->idleTurretRate[1] = 0;
  v->engagementDistance = v->engagementBearing = 0;
  if (WeaponBlock* w = Weapons(v)) WeaponStopAllGuns(w);
}

}  // namespace

void VehicleAI::Think() {
  GroundVehicle* g = VehicleOf(this);
  if (!g) return;
  // Checked in each think because a wedge order may have overwritten the dead state. It comes
  // before the switch so that a wreck does not act on that order.
  if (g->damagePercent >= 100) state = kVehicleDead;
  WedgeUpkeep(this);
  Common(this);
  switch (state) {
    case kVehicleDead: ClearDead(this); break;
    case kVehicleIdle:
      commands[kCmdThrottle] = commands[kCmdSteering] = 0;
      Search(this);
      break;
    case kVehicleFollowTarget: Follow(this); break;
    case kVehicleSearch: Search(this); break;
    case kVehicleAdvance:
      // Without a route there is no point to steer for, so the vehicle runs straight ahead at full
      // throttle.
      if (g->route < 0) {
        commands[kCmdSteering] = 0;
        commands[kCmdThrottle] = 255;
      } else {
        // While the route continues, its points are passed without braking; otherwise the vehicle
        // slows and halts at the point.
        Drive(this, RouteSteer(g) == kActionContinue ? 0 : 1);
      }
      break;
    case kVehicleCombat:
      if (IsHunter(this))
        Combat(this);
      else if (IsAntiAircraft(this))
        CombatAir(this);
      if (g->route >= 0) RouteSteer(g);
      if (IsLeader(this) && (flags & kVehiclePursueTarget)) Drive(this, 1);
      break;
    case kVehicleGroup:
      if (!IsLeader(this) && InWedge(this) && wedgeState != kWedgeLoose) {
        state = kVehicleFollowTarget;
      } else if (IsLeader(this)) {
        // Ends at five members or at the first failed recruit, which returns 0.
        while (numChildren < 5 && VehicleAIRecruit(this)) {
        }
        VehicleAISetWedgeState(this, kVehicleFollowTarget);
        if (groupFlags & kGroupEnemyClose) state = kVehicleSearch;
      }
      break;
    default: break;
  }
  // Saved after the handlers have run, so that in the next think Chase can measure how far the
  // target moved and VehicleAISlot can tell whether a scatter has only just begun.
  for (int i = 0; i < 3; i++) previousTargetPos[i] = MyTargetPos[i];
  previousWedgeState = wedgeState;
}

// Picks a random bearing and distance once, when the pursuit flag goes up, and keeps them while it
// stays up; drawing them in each frame would make the point jump about. The bearing is relative to
// the target's heading, so the point turns with the target. A contact that is gone or not a
// vehicle ends the pursuit.
void VehicleAIEngagePoint(VehicleAI* v, ContactNode* n, float distance) {
  Entity* e = n ? EntityFindById(n->id) : nullptr;
  if (!v || !e || e->ClassWord() != kClassVehicle) {
    if (v) v->flags &= ~kVehiclePursueTarget;
    return;
  }
  if (!(v->flags & kVehiclePursueTarget)) {
    v->flags |= kVehiclePursueTarget;
    v->engagementBearing = RandomFloat(2 * kPi);
    // A distance of 50 gives 25 plus a random part of up to 25. The floor of 10 matters only for
    // distances below 20.
    v->engagementDistance = std::fmax(RandomFloat(distance / 2) + distance / 2, 10.0f);
  }
  float angle = WrapPi(e->attitude[0] + v->engagementBearing);
  // Heading 0 points along z, so sine gives the x offset and cosine the z offset.
  v->MyTargetPos[0] = e->position[0] + v->engagementDistance * std::sin(angle);
  v->MyTargetPos[1] = e->position[1];
  v->MyTargetPos[2] = e->position[2] + v->engagementDistance * std::cos(angle);
  Drive(v, 1);
}

// Places the vehicle by its wedge position and state. Odd and even positions take opposite sides
// in the form and line states, and the distance grows by 45 per pair: 1 and 2 stand at 45, 3 and 4
// at 90, 5 at 135. With a leader at the origin on heading 0, position 3 in kWedgeForm lies near x
// -64, z -64. A loose wedge leaves MyTargetPos as it was.
void VehicleAISlot(VehicleAI* v) {
  GroundVehicle* own = VehicleOf(v);
  if (!own) return;
  int n = v->wedgePos;
  float distance = static_cast<float>(n % 2 ? (n + 1) / 2 : n / 2) * kWedgeSpacing;
  bool odd = n % 2 != 0;
  float angle;
  switch (v->wedgeState) {
    case kWedgeForm: angle = odd ? kPi + kPi / 4 : kPi / 2 + kPi / 4; break;
    case kWedgeLine: angle = odd ? 3 * kPi / 2 : kPi / 2; break;
    case kWedgeColumn: angle = kPi; break;
    case kWedgeScatter:
      // Drawn once as the scatter starts; the point then stays.
      if (v->previousWedgeState == kWedgeScatter) return;
      angle = odd ? RandomFloat(3 * kPi / 2 + kPi / 4) - RandomFloat(3 * kPi / 2) : RandomFloat(kPi / 4);
      // The floor keeps a scattering vehicle from being sent to a point almost under itself; the
      // result lies between 45 and 90.
      distance = std::fmax(RandomFloat(90), kWedgeSpacing);
      break;
    default: return;
  }
  const Entity* ref = own;
  // A scattering vehicle is placed around itself; a member in formation is placed around its
  // leader and turns with the leader's heading.
  if (v->wedgeState != kWedgeScatter && IsMember(v) && LeaderOf(v)) ref = v->wedgeLeader;
  float a = WrapPi(angle + ref->attitude[0]);
  v->MyTargetPos[0] = ref->position[0] + distance * std::sin(a);
  v->MyTargetPos[1] = ref->position[1];
  v->MyTargetPos[2] = ref->position[2] + distance * std::cos(a);
}

void VehicleAIFollowSlot(VehicleAI* v) {
  GroundVehicle* g = VehicleOf(v);
  if (!g) return;
  float d = Horizontal(g->position, v->MyTargetPos);
  float e = HeadingError(g, v->MyTargetPos);
  int32_t throttle = v->commands[kCmdThrottle];
  // The slot is close but behind, so the vehicle has overrun it. It holds its course and eases
  // off, 255 falling to 231 in one frame, until the slot draws level, rather than turning round.
  if (std::fabs(e) > kPi / 2 && d < kWedgeSpacing) {
    throttle = Whole(static_cast<float>(throttle) / 1.1f);
    v->commands[kCmdSteering] = 0;
  } else if (d < 3) {
    throttle = 0;
    v->commands[kCmdSteering] = 0;
  } else {
    v->commands[kCmdSteering] = Whole(e * 100);
    VehicleAI* leader = LeaderOf(v);
    // Within 10 of the slot the member copies its leader's throttle to keep pace; farther off it
    // closes up at full throttle.
    throttle = d <= 10 ? (leader ? leader->commands[kCmdThrottle] : 0) : 255;
  }
  v->commands[kCmdThrottle] = throttle < 0 ? 0 : throttle > 255 ? 255 : throttle;
  TurretReturn(v);
}

void VehicleAIOnAttacked(AIController* c, Entity* attacker) { VehicleAIOnAttackedFrom(c, attacker, 0); }

// Scatters the wedge, then decides whether this vehicle fights back. Vehicles outside a division
// and dead ones ignore the attack. A member passes the alert to its leader with `forwarded` set,
// which keeps the recursion to one extra level.
void VehicleAIOnAttackedFrom(AIController* c, Entity* attacker, int forwarded) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  GroundVehicle* own = v ? VehicleOf(v) : nullptr;
  if (!v || !own || !attacker || !InDivision(v) || v->state == kVehicleDead) return;
  // Must be set before OrderMembers, which copies the leader's wedge state to the members.
  v->wedgeState = kWedgeScatter;
  v->flags |= kVehicleThreatened;
  if (IsLeader(v)) {
    // Mended: members already fighting keep their fight. Every round in flight alerts every
    // vehicle and every member passes its alert to the leader, so a leader that pulled all its
    // members out of combat would undo the answer of each member alerted before the last one
    // in the same frame: whether a tank fired back would hang on the order of the vehicles.
    OrderMembers(v, kVehicleFollowTarget, true);
  } else if (IsMember(v) && !forwarded) {
    // Forwarded once: the leader's own answer goes no further.
    if (VehicleAI* leader = LeaderOf(v)) VehicleAIOnAttackedFrom(leader, attacker, 1);
  }
  VehicleAISlot(v);
  bool react = false;
  if (attacker->ClassWord() == kClassAircraft) {
    if (IsAntiAircraft(v) && RandomFloat(5) > 2) {
      AIContactsUpdateAircraft(v, 1);
      react = true;
    }
  } else if (attacker->ClassWord() == kClassVehicle) {
    // Fights back only if the attacker is at least as badly damaged: at 40 percent against 30 it
    // does not, at 30 against 30 it does.
    if (!(own->damagePercent > Damage(attacker))) {
      AIContactsUpdateVehicles(v, 1);
      react = true;
    }
  }
  if (!react) return;
  // Range and damage are not tested here; in the next think the combat handler runs Valid and
  // drops a target that fails it.
  v->TargetID = static_cast<int32_t>(attacker->id);
  v->state = kVehicleCombat;
  v->flags |= kVehicleTargetGood;
}

// Takes the nearest living division member of the leader's own subtype that is in no wedge and
// leads none. Equal subtypes mean that the whole wedge searches the same kind of contact list. On
// equal distance the earlier entry in the list wins.
int VehicleAIRecruit(VehicleAI* leader) {
  GroundVehicle* lv = leader ? VehicleOf(leader) : nullptr;
  DivisionCommander* general = leader ? leader->general : nullptr;
  if (!lv || !general) return 0;
  Entity* best = nullptr;
  float nearest = kRecruitReach;
  for (EntityListNode* m = general->members; m; m = m->next) {
    Entity* e = m->entity;
    VehicleAI* c = ControllerOf(e);
    if (!c || e == lv || e->Subtype() != lv->Subtype()) continue;
    if (InWedge(c) || IsLeader(c) || c->state == kVehicleDead) continue;
    float d = Horizontal(lv->position, e->position);
    if (d < nearest) nearest = d, best = e;
  }
  if (!best) return 0;
  // Allocated before any field is changed, so a failed allocation leaves both vehicles as they
  // were.
  auto* node = static_cast<EntityListNode*>(PoolAlloc(PoolSimNoFree, sizeof(EntityListNode), 1));
  if (!node) return 0;
  VehicleAI* c = ControllerOf(best);
  leader->numChildren++;
  c->groupFlags |= kGroupInWedge;
  c->flags |= kVehicleFollowsLeader;
  c->wedgeNum = leader->wedgeNum;
  // Positions start at 1 and the newcomer gets the new count, which is unique only while the
  // existing positions have no gaps.
  c->wedgePos = leader->numChildren;
  c->wedgeLeader = lv;
  node->entity = best;
  node->next = leader->wedgeMembers;
  leader->wedgeMembers = node;
  return 1;
}

void VehicleAIFillWedge(VehicleAI* leader) {
  while (leader && leader->numChildren < 5 && VehicleAIRecruit(leader)) {
  }
}

// Unlinks the node through a pointer to the link, so the head needs no special case, and does
// nothing if the node is not in the list. The remaining positions are not renumbered; WedgeUpkeep
// does that itself.
void VehicleAIRemoveMember(VehicleAI* leader, EntityListNode* node) {
  if (!leader || !node) return;
  for (EntityListNode** link = &leader->wedgeMembers; *link; link = &(*link)->next) {
    if (*link != node) continue;
    *link = node->next;
    leader->numChildren--;
    if (VehicleAI* c = ControllerOf(node->entity)) {
      c->groupFlags &= ~kGroupInWedge;
      c->flags &= ~kVehicleFollowsLeader;
      // A dead member stays dead; any other starts again from idle.
      if (c->state != kVehicleDead) c->state = kVehicleIdle;
      c->wedgeNum = c->wedgePos = -1;
      c->wedgeLeader = nullptr;
    }
    return;
  }
}

// Removes the head each time, so every pass shortens the list and the loop ends with an empty
// wedge.
void VehicleAIDissolveWedge(VehicleAI* leader) {
  while (leader && leader->wedgeMembers) VehicleAIRemoveMember(leader, leader->wedgeMembers);
}

void VehicleAISetWedgeState(VehicleAI* leader, int32_t memberState) { OrderMembers(leader, memberState, false); }

namespace {

void OrderMembers(VehicleAI* leader, int32_t memberState, bool spareFighters) {
  if (!leader) return;
  for (EntityListNode* m = leader->wedgeMembers; m; m = m->next) {
    VehicleAI* c = ControllerOf(m->entity);
    if (!c) continue;
    if (!(spareFighters && c->state == kVehicleCombat)) c->state = memberState;
    // The formation is passed on only with a follow order. Loose and scattered wedges do not count
    // as an attack formation, so the flag is cleared for them.
    if (memberState == kVehicleFollowTarget) {
      c->wedgeState = leader->wedgeState;
      if (leader->wedgeState == kWedgeLoose || leader->wedgeState == kWedgeScatter)
        c->groupFlags &= ~kGroupAttackFormation;
      else
        c->groupFlags |= kGroupAttackFormation;
    }
  }
}

}  // namespace

int VehicleAIInDivision(AIController* c) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  return v && InDivision(v) ? 1 : 0;
}

// Reads owner directly and needs no vehicle controller, unlike the kind queries below.
int VehicleAIIsArmoured(AIController* c) {
  if (!c || !c->owner) return 0;
  return ArmouredKinds().Has(c->owner->Subtype()) ? 1 : 0;
}

int VehicleAIIsAntiAircraft(AIController* c) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  return v && IsAntiAircraft(v) ? 1 : 0;
}
int VehicleAIIsHunter(AIController* c) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  return v && IsHunter(v) ? 1 : 0;
}
int VehicleAIIsMobile(AIController* c) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  return v && IsMobile(v) ? 1 : 0;
}

// Returns the current target, whether it was assigned by a search or set by an attack, and null
// once the registry no longer knows its id.
Entity* VehicleAIGetAttacker(AIController* c) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  return v && v->TargetID != -1 ? EntityFindById(static_cast<uint32_t>(v->TargetID)) : nullptr;
}

int VehicleAIIsWedgeLeader(AIController* c) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  return v && IsLeader(v) ? 1 : 0;
}

int VehicleAIIsPursuing(AIController* c) {
  VehicleAI* v = c ? c->AsVehicle() : nullptr;
  return v && (v->flags & kVehiclePursueTarget) ? 1 : 0;
}
