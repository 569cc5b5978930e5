// The shared damage services: random numbers, over-stress, part thresholds, the spread of a
// heavy hit, kill credit, stores, system hits, the part-effect list and the resets.
#include <gtest/gtest.h>

#include "damage_fixture.h"
#include "support/radio_log.h"

namespace {

using damagetest::DamageTest;
using damagetest::Draws;
using damagetest::TakeDamage;

// The wanted values fit 1 + r * n / 32767, cut to a whole number. With n = 6 the draw 32766 gives
// 5.9998, cut to 5, so 6; the top draw 32767 alone reaches n + 1 = 7. A count of 0 gives 1 for
// either draw, and a negative count runs downwards: 1 - 3 = -2.
TEST_F(DamageTest, RandomNumbersAtTheEndsOfTheRange) {
  struct Case {
    int r, n, want;
  } ints[] = {{0, 1, 1}, {32767, 1, 2}, {16383, 0, 1}, {32767, 0, 1}, {32767, 6, 7}, {32766, 6, 6},
              {32767, -3, -2}, {0, -3, 1}, {32767, 100000, 100001}};
  for (const Case& c : ints) {
    Script({c.r});
    EXPECT_EQ(RandomInt(c.n), c.want) << c.r << " " << c.n;
  }
  // The last call must receive the third draw, 0, so RandomFloat(0) has to use up a draw although
  // its result is 0 whatever is drawn. Otherwise the last call would get the second 32767 and
  // return 8.
  Script({32767, 32767, 0});
  EXPECT_EQ(RandomFloat(0), 0.0f);
  EXPECT_NEAR(RandomFloat(8), 8.0f, 1e-5f);
  EXPECT_EQ(RandomFloat(8), 0.0f);
}

// The 1 g and 4 g cases fit a limit of 75 divided by the square root of the load: at 4 g it halves
// to 37.5. Flying exactly at the limit is no event, and at 0 g not even a speed of 200 makes one.
TEST_F(DamageTest, OverstressNeedsSpeedAboveTheLimitOfItsLoad) {
  Aircraft* a = Plane();
  // Over-stress acts on parts already damaged. The table of the next test shows that 50 on both
  // wings yields nothing, so the wing starts at 60 to give exactly one event whenever the speed is
  // too high.
  a->damage.leftWing = 60;
  DrainTypes();
  struct Case {
    float g, speed;
    size_t events;
  } cases[] = {{1, 75, 0}, {1, 75.5f, 1}, {4, 37.5f, 0}, {4, 38, 1}, {0.5f, 75, 0}, {-0.5f, 76, 1}, {0, 200, 0}};
  for (const Case& c : cases) {
    a->loads[2] = c.g;
    a->airspeed = c.speed;
    DmgOverstress();
    auto events = TakeDamage();
    EXPECT_EQ(events.size(), c.events) << c.g << " g at " << c.speed;
    for (const DamageEvent& d : events) EXPECT_EQ(d.kind, 5);
  }
}

// The event locations 1, 3, 5 and 6 stand for left wing, right wing, fuselage and tail. A fuselage
// at 120 strains itself, but at 121 the events go to the two wings instead, right before left. The
// tail needs more than 95. The lists are compared in order, so the order of the events counts too.
TEST_F(DamageTest, OverstressEventsByDamagedPart) {
  Aircraft* a = Plane();
  a->loads[2] = 2;
  // 100 is beyond even the 75 allowed at 1 g, so the damage of the parts alone decides which
  // events come.
  a->airspeed = 100;
  DrainTypes();
  struct Case {
    float left, right, fuselage, tail;
    std::vector<int> locations;
  } cases[] = {
      {96, 0, 0, 0, {1, 5}},  {0, 60, 0, 0, {3}},     {0, 0, 120, 0, {5}},   {0, 0, 121, 0, {3, 1}},
      {0, 0, 0, 95, {}},      {0, 0, 0, 96, {6}},     {50, 50, 95, 95, {}},
  };
  for (const Case& c : cases) {
    // Each case sets the four parts anew, since the same aircraft serves the whole table.
    a->damage.leftWing = c.left, a->damage.rightWing = c.right, a->damage.fuselage = c.fuselage, a->damage.tail = c.tail;
    DmgOverstress();
    std::vector<int> got;
    for (const DamageEvent& d : TakeDamage()) {
      got.push_back(d.location);
      // Nobody is credited with over-stress: the event names the aircraft as target and no entity
      // as attacker.
      EXPECT_EQ(d.attacker, kNoEntity);
      EXPECT_EQ(d.target, a->id);
    }
    EXPECT_EQ(got, c.locations) << c.left << " " << c.right << " " << c.fuselage << " " << c.tail;
  }
}

// A threshold counts as crossed when the damage was below it before the hit and is above it
// afterwards. 0 to 70 fails the second half, 70 to 80 the first, and 0 to 70.5 meets both.
TEST_F(DamageTest, PartThresholdsAreCrossedStrictlyAndOnce) {
  Aircraft* a = Plane();
  // A gear leg that reaches exactly 70 makes no radio call, nor does any later hit.
  DmgApplyHit(a, 14, 70);
  DmgApplyHit(a, 14, 10);
  EXPECT_EQ(a->damage.leftGear, 80);
  EXPECT_FALSE(radiolog::Asked("12 "));
  DmgApplyHit(a, 15, 70.5f);
  EXPECT_EQ(radiolog::Count("12 "), 1);
  // The gear's call above would otherwise be counted again in the checks below, which expect one
  // call from the flap.
  CallNotes().clear();
  RadioClearLogs();

  float part = 60;
  // Negative damage is taken as a repair, 60 to 50, and never reports a crossing. The part can
  // then cross its threshold again, as 50 + 30 = 80 does on the next hit.
  EXPECT_EQ(DmgAddPartDamage(&part, -10, a, kPartFlap), 0);
  EXPECT_EQ(part, 50);
  EXPECT_EQ(DmgAddPartDamage(&part, 30, a, kPartFlap), 1);
  EXPECT_EQ(radiolog::Count("12 "), 1);
  float canopy = 0;
  EXPECT_EQ(DmgAddPartDamage(&canopy, 71, a, kPartCanopy), 1);  // crossed, but the canopy is not reported
  EXPECT_EQ(radiolog::Count("12 "), 1);
  float pilot = 100;
  // The pilot's value starts at 100, already past the threshold, so adding to it returns 0.
  EXPECT_EQ(DmgAddPartDamage(&pilot, 1, a, kPartPilot), 0);
}

// A hit on location 3 is passed on as a damage event of kind 4, while the propeller, nose gear and
// flap codes write straight into the aircraft.
TEST_F(DamageTest, SystemHitsByCode) {
  Aircraft* a = Plane();
  DrainTypes();
  DmgApplyHit(a, 3, 10);
  auto events = TakeDamage();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].location, 3);
  EXPECT_EQ(events[0].kind, 4);
  DmgApplyHit(a, 11, 150);
  // Propeller damage is not cut off at 100.
  EXPECT_EQ(a->engines[1].propDamage, 150);
  DmgApplyHit(a, 16, 5);
  EXPECT_EQ(a->damage.noseGear, 5);
  DmgApplyHit(a, 20, 96);
  EXPECT_EQ(a->damage.leftFlap, 96);
  DmgApplyHit(a, 9, 50);
  DmgApplyHit(a, 99, 50);
  // Nothing may have been queued since the first TakeDamage, neither by the direct hits (11, 16,
  // 20) nor by codes 9 and 99.
  EXPECT_TRUE(TakeDamage().empty());
}

