// The combat AI: the gunners and forward guns, the air combat tactics and attacks, the ground
// attack runs, the vehicle controller and the division commander.
#include <cmath>

#include "ai/vehicle.h"
#include "ai_fixture.h"
#include "flight/collide.h"
#include "flight/driving.h"
#include "flight/gunround.h"
#include "flight/weaponowner.h"
#include "flight/weapons.h"
#include "render/ticks.h"
#include "world/groups.h"

namespace {

constexpr float kDeg = 3.14159265f / 180;

class Combat : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    TickTimersReset();
  }
  // Every gun mount row of the entity's kind.
  WeaponBlock* Guns(Entity* e) {
    auto* w = WeaponBlockInit(static_cast<WeaponBlock*>(PoolAlloc(PoolSimNoFree, sizeof(WeaponBlock), 1)));
    int rows = 0;
    const GunMountRow* table = GunMountTable(&rows);
    for (int i = 0; i < rows; i++)
      if (table[i].ownerKind == e->Subtype()) WeaponPushGun(w, WeaponMakeGun(&table[i]));
    WeaponSetOwner(w, e);
    e->AttachWeapons(w);
    return w;
  }
  // A trimmed, armed fighter of the kind in flight at the origin, its pilot attacking in the
  // state (the target is the caller's to set).
  Aircraft* Attacker(const char* kind, int side, float y, float speed, int state) {
    Aircraft* a = Plane(kind, side, 0, y, 0, speed);
    if (!a) return nullptr;
    FlightTrim trim;
    if (!FlightTrimLevel(a, &trim)) return nullptr;
    a->flightStep = FlightStepAirborne;
    Guns(a);
    AIPilot* p = Pilot(a);
    p->state = state;
    p->steeringMode = kSteerHard;
    p->desiredSpeed = 290;
    return a;
  }
  // One frame of a chase: the target flies on straight, the attacker thinks and flies. Answers
  // whether a gun fires, and where the target lies from the attacker.
  struct ChaseFrame {
    bool firing = false;
    float d[3] = {};
    float range = 0;
  };
  ChaseFrame Chase(Aircraft* a, Aircraft* target) {
    SimClock.simTime += SimClock.scaledStep;
    for (int i = 0; i < 3; i++) target->position[i] += target->velocity[i] * SimClock.scaledStep;
    AIPilotThink(Pilot(a));
    a->Update(SimClock.scaledStep);
    ChaseFrame f;
    for (GunRecord* g = a->weapons->guns; g; g = g->next) f.firing |= g->firing != 0;
    for (int i = 0; i < 3; i++) f.d[i] = target->position[i] - a->position[i];
    f.range = std::sqrt(f.d[0] * f.d[0] + f.d[1] * f.d[1] + f.d[2] * f.d[2]);
    return f;
  }
  void AddBombs(Aircraft* a, int n) {
    WeaponBlock* w = a->weapons ? a->weapons : Guns(a);
    for (int i = 0; i < n; i++) {
      auto* r = static_cast<StoreRecord*>(PoolAlloc(PoolSimNoFree, sizeof(StoreRecord), 1));
      *r = StoreRecord{};
      r->station = 3;
      r->storeType = 0x5000;
      r->stock = 1;
      WeaponPushStore(w, r);
    }
    w->stores->rocketCursor = w->stores->bombCursor = w->stores;
  }
  Aggregate* FlightOf(std::initializer_list<Aircraft*> members) {
    auto* g = static_cast<Aggregate*>(Make("Flight"));
    if (!g) return nullptr;
    GroupAllocMembers(g);
    for (Aircraft* a : members) {
      a->parent = g;
      g->members[g->count++] = a;
    }
    return g;
  }
  GroundVehicle* Vehicle(const char* kind, int side, float x, float z) {
    auto* v = static_cast<GroundVehicle*>(Make(kind, 1, x, z));
    if (!v) return nullptr;
    v->side = side;
    GroundVehicleSetAI(v, 1);
    VehicleCreatePhysics(v);
    return v;
  }
  static VehicleAI* AI(GroundVehicle* v) { return v->ai->AsVehicle(); }
  // A division of the vehicles, enrolled.
  DivisionCommander* Division(const std::vector<GroundVehicle*>& vs, float strength = 100) {
    auto* g = static_cast<Aggregate*>(Make("Division"));
    GroupAllocMembers(g);
    static_cast<GroupExtra*>(g->extra)->strength = strength;
    g->commander = DivisionCommanderCreate();
    AggregateBindCommander(g);
    for (auto it = vs.rbegin(); it != vs.rend(); ++it) {
      (*it)->parent = g;
      DivisionCommanderAddMember(g->commander, *it);
      g->members[g->count++] = *it;
    }
    DivisionCommanderEnrol(g->commander);
    return g->commander->AsCommander();
  }
  static float Strength(DivisionCommander* d) { return static_cast<GroupExtra*>(static_cast<Aggregate*>(d->owner)->extra)->strength; }
};

// ---- Gunners and forward guns ----