// A propeller struck off (propeller damage reaching 100) stops its engine; less leaves it
// running, and the other engines run on.
TEST_F(DamageTest, APropellerStruckOffStopsItsEngine) {
  struct Case {
    float before, hit;
    // Reaching 100 exactly is enough here, unlike the strict part thresholds: 60 + 40 stops the
    // engine, 60 + 30 = 90 does not.
    bool stops;
  } cases[] = {{0, 99, false}, {0, 100, true}, {0, 150, true}, {60, 40, true}, {60, 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " + " << c.hit);
    Aircraft* a = Plane();
    // The neighbouring slots 0 and 2 are set running as well, to show that the hit on code 11
    // stops slot 1 alone.
    for (AircraftEngine& e : a->engines) e.running = 1, e.rpm = 2900;
    a->engines[1].propDamage = c.before;
    DmgApplyHit(a, 11, c.hit);
    EXPECT_EQ(a->engines[1].running == 0, c.stops);
    EXPECT_EQ(a->engines[0].running, 1u);
    EXPECT_EQ(a->engines[2].running, 1u);
  }
}

// An airframe wrecked by striking the ground: every engine killed, the pilot's damage full, and
// a loss past the damage its pilot dies of (150), which a later hit does not take back.
TEST_F(DamageTest, AnAirframeWreckedOnTheGroundLosesItsEnginesAndItsPilot) {
  // One type has a single engine and the other four, so the loop over engineCount has to be right
  // for both.
  for (const char* type : {"P51", "B17"}) {
    SCOPED_TRACE(type);
    Aircraft* a = Plane(type);
    for (AircraftEngine& e : a->engines) e.rpm = 2900;
    DmgApplyHit(a, kDmgAirframeWrecked, 100);
    for (int i = 0; i < a->engineCount; i++) {
      EXPECT_EQ(a->engines[i].running, 0u) << i;
      EXPECT_EQ(a->engines[i].rpm, 0) << i;
      EXPECT_EQ(a->engines[i].damage, 100) << i;
    }
    EXPECT_GE(a->damage.crew[9], 100);
    EXPECT_GT(a->damagePercent, 150);
    float wrecked = a->damagePercent;
    EXPECT_EQ(a->damageRoutine(a, 5, 1, 1), 0);  // no second kill
    EXPECT_GE(a->damagePercent, wrecked);
  }
}

// The callback takes no context argument, so its record lives in globals. Calls[0] is the counter
// and must be set to 0 before each spread.
int Calls[8], CallLocation[8];
float CallAmount[8];
// Takes the place of the aircraft's damage routine. Calls past the eighth are counted but not
// stored. It returns 1 for location 3, which lets a case see whether a non-zero result from one
// neighbour comes back out of the spread.
int Recorder(Aircraft*, float amount, int location, int) {
  int i = Calls[0]++;
  if (i < 8) CallLocation[i] = location, CallAmount[i] = amount;
  return location == 3;
}

TEST_F(DamageTest, SpreadSharesAndItsFixedTailShare) {
  Aircraft* a = Plane();
  Calls[0] = 0;
  EXPECT_EQ(DmgSpreadHit(Recorder, a, 100, 1, 0), 0);  // no weapon block: spread all the same
  EXPECT_EQ(Calls[0], 3);
  Arm(a, 29);
  struct Case {
    int location;
    float left, right;
    std::vector<int> calls;
    // In the cases that reach location 3 the spread goes on to the remaining neighbours and still
    // returns 1, so the result is gathered over the calls and is not that of the last one. A left
    // wing at 75 drops out of the spread from location 1, and wings at 95 drop out of the spread
    // from 5.
    int result;
  } cases[] = {{1, 0, 0, {5, 2, 6}, 0},   {1, 75, 0, {5, 6}, 0},  {2, 0, 0, {1, 5}, 0}, {3, 0, 0, {5, 4, 6}, 0},
               {5, 0, 0, {3, 1, 6}, 1},   {5, 95, 95, {6}, 0},   {6, 0, 0, {3, 1, 5}, 1}, {7, 0, 0, {}, 0}};
  for (const Case& c : cases) {
    Calls[0] = 0;
    a->damage.leftWing = c.left, a->damage.rightWing = c.right;
    Draws::Fallback() = 0;  // f = 0.65
    EXPECT_EQ(DmgSpreadHit(Recorder, a, 160, c.location, 0), c.result);
    std::vector<int> got(CallLocation, CallLocation + Calls[0]);
    EXPECT_EQ(got, c.calls) << c.location;
  }
  // The tail gives the fuselage exactly 1/16, whatever the draw.
  for (int r : {0, 32767}) {
    Draws::Fallback() = r;
    Calls[0] = 0;
    DmgSpreadHit(Recorder, a, 160, 6, 0);
    // A tail hit goes to 3, 1 and then 5, so index 2 is the fuselage: 160 / 16 = 10.
    EXPECT_EQ(CallAmount[2], 10.0f);
    // The wing's share does follow the draw: 160 / 64 = 2.5, times 0.65 is 1.625 and times 1.15 is
    // 2.875.
    EXPECT_NEAR(CallAmount[0], 160 * 0.015625f * (r ? 1.15f : 0.65f), 1e-3f);
  }
}