TEST_F(Combat, B17CrewDamageSilencesItsPosition) {
  Aircraft* b17 = Plane("B17", 1, 0, 1000, 0);
  WeaponBlock* w = Guns(b17);
  Aircraft* fighter = Plane("BF109", 2, -300, 1000, 0);  // left of the bomber
  AIPilot* p = Pilot(b17);
  for (int& b : TickTimers.blinks) b = 1;
  AIContactsUpdateAircraft(p, 1);
  for (int damage : {0, 50}) {
    SCOPED_TRACE(damage);
    b17->damage.crew[kGunLeftWaist] = static_cast<float>(damage);
    p->targetIds[kGunLeftWaist] = -1;
    bool fired = false;
    for (int i = 0; i < 300; i++) {
      AIGunnersB17(p);
      fired |= WeaponGunById(w, kGunLeftWaist)->firing != 0;
    }
    EXPECT_EQ(fired, damage < 50);
    if (damage < 50) EXPECT_EQ(p->targetIds[kGunLeftWaist], static_cast<int32_t>(fighter->id));
  }
}

// A gunner tracks a fighter from the search range but opens fire only within the range at
// which guns bear (915): not at 7.5 km nor at 2 km, at 600.
TEST_F(Combat, B17GunnerOpensFireOnlyWithinGunRange) {
  for (float range : {7500.0f, 2000.0f, 916.0f, 600.0f}) {
    SCOPED_TRACE(range);
    Aircraft* b17 = Plane("B17", 1, 0, 1000, 0);
    WeaponBlock* w = Guns(b17);
    Aircraft* fighter = Plane("BF109", 2, 0, 1000, -range);  // behind: the tail gun
    AIPilot* p = Pilot(b17);
    for (int& b : TickTimers.blinks) b = 1;
    AIContactsUpdateAircraft(p, 1);
    p->targetIds[kGunTail] = static_cast<int32_t>(fighter->id);
    bool fired = false;
    for (int i = 0; i < 300; i++) {
      AIGunnersB17(p);
      fired |= WeaponGunById(w, kGunTail)->firing != 0;
    }
    EXPECT_EQ(p->targetIds[kGunTail], static_cast<int32_t>(fighter->id)) << "tracked all the same";
    EXPECT_EQ(fired, range < 915);
    EntityDestroy(fighter, 1);
    EntityDestroy(b17, 1);
  }
}

TEST_F(Combat, B17GunnerTakesTheTurretSolutionOnlyClose) {
  for (float range : {800.0f, 600.0f}) {
    SCOPED_TRACE(range);
    Aircraft* b17 = Plane("B17", 1, 0, 1000, 0);
    Guns(b17);
    Aircraft* fighter = Plane("BF109", 2, 0, 1000, -range);  // behind: the tail gun
    AIPilot* p = Pilot(b17);
    for (int& b : TickTimers.blinks) b = 1;
    AIContactsUpdateAircraft(p, 1);
    p->targetIds[kGunTail] = static_cast<int32_t>(fighter->id);
    int frames = -1;
    for (int i = 0; i < 900 && frames < 0; i++) {
      AIGunnersB17(p);
      if (p->gunnerWords[kGunTail]) frames = i;
    }
    if (range > 700)
      EXPECT_EQ(frames, -1);
    else
      EXPECT_GE(frames, 0);
    EntityDestroy(fighter, 1);
    EntityDestroy(b17, 1);
  }
}