// The player gets the whole kill when the other slot is empty or also his, half when a different
// attacker holds it, and nothing when he is in neither. Which of the two slots he holds makes no
// difference.
TEST_F(DamageTest, KillShareByTheLastTwoAttackers) {
  Aircraft* a = Plane();
  struct Case {
    // -1 marks an empty slot. Compared with the unsigned player id it turns into the largest
    // 32-bit number.
    int32_t last, previous;
    uint32_t player;
    float share;
  } cases[] = {{7, -1, 7, 1.0f}, {7, 8, 7, 0.5f}, {8, 7, 7, 0.5f}, {7, 7, 7, 1.0f}, {7, 8, 9, 0}, {7, -1, 9, 0},
               // No player aircraft: the id is "none", which must not match an empty slot.
               {7, -1, kNoEntity, 0}, {-1, -1, kNoEntity, 0}};
  for (const Case& c : cases) {
    a->lastAttacker = c.last, a->secondLastAttacker = c.previous;
    EXPECT_EQ(DmgKillShare(a, c.player), c.share) << c.last << " " << c.previous << " " << c.player;
  }
}

TEST_F(DamageTest, StoreHitsTakeTheStockOffTheStationsCounters) {
  Aircraft* a = Plane();
  // Each entry gives the station, the model part and the store type. Hits name the part, so 122
  // below means the bomb on station 86, which is counted both as a bomb and as a centre bomb.
  WeaponBlock* w = Arm(a, 29, {{86, 122, 0x5001}, {75, 171, 0x5007}, {73, 123, 0x500B}, {1, 133, 0x500D}});
  EXPECT_EQ(w->bombCount, 1);
  EXPECT_EQ(w->centreBombCount, 1);
  EXPECT_EQ(w->rocketCount, 1);
  EXPECT_EQ(w->dropTankCount, 1);
  DmgHitStore(a, 122);
  EXPECT_EQ(w->bombCount, 0);
  EXPECT_EQ(w->centreBombCount, 0);
  DmgHitStore(a, 122);  // already blocked
  // A second hit on a blocked store must not take the count to -1.
  EXPECT_EQ(w->bombCount, 0);
  DmgHitStore(a, 171);
  DmgHitStore(a, 123);
  DmgHitStore(a, 133);  // a mount: blocked, nothing counted
  DmgHitStore(a, 999);  // no store there
  EXPECT_EQ(w->rocketCount, 0);
  EXPECT_EQ(w->dropTankCount, 0);
  EXPECT_EQ(WeaponStoreOnNode(w, 133)->blocked, 1);
}

TEST_F(DamageTest, CockpitTestSoundsOnceWhenTenIsPassed) {
  Aircraft* a = Plane();
  // Fuselage and tail are added together: 6 + 4 is exactly 10 and not yet damage, while a further
  // 0.5 passes it.
  a->damage.fuselage = 6, a->damage.tail = 4;
  EXPECT_EQ(DmgCockpitDamaged(a, 0), 0);
  EXPECT_EQ(DmgCockpitDamaged(a, 0.5f), 1);
  EXPECT_EQ(CallCount("SfxPlayEffect 61"), 1);
  a->damage.fuselage = 7;
  // 7 + 4 = 11 is still reported as damaged, but the sound is not played a second time.
  EXPECT_EQ(DmgCockpitDamaged(a, 0), 1);
  EXPECT_EQ(CallCount("SfxPlayEffect 61"), 1);
}

TEST_F(DamageTest, PartEffectsAreSetMovedToFragmentsAndFreed) {
  Aircraft* a = Plane();
  DmgAttachSet(&a->effects, 0x20154, 1, 999, 10);
  DmgAttachSet(&a->effects, 0x20152, 1, 999, 20);
  DmgAttachSet(&a->effects, 0x20154, 1, 999, 30);  // the same point: updated in place
  // Nodes are told apart by part and kind together, so these four calls leave three nodes.
  DmgAttachSet(&a->effects, 0x20154, 3, 999, 40);  // another kind on the same part
  int n = 0;
  for (PartEffectNode* p = a->effects; p; p = p->next) n++;
  EXPECT_EQ(n, 3);
  Entity* fragment = Make("P51FRAG");
  ASSERT_NE(fragment, nullptr);
  DmgAttachMoveKind(a, nullptr, 0x20154);  // no fragment: nothing moves
  // Nodes are picked by part id whatever their kind, so both nodes of 0x20154 go over and 0x20152
  // stays behind alone.
  DmgAttachMoveKind(a, fragment, 0x20154);
  ASSERT_NE(a->effects, nullptr);
  EXPECT_EQ(a->effects->partId, 0x20152);
  EXPECT_EQ(a->effects->next, nullptr);
  n = 0;
  for (PartEffectNode* p = fragment->effects; p; p = p->next) n += p->partId == 0x20154;
  EXPECT_EQ(n, 2);
  // The rest goes with the entities (leak-checked).
}

TEST_F(DamageTest, ResetAllRestoresEnginesAndGunsButNotSmoke) {
  Aircraft* a = Plane();
  WeaponBlock* w = Arm(a, 29);
  a->damage.leftWing = 50, a->damage.crew[9] = 20, a->damagePercent = 60;
  // The reset goes by engineCount: with 1, slot 1 keeps its damage, and with 0 further down even
  // slot 0 is left as it is.
  a->engineCount = 1;
  a->engines[0] = AircraftEngine{0, 0, 0, 0, 0, 100, 5, 6, 7};
  a->engines[1] = AircraftEngine{0, 0, 0, 0, 0, 100, 5, 6, 7};
  w->guns->damage = 500;
  DmgAttachSet(&a->effects, 0x2015D, 1, 999, 50);
  DmgResetAll(a);
  EXPECT_EQ(a->damage.leftWing, 0);
  EXPECT_EQ(a->damage.crew[9], 0);
  EXPECT_EQ(a->damagePercent, 0);
  EXPECT_EQ(a->engines[0].running, 1u);
  EXPECT_EQ(a->engines[0].damage + a->engines[0].propDamage + a->engines[0].coolingDamage + a->engines[0].secondaryDamage, 0);
  EXPECT_EQ(a->engines[1].damage, 100);  // not in use
  EXPECT_EQ(w->guns->damage, 0);
  // The effect list outlives the reset, so the smoke node set above is still attached.
  EXPECT_NE(a->effects, nullptr);
  a->engineCount = 0;
  a->engines[0].damage = 50;
  DmgResetAll(a);
  EXPECT_EQ(a->engines[0].damage, 50);
  a->damage.fin = 3, a->damagePercent = 2;
  EXPECT_EQ(DmgClearSystems(a), 0);
  EXPECT_EQ(a->damage.fin, 0);
  EXPECT_EQ(a->damagePercent, 0);
}

TEST_F(DamageTest, KillingAnEngineKeepsItsThrustAndPropeller) {
  Aircraft* a = Plane();
  a->engines[2] = AircraftEngine{1, 300, 2000, 900, 75, 10, 20, 30, 40};
  DmgKillEngine(a, 2);
  const AircraftEngine& e = a->engines[2];
  EXPECT_EQ(e.damage, 100);
  EXPECT_EQ(e.running, 0u);
  // One sum checks three fields that began as 2000, 75 and 40.
  EXPECT_EQ(e.rpm + e.status + e.secondaryDamage, 0);
  EXPECT_EQ(e.thrust, 300);
  EXPECT_EQ(e.power, 900);
  EXPECT_EQ(e.propDamage, 20);
  EXPECT_EQ(e.coolingDamage, 30);
}

}  // namespace