TEST_F(Combat, ForwardGunsHoldForAWingmanInTheConeAndTheEscortUnder27) {
  struct Case {
    const char* what;
    const char* kind;
    float range;
    bool wingman;
    bool fires;
  } cases[] = {
      {"clear at 300", "BF109", 300, false, true}, {"wingman between", "BF109", 300, true, false},
      {"beyond 686.25", "BF109", 690, false, false}, {"escort at 27", "P51", 27, false, false},
      {"escort at 40", "P51", 40, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int side = std::string(c.kind) == "P51" ? 1 : 2;
    Aircraft* a = Plane(c.kind, side, 0, 1000, 0);
    WeaponBlock* w = Guns(a);
    Aircraft* target = Plane("B17", 3 - side, 0, 1000, c.range);
    Aircraft* wingman = c.wingman ? Plane("P51", side, 0, 1000, c.range / 2) : nullptr;
    AIPilot* p = Pilot(a);
    AIContactsUpdateAircraft(p, 1);
    p->targetIds[0] = static_cast<int32_t>(target->id);
    if (side == 1)
      AIForwardGunsEscort(p);
    else
      AIForwardGuns(p);
    bool firing = false;
    for (GunRecord* g = w->guns; g; g = g->next) firing |= g->firing != 0;
    EXPECT_EQ(firing, c.fires);
    if (wingman) EntityDestroy(wingman, 1);
    EntityDestroy(target, 1);
    EntityDestroy(a, 1);
  }
}

TEST_F(Combat, FixedGunSwingsTwoDegreesAndBearsTo915) {
  Aircraft* a = Plane("P51", 1, 0, 1000, 0);
  WeaponBlock* w = Guns(a);
  GunRecord* g = w->guns;
  struct Case {
    float degrees, range;
    bool bears;
    float yaw;  // where the gun ends, degrees
  } cases[] = {{3, 500, false, 2}, {-3, 500, false, -2}, {6, 500, false, g->mount->restYaw / kDeg},
               {0.5f, 915, true, 0.5f}, {0.5f, 915.1f, false, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    AIGunRest(g);
    ContactNode n{};
    n.id = 1;
    n.range = c.range;
    float z = 400, x = z * std::tan(c.degrees * kDeg);
    // The gun is moved towards zero by 3.3 sideways and 1.65 ahead: place the point past that.
    n.lead[0] = x + (x > 2 ? 3.3f : x < -2 ? -3.3f : 0);
    n.lead[1] = z * std::tan(g->mount->restPitch) + 0.0f;
    n.lead[2] = z + 1.65f;
    EXPECT_EQ(AIFixedGunAim(Pilot(a), g, &n), c.bears ? 1 : 0);
    EXPECT_NEAR(g->aimYaw / kDeg, c.yaw, 0.05f);
  }
}

// A fighter that attacks a bomber flying straight and level lays its guns on it and fires
// while it closes. The pursuit laid the fuselage's axis on the lead point and forced hard
// steering every frame: the P-51's guns point 2 degrees up, further than they swing, so they
// could not bear on a lead under the nose; and hard steering banked 40 degrees either way
// towards a point a few degrees off, so the nose hunted round it (in a three-minute fight three
// Bf 109s fired 14 rounds, the leading P-51 none).
TEST_F(Combat, AttackerClosingOnABomberFromBehindFiresOnIt) {
  struct Case {
    const char* kind;
    int state;
    float below;  // metres under the bomber at the start
  } cases[] = {{"BF109", kPilotSlash, 40}, {"P51", kPilotTurnFight, 40}, {"BF109", kPilotSlash, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.below));
    int side = std::string(c.kind) == "P51" ? 1 : 2;
    Aircraft* a = Attacker(c.kind, side, 1500 - c.below, 120, c.state);
    ASSERT_NE(a, nullptr);
    Aircraft* bomber = Plane("B17", 3 - side, 20, 1500, 700, 85);
    AIPilot* p = Pilot(a);
    p->targetIds[0] = static_cast<int32_t>(bomber->id);
    int firing = 0, inRange = 0, frames = 0;
    // From 700 m at a 35 m/s overtake: 8 s, or until it has closed to 150 m.
    for (; frames < 30 * 8; frames++) {
      const ChaseFrame f = Chase(a, bomber);
      inRange += f.range < 686;
      firing += f.firing;
      if (p->state != c.state || p->steeringMode == kSteerManoeuvre || f.range < 150) break;
    }
    // Its guns bear through nine tenths of the approach within their range (before: a third
    // to two thirds).
    EXPECT_GT(inRange, 30 * 5);
    EXPECT_GE(firing, inRange * 9 / 10) << "fired in " << firing << " of " << inRange << " frames in range, "
                                         << frames << " frames, state " << p->state;
    EntityDestroy(bomber, 1);
    EntityDestroy(a, 1);
  }
}

// A fighter coming upon a much slower target from behind closes on it instead of running past.
// The pursuit never asked for less than the pilot's own speed: a P-51 at 170 m/s on a Bf 109 at
// 65 m/s kept its speed and flew past the target, through the guns' range in a few seconds.
TEST_F(Combat, PursuitOfASlowTargetClosesWithoutRunningPast) {
  Aircraft* a = Attacker("P51", 1, 1500, 170, kPilotTurnFight);
  ASSERT_NE(a, nullptr);
  Aircraft* slow = Plane("BF109", 2, 15, 1515, 1400, 65);
  AIPilot* p = Pilot(a);
  p->targetIds[0] = static_cast<int32_t>(slow->id);
  int firing = 0;
  float closest = 1e9f, passedAt = -1;
  for (int frame = 0; frame < 30 * 15; frame++) {
    const ChaseFrame f = Chase(a, slow);
    firing += f.firing;
    closest = std::fmin(closest, f.range);
    if (passedAt < 0 && f.d[0] * a->velocity[0] + f.d[1] * a->velocity[1] + f.d[2] * a->velocity[2] < 0)
      passedAt = frame / 30.0f;
    if (p->steeringMode == kSteerManoeuvre || p->state != kPilotTurnFight) break;
  }
  // It stays behind the target for the whole 15 s and fires for 7 s or more (before: past it
  // at 13.5 s, 4 m from it, firing for 5.8 s).
  EXPECT_LT(passedAt, 0) << "ran past the target at " << passedAt << " s, closest " << closest;
  EXPECT_GT(firing, 30 * 7);
  EntityDestroy(slow, 1);
  EntityDestroy(a, 1);
}

// ---- Air combat ----

TEST_F(Combat, SecondOfAFlightOfThreeTakesTheComplement) {
  Aircraft* a = Plane("P51", 1, 0, 1000, 0);
  Aircraft* b = Plane("P51", 1, -30, 1000, -20);
  Aircraft* c = Plane("P51", 1, 30, 1000, -20);
  FlightOf({a, b, c});
  Plane("BF109", 2, 0, 1000, 5000);
  Pilot(a)->combatTactic = 10;
  Pilot(b)->state = kPilotCombat;
  AIPilotStateCombat(Pilot(b));
  EXPECT_EQ(Pilot(b)->combatTactic, 11);
}

// The intercept point of a tactic follows the air target: moved or replaced, the point moves
// with it instead of staying where the tactic was chosen.
TEST_F(Combat, TacticInterceptPointFollowsTheAirTarget) {
  Aircraft* a = Plane("P51", 1, 0, 1000, 0);
  Aircraft* enemy = Plane("BF109", 2, 0, 1000, 9000);
  AIPilot* p = Pilot(a);
  p->state = kPilotCombat;
  p->combatTactic = 9;  // "DRAG TR": straight at the target's future place, 100 above
  p->targetIds[0] = static_cast<int32_t>(enemy->id);
  AIPilotStateCombat(p);
  ASSERT_EQ(p->combatTactic, 9);
  float before[3] = {p->steerPoint[0], p->steerPoint[1], p->steerPoint[2]};
  EXPECT_NEAR(before[1], 1100, 1);
  enemy->position[0] = -6000, enemy->position[1] = 300;  // dived away to the west
  AIPilotStateCombat(p);
  ASSERT_EQ(p->state, kPilotCombat);
  EXPECT_LT(p->steerPoint[0], before[0] - 4000);
  EXPECT_NEAR(p->steerPoint[1], 400, 1);
}

// A pilot whose enemy leaves the contact list (here too badly damaged to count) goes back to
// cruise without it: it kept the air target and its tactic, and cruised on "with a target"
// that it never attacked.
TEST_F(Combat, PilotBackInCruiseKeepsNoAirTargetOrTactic) {
  for (int state : {kPilotCombat, kPilotTurnFight}) {
    SCOPED_TRACE(state);
    Aircraft* a = Plane("P51", 1, 0, 1000, 0);
    Guns(a);
    Aircraft* enemy = Plane("BF109", 2, 0, 1000, 1500);
    AIPilot* p = Pilot(a);
    p->state = state;
    p->combatTactic = state == kPilotCombat ? 12 : 0;
    p->targetIds[0] = static_cast<int32_t>(enemy->id);
    enemy->damagePercent = 85;
    AIPilotThink(p);
    EXPECT_EQ(p->state, kPilotCruise);
    EXPECT_EQ(p->targetIds[0], -1);
    EXPECT_EQ(p->combatTactic, 0);
    EntityDestroy(enemy, 1);
    EntityDestroy(a, 1);
  }
}

// An enemy fighter past 80 percent of damage that fights on stays a target. It was dropped from
// every contact list at once, though its pilot kept attacking at full speed: its enemies went
// back to cruise and flew their waypoints while it chased them. One that is going down (the
// damaged flight, or a dead pilot) is still dropped.
TEST_F(Combat, AFighterPast80PercentIsFoughtWhileItFights) {
  struct Case {
    const char* what;
    int enemyState;
    int enemyStatus;
    bool fought;
  } cases[] = {
      {"attacking", kPilotSlash, kPilotFlying, true},
      {"choosing a tactic", kPilotCombat, kPilotFlying, true},
      {"in its damaged flight", kPilotDamaged, kPilotFlying, false},
      {"pilot dead", kPilotSlash, kPilotDead, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Aircraft* a = Plane("P51", 1, 0, 1000, 0);
    Guns(a);
    Aircraft* enemy = Plane("BF109", 2, 0, 1000, 1500);
    AIPilot* p = Pilot(a);
    p->state = kPilotTurnFight;
    p->targetIds[0] = static_cast<int32_t>(enemy->id);
    enemy->damagePercent = 85;
    Pilot(enemy)->state = c.enemyState;
    Pilot(enemy)->status = c.enemyStatus;
    AIPilotThink(p);
    EXPECT_EQ(p->state, c.fought ? kPilotTurnFight : kPilotCruise);
    EXPECT_EQ(p->targetIds[0], c.fought ? static_cast<int32_t>(enemy->id) : -1);
    EntityDestroy(enemy, 1);
    EntityDestroy(a, 1);
  }
}

TEST_F(Combat, AttackStateByTypePair) {
  struct Case {
    const char* own;
    uint32_t target;
    int sevens;  // of 1000 draws
    int lo, hi;
  } cases[] = {{"P51", kTypeME262, 0, 1000, 1000}, {"P51", kTypeB17, 0, 0, 0},     {"P51", kTypeBF109, 0, 750, 850},
               {"BF109", kTypeP51, 0, 150, 250},   {"BF109", kTypeP47, 0, 450, 550}, {"ME262", kTypeP51, 0, 50, 150},
               {"JU88", kTypeP51, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    Aircraft* a = Plane(c.own, 1, 0, 1000, 0);
    int sevens = 0;
    for (int i = 0; i < 1000; i++) sevens += AIPilotAttackStateFor(Pilot(a), c.target) == kPilotTurnFight;
    EXPECT_GE(sevens, c.lo);
    EXPECT_LE(sevens, c.hi);
    EntityDestroy(a, 1);
  }
}

TEST_F(Combat, TargetDriftingAwayDropsTheAttackTo11) {
  Aircraft* a = Plane("BF109", 2, 0, 1000, 0);
  Guns(a);
  Aircraft* t = Plane("P51", 1, 0, 1000, 3000);  // ahead, flying away: 3500 - 750 x cos(0) = 2750
  AIPilot* p = Pilot(a);
  p->state = kPilotTurnFight;
  p->targetIds[0] = static_cast<int32_t>(t->id);
  AIPilotStateAttack(p);
  EXPECT_EQ(p->state, kPilotCombat);
  EXPECT_EQ(p->combatTactic, 0);
}

TEST_F(Combat, FriendAheadWithin150StartsARowButNotForThePlayer) {
  for (bool player : {false, true}) {
    SCOPED_TRACE(player);
    Aircraft* a = Plane("BF109", 2, 0, 1000, 0);
    Guns(a);
    Aircraft* friendAhead = Plane("BF109", 2, 0, 1000, 100);
    Aircraft* t = Plane("P51", 1, 0, 1000, 800);
    if (player) {
      a->flags |= kEntityLocalPlayer;
      PlayerAircraft = a;
    }
    AIPilot* p = Pilot(a);
    p->state = kPilotTurnFight;
    p->targetIds[0] = static_cast<int32_t>(t->id);
    float pitch = p->pitch;
    AIPilotStateAttack(p);
    EXPECT_EQ(p->steeringMode == kSteerManoeuvre, !player);
    if (player) EXPECT_EQ(p->pitch, pitch);  // outputs untouched: only the states are kept
    EXPECT_EQ(p->state, kPilotTurnFight);
    PlayerAircraft = nullptr;
    for (Entity* e : {static_cast<Entity*>(a), static_cast<Entity*>(friendAhead), static_cast<Entity*>(t)}) EntityDestroy(e, 1);
  }
}

// ---- Ground attack ----

class Strike : public Combat {
 protected:
  void Waypoints(Aircraft* a, int row, int32_t action, int32_t targetId, float x, float z) {
    for (int slot = 0; slot < 2; slot++) {
      auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
      WaypointInit(w);
      w->position[0] = x, w->position[1] = a->position[1], w->position[2] = z + slot * 20000;
      w->action = slot == 0 ? action : kActionTransit;
      w->speed = 250;
      w->targetId = targetId;
      w->targetClass = 0;
      w->radius = 5;
      FlightWaypointTable[row][slot] = w;
    }
    a->flightIndex = row;
    a->waypointIndex = 0;
  }
};

TEST_F(Strike, FarTargetOnlyFliesTheWaypoint) {
  Aircraft* a = Plane("P47", 1, 0, 1000, 0);
  AddBombs(a, 2);
  Entity* target = Make("SHERMANM4", 1, 0, 12000);
  target->side = 2;
  Waypoints(a, 4, kActionStrike, static_cast<int32_t>(target->id), 0, 12000);
  AIPilot* p = Pilot(a);
  AIPilotWaypointAction(p);
  ASSERT_EQ(p->state, kPilotStrike);
  AIPilotStateStrike(p);
  EXPECT_EQ(p->timer, 40);
  EXPECT_EQ(p->strikeStep, 0);
  EXPECT_EQ(p->steerPoint[2], 12000);
}

TEST_F(Strike, MissingTargetSendsAnAIFlightOnButHoldsThePlayer) {
  for (bool player : {false, true}) {
    SCOPED_TRACE(player);
    Aircraft* a = Plane("P47", 1, 0, 1000, 0);
    AddBombs(a, 1);
    Waypoints(a, player ? 6 : 5, kActionStrike, 99999, 0, 5000);
    if (player) {
      a->flags |= kEntityLocalPlayer;
      PlayerAircraft = a;
    }
    AIPilot* p = Pilot(a);
    p->state = kPilotStrike;
    p->targetIds[11] = 99999;
    AIPilotStateStrike(p);
    EXPECT_EQ(p->state, player ? kPilotStrike : kPilotCruise);
    EXPECT_EQ(a->waypointIndex, player ? 0 : 1);
    PlayerAircraft = nullptr;
  }
}

TEST_F(Strike, LowLevelReleasesEveryBombWhereTheMissStopsShrinking) {
  Aircraft* a = Plane("P47", 1, 0, 100, 0, 120);
  AddBombs(a, 2);
  Entity* target = Make("SHERMANM4", 1, 0, 700);
  target->side = 2;
  AIPilot* p = Pilot(a);
  p->state = kPilotStrike;
  p->strikeStep = 1;
  p->substate = 1;
  p->bestMiss = 999;
  float smallest = 1e9f, atRelease = -1;
  for (int i = 0; i < 300 && p->substate != 3; i++) {
    float miss = AIBombMissDistance(p, target);
    smallest = std::fmin(smallest, miss);
    AIPilotRunLowBomb(p, target);
    if (p->substate == 3) atRelease = miss;
    for (int k = 0; k < 3; k++) a->position[k] += a->velocity[k] / 30;
  }
  ASSERT_EQ(p->substate, 3);
  EXPECT_EQ(WeaponCountBombs(a->weapons), 0);
  EXPECT_LT(atRelease, 150);
  EXPECT_LE(smallest, atRelease);
  EXPECT_GT(p->bestMiss, atRelease - 40);  // released one frame past the least miss
  EXPECT_EQ(p->timer, 35);
}

TEST_F(Strike, LevelBombersDropWithTheirLeaderEveryHalfSecond) {
  Aircraft* lead = Plane("B17", 1, 0, 2000, 0);
  Aircraft* wing = Plane("B17", 1, 40, 2000, -20);
  AddBombs(lead, 3);
  AddBombs(wing, 3);
  FlightOf({lead, wing});
  Entity* target = Make("SHERMANM4", 1, 0, 5000);
  AIPilot *pl = Pilot(lead), *pw = Pilot(wing);
  for (AIPilot* p : {pl, pw}) p->state = kPilotStrike, p->strikeStep = 4, p->bestMiss = 999;
  pl->substate = 2;
  pl->timer = 0;
  AIPilotRunLevelBomb(pw, target);
  EXPECT_EQ(pw->substate, 2);
  int leadDrops = 0, wingDrops = 0;
  for (int i = 0; i < 40; i++) {  // 1.33 s
    int l = WeaponCountBombs(lead->weapons), w = WeaponCountBombs(wing->weapons);
    AIPilotRunLevelBomb(pl, target);
    AIPilotRunLevelBomb(pw, target);
    leadDrops += l - WeaponCountBombs(lead->weapons);
    wingDrops += w - WeaponCountBombs(wing->weapons);
  }
  EXPECT_EQ(leadDrops, 3);
  EXPECT_EQ(wingDrops, 3);
  // The leader gone, the wingman leads (and aims) itself.
  EntityDestroy(lead, 1);
  pw->substate = 1;
  AIPilotRunLevelBomb(pw, target);
  EXPECT_NE(pw->steerPoint[2], 0);
}

TEST_F(Strike, StrafersComeInSideBySideOnTheirOwnVehicles) {
  Aircraft* a = Plane("P51", 1, 0, 500, 0);
  Aircraft* b = Plane("P51", 1, 40, 500, -20);
  Guns(a), Guns(b);
  FlightOf({a, b});
  for (int i = 0; i < 2; i++) Vehicle("OPEL", 2, -20 + 40.0f * i, 3000);
  for (Aircraft* x : {a, b}) {
    Waypoints(x, 7, kActionArmedRecon, -1, 0, 3000);
    AIPilot* p = Pilot(x);
    p->state = kPilotArmed;
    p->groundTargetClass = 8;
    p->groundSearchRange = 5;
  }
  AIPilotStateArmed(Pilot(a));
  AIPilotStateArmed(Pilot(b));
  EXPECT_EQ(Pilot(a)->strikeStep, 5);
  EXPECT_EQ(Pilot(b)->strikeStep, 5);
  EXPECT_NE(Pilot(a)->targetIds[11], -1);
  EXPECT_NE(Pilot(a)->targetIds[11], Pilot(b)->targetIds[11]);
  // The first flies at its vehicle, the second turned by atan2(100, range) from the bearing to its own.
  for (Aircraft* x : {a, b}) {
    Entity* t = EntityFindById(static_cast<uint32_t>(Pilot(x)->targetIds[11]));
    float dx = t->position[0] - x->position[0], dy = t->position[1] - x->position[1], dz = t->position[2] - x->position[2];
    float range = std::sqrt(dx * dx + dy * dy + dz * dz);
    float turn = x == b ? std::atan2(100.0f, range) : 0;
    float steer = std::atan2(Pilot(x)->steerPoint[0] - x->position[0], Pilot(x)->steerPoint[2] - x->position[2]);
    EXPECT_NEAR(steer, std::atan2(dx, dz) + turn, 1e-3f);
  }
}

TEST_F(Strike, EnemiesMakeAFighterJettisonButNotAHeavyBomber) {
  struct Case {
    const char* kind;
    int state;
    int bombs;
  } cases[] = {{"P47", kPilotCombat, 0}, {"B17", kPilotStrike, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Aircraft* a = Plane(c.kind, 1, 0, 2000, 0);
    AddBombs(a, 2);
    Entity* target = Make("SHERMANM4", 1, 0, 5000);
    Aircraft* enemy = Plane("BF109", 2, 0, 2000, 2000);
    AIPilot* p = Pilot(a);
    p->state = kPilotStrike;
    p->targetIds[11] = static_cast<int32_t>(target->id);
    AIContactsUpdateAircraft(p, 1);
    AIPilotStateStrike(p);
    EXPECT_EQ(p->state, c.state);
    EXPECT_EQ(WeaponCountBombs(a->weapons), c.bombs);
    EntityDestroy(enemy, 1);
    EntityDestroy(a, 1);
  }
}

// ---- Vehicles ----

TEST_F(Combat, FlakAnswersAnAircraftAboutSixtyPercent) {
  GroundVehicle* flak = Vehicle("AXISFLAKGUN", 2, 0, 0);
  Division({flak});
  Aircraft* a = Plane("P51", 1, 0, 300, 200);
  int answers = 0;
  for (int i = 0; i < 1000; i++) {
    AI(flak)->state = kVehicleIdle;
    VehicleAIOnAttacked(flak->ai, a);
    answers += AI(flak)->state == kVehicleCombat;
  }
  EXPECT_GT(answers, 520);
  EXPECT_LT(answers, 680);
}

TEST_F(Combat, TankCounterAttacksOnlyAMoreDamagedAttacker) {
  for (float theirs : {20.0f, 5.0f}) {
    SCOPED_TRACE(theirs);
    GroundVehicle* own = Vehicle("SHERMANM4", 1, 0, 0);
    GroundVehicle* enemy = Vehicle("PANZER", 2, 0, 500);
    Division({own});
    own->damagePercent = 10;
    enemy->damagePercent = theirs;
    VehicleAIOnAttacked(own->ai, enemy);
    EXPECT_EQ(AI(own)->state == kVehicleCombat, theirs >= 10);
    EXPECT_EQ(AI(own)->wedgeState, kWedgeScatter);  // it scatters either way
  }
}

TEST_F(Combat, WedgeSlots) {
  GroundVehicle* lead = Vehicle("SHERMANM4", 1, 100, 100);
  std::vector<GroundVehicle*> all{lead};
  for (int i = 0; i < 3; i++) all.push_back(Vehicle("SHERMANM4", 1, 100 + 10.0f * i, 50));
  Division(all);
  VehicleAI* l = AI(lead);
  ASSERT_TRUE(l->groupFlags & kGroupWedgeLeader);
  VehicleAIFillWedge(l);
  ASSERT_EQ(l->numChildren, 3);
  struct Case {
    int wedge, place;
    float dx, dz;
  } cases[] = {{kWedgeLine, 2, 45, 0}, {kWedgeLine, 3, -90, 0}, {kWedgeForm, 1, -31.82f, -31.82f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    VehicleAI* m = nullptr;
    for (GroundVehicle* v : all)
      if (AI(v)->wedgePos == c.place) m = AI(v);
    ASSERT_TRUE(m);
    m->wedgeState = c.wedge;
    VehicleAISlot(m);
    EXPECT_NEAR(m->MyTargetPos[0] - lead->position[0], c.dx, 0.05f);
    EXPECT_NEAR(m->MyTargetPos[2] - lead->position[2], c.dz, 0.05f);
  }
}

TEST_F(Combat, AircraftValidAsATargetTo915) {
  struct Case {
    const char* what;
    float range, damage;
    bool dead, valid;
  } cases[] = {{"915", 915, 0, false, true}, {"915.1", 915.1f, 0, false, false}, {"damage 60", 500, 60, false, false},
               {"dead pilot", 500, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroundVehicle* flak = Vehicle("AXISFLAKGUN", 2, 0, 0);
    AIController* ai = flak->ai;
    Aircraft* a = Plane("P51", 1, 0, c.range * std::sin(0.5f), c.range * std::cos(0.5f));
    a->damagePercent = c.damage;
    if (c.dead) Pilot(a)->status = kPilotDead;
    TickTimers.ticks[6] = 1;  // the 1-second flag: the search runs
    ai->state = kVehicleSearch;
    ai->Think();
    EXPECT_EQ(AI(flak)->TargetID == static_cast<int32_t>(a->id), c.valid);
    EntityDestroy(a, 1);
    EntityDestroy(flak, 1);
  }
}

// A tank aims, fires and its shell flies (with its drag) into a tank on level ground: at 50 m
// the gun dips below the level of its muzzle, at 800 m it must aim high for the drop.
TEST_F(Combat, TankShellsHitATankOnLevelGround) {
  for (float range : {50.0f, 400.0f, 800.0f}) {
    SCOPED_TRACE(range);
    GroundVehicle* own = Vehicle("SHERMANM4", 1, 0, 0);
    GroundVehicle* enemy = Vehicle("PANZER", 2, 0, range);
    Guns(own);
    Division({own});
    VehicleAIOnAttacked(own->ai, enemy);
    ASSERT_EQ(AI(own)->state, kVehicleCombat);
    // Aim and fire for two shots (the first may leave before the turret has come round), then
    // let the shell fly out its life.
    for (int frame = 0; frame < 7 * 30 && enemy->damagePercent == 0; frame++) {
      if (frame < 5 * 30) own->ai->Think();
      for (Entity* e = EntityFirstLocalProjectile(); e; e = EntityNextLocalProjectile()) e->Update(SimClock.scaledStep);
      CollisionTestRounds();
      EntityRunEvents();
      SimClock.simTime += SimClock.scaledStep;
    }
    EXPECT_GT(enemy->damagePercent, 0);
    EntityDestroyAll();
  }
}

// Every round in flight alerts every vehicle of the other side, and each alerted member of a
// wedge answers the fire: the alerts, which refresh contact lists, leave the walk of the
// vehicles the round is tested against where it stood, and a later member's alert passed on to
// the leader does not call an earlier one back from its fight. The round hits the last tank.
TEST_F(Combat, ARoundAlertsTheWholeWedgeAndHitsTheLastTank) {
  std::vector<GroundVehicle*> wedge;
  for (int i = 0; i < 4; i++) wedge.push_back(Vehicle("SHERMANM4", 1, 30.0f * i, 0));
  Division(wedge);
  VehicleAIFillWedge(AI(wedge[0]));
  ASSERT_EQ(AI(wedge[0])->numChildren, 3);
  GroundVehicle* enemy = Vehicle("PANZER", 2, 0, 600);
  Guns(enemy);
  auto* round = EntityNew<GunRound>();
  round->type = EntityTypeGet("TANKSHELL");
  round->ownerId = enemy->id;
  const float* last = wedge.back()->position;
  round->position[0] = last[0], round->position[1] = last[1] + 1, round->position[2] = last[2] + 0.5f;
  round->velocity[2] = -4;
  EntityAdd(round, 1, -1);
  CollisionTestRounds();
  EntityRunEvents();
  for (GroundVehicle* v : wedge) {
    SCOPED_TRACE(v->id);
    EXPECT_TRUE(AI(v)->flags & kVehicleThreatened);
    EXPECT_EQ(AI(v)->state, kVehicleCombat);
    EXPECT_EQ(AI(v)->TargetID, static_cast<int32_t>(enemy->id));
  }
  EXPECT_GT(wedge.back()->damagePercent, 0);
}

// A member its leader called back from a fight drives to its point and halts there, rather than
// running on at its last throttle and steering.
TEST_F(Combat, MemberCalledBackFromAFightHaltsAtItsPoint) {
  GroundVehicle* lead = Vehicle("SHERMANM4", 1, 0, 0);
  GroundVehicle* member = Vehicle("SHERMANM4", 1, 30, 0);
  Division({lead, member});
  VehicleAIFillWedge(AI(lead));
  VehicleAI* m = AI(member);
  m->flags |= kVehiclePursueTarget;
  VehicleAISetWedgeState(AI(lead), kVehicleFollowTarget);
  m->commands[kCmdThrottle] = 255;
  m->commands[kCmdSteering] = 300;
  m->MyTargetPos[0] = member->position[0], m->MyTargetPos[2] = member->position[2] + 200;
  m->Think();
  EXPECT_EQ(m->commands[kCmdThrottle], 255);
  EXPECT_EQ(m->commands[kCmdSteering], 0);  // straight ahead to its point
  m->MyTargetPos[2] = member->position[2] + 10;
  m->Think();
  EXPECT_EQ(m->commands[kCmdThrottle], 0);
}

TEST_F(Combat, DeadVehicleClearsItsOutputsInTheSameThink) {
  GroundVehicle* v = Vehicle("SHERMANM4", 1, 0, 0);
  VehicleAI* c = AI(v);
  c->state = kVehicleAdvance;
  for (int32_t& w : c->commands) w = 77;
  c->TargetID = 5;
  c->MyTargetPos[0] = 9;
  v->damagePercent = 100;
  c->Think();
  EXPECT_EQ(c->state, kVehicleDead);
  for (int32_t w : c->commands) EXPECT_EQ(w, 0);
  EXPECT_EQ(c->TargetID, -1);
  EXPECT_EQ(c->MyTargetPos[0], 0);
}

TEST_F(Combat, ChaseHoldsTheThrottleInRangeWithoutAGasFactor) {
  GroundVehicle* v = Vehicle("SHERMANM4", 1, 0, 0);
  Division({v});
  VehicleAI* c = AI(v);
  v->params->gasScaleFactor = 0;
  c->state = kVehicleFollowTarget;
  c->groupFlags &= ~kGroupInDivision;
  c->previousTargetPos[2] = 3;
  c->MyTargetPos[2] = 4;
  c->Think();
  EXPECT_EQ(c->commands[kCmdThrottle], 255);
}

TEST_F(Combat, MemberOfAGoneLeaderGoesIdle) {
  GroundVehicle* lead = Vehicle("SHERMANM4", 1, 0, 0);
  GroundVehicle* member = Vehicle("SHERMANM4", 1, 30, 0);
  DivisionCommander* d = Division({lead, member});
  VehicleAIFillWedge(AI(lead));
  ASSERT_EQ(AI(member)->wedgeLeader, lead);
  EntityDestroy(lead, 1);
  AI(member)->state = kVehicleFollowTarget;
  AI(member)->Think();
  EXPECT_EQ(AI(member)->state, kVehicleIdle);
  DivisionCommanderThink(d);  // the gone leader's wedge is passed over
  EXPECT_EQ(d->wedgeCount, 1);
}

// ---- Division ----

TEST_F(Combat, EnrolmentMakesEveryFifthALeader) {
  std::vector<GroundVehicle*> vs;
  for (int i = 0; i < 12; i++) vs.push_back(Vehicle("SHERMANM4", 1, 20.0f * i, 0));
  DivisionCommander* d = Division(vs);
  EXPECT_EQ(d->wedgeCount, 3);
  for (int i = 0; i < 12; i++) EXPECT_EQ((AI(vs[i])->groupFlags & kGroupWedgeLeader) != 0, i % 5 == 0) << i;
  for (GroundVehicle* v : vs) EXPECT_EQ(AI(v)->state, kVehicleIdle);
}

TEST_F(Combat, StrengthTakesHitsUpTo100) {
  std::vector<GroundVehicle*> vs;
  for (int i = 0; i < 10; i++) vs.push_back(Vehicle("SHERMANM4", 1, 20.0f * i, 0));
  DivisionCommander* d = Division(vs);
  DivisionCommanderTakeDamage(d, 150);
  EXPECT_FLOAT_EQ(Strength(d), 100);
  DivisionCommanderTakeDamage(d, 30);
  EXPECT_FLOAT_EQ(Strength(d), 97);
  // No members: no strength, and no division by zero.
  DivisionCommander* empty = DivisionCommanderCreate();
  DivisionCommanderTakeDamage(empty, 10);
  EXPECT_EQ(empty->strengthPool, 0);
}

TEST_F(Combat, DeadLeaderIsReplacedInOneThink) {
  std::vector<GroundVehicle*> vs;
  for (int i = 0; i < 4; i++) vs.push_back(Vehicle("SHERMANM4", 1, 20.0f * i, 0));
  DivisionCommander* d = Division(vs);
  VehicleAI* leader = AI(vs[0]);
  VehicleAIFillWedge(leader);
  ASSERT_EQ(leader->numChildren, 3);
  Entity* first = leader->wedgeMembers->entity;
  leader->state = kVehicleDead;
  DivisionCommanderThink(d);
  EXPECT_EQ(d->wedgeCount, 1);
  EXPECT_TRUE(AI(static_cast<GroundVehicle*>(first))->groupFlags & kGroupWedgeLeader);
  EXPECT_FALSE(leader->groupFlags & kGroupWedgeLeader);
  int idle = 0;
  for (GroundVehicle* v : vs)
    if (v != first && v != vs[0]) idle += AI(v)->state == kVehicleIdle && !(AI(v)->groupFlags & kGroupInWedge);
  EXPECT_EQ(idle, 2);
}

}  // namespace
