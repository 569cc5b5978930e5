// The damage routines: the common frame, the P-51's rules in full and the differences of the
// other kinds, on hits whose slices and values are scripted.
#include <gtest/gtest.h>

#include <random>

#include "ai/controllers.h"
#include "damage_fixture.h"
#include "support/radio_log.h"
#include "world/registry.h"

namespace {

using damagetest::DamageTest;
using damagetest::Draws;

// Feeds scripted hits to the damage routines and checks which parts, guns, stores and wreck pieces
// they change. Hit() calls the routine that Plane() chose for the aircraft's kind, and the routine
// takes its slice sizes and part values from the Draws queue in turn. Tests therefore script a
// slice draw followed by a value draw, then let the fallback answer the rest. Damage fields are
// often preset just below a limit so that one hit crosses it.
constexpr int kAll = 32767;  // a slice draw that takes the whole amount; a value draw past every band

// The draw that makes RandomInt(n) answer v.
int DrawFor(int n, int v) { return static_cast<int>((static_cast<int64_t>(v - 1) * 32767 + n - 1) / n) + 1; }

class Models : public DamageTest {
 protected:
  // Returns what the routine returns: 1 in the call that brings damagePercent to 100, 0 in a later
  // one.
  int Hit(Aircraft* a, float amount, int location, int kind = 0) { return a->damageRoutine(a, amount, location, kind); }
  bool Blocked(WeaponBlock* w, int part) { return WeaponStoreOnNode(w, part)->blocked != 0; }
};

TEST_F(Models, DrawForHitsTheValueItNames) {
  for (int n : {4, 6, 10, 16, 30, 36})
    for (int v = 1; v <= n; v++) {
      // For n = 10 and v = 6, five tenths of 32767 is 16383.5, rounded up to 16384 and then raised
      // by one to 16385, just inside the sixth band.
      Script({DrawFor(n, v)});
      EXPECT_EQ(RandomInt(n), v) << n << " " << v;
    }
}

TEST_F(Models, HeavyHitsAreSpreadAndCutInTenSlices) {
  Aircraft* a = Plane();
  Arm(a, 29);
  // Location 7 changes nothing, so every draw is a slice.
  Hit(a, 18.75f, 7);
  EXPECT_EQ(Draws::Count(), 5);
  Draws::Count() = 0;
  Hit(a, 18.76f, 7);
  EXPECT_EQ(Draws::Count(), 10);
  EXPECT_EQ(a->damagePercent, 1);  // raised to 1
}

// An unarmed aircraft (load-out NONE, no weapon block) takes the same damage as an armed one
// from the same hits, up to its destruction.
TEST_F(Models, AircraftWithoutWeaponsAreDamagedAsArmedOnes) {
  for (const char* type : {"P51", "B17"}) {
    Aircraft* unarmed = Plane(type);
    Aircraft* armed = Plane(type, 50, 0);
    Arm(armed, 29);
    int broke[2] = {};
    for (int i = 0; i < 6; i++) {
      Draws::Fallback() = 16384;
      Aircraft* planes[2] = {unarmed, armed};
      // The location alternates between 5 and 1, fuselage and inner left wing. The results are
      // or-ed because the call that reaches 100 answers 1 just once.
      for (int k = 0; k < 2; k++) broke[k] |= Hit(planes[k], 40, 5 - i % 2 * 4);
    }
    EXPECT_GT(unarmed->damage.fuselage, 0) << type;
    EXPECT_EQ(unarmed->damage.fuselage, armed->damage.fuselage) << type;
    EXPECT_EQ(unarmed->damage.leftWing, armed->damage.leftWing) << type;
    EXPECT_EQ(unarmed->damagePercent, armed->damagePercent) << type;
    EXPECT_EQ(broke[0], broke[1]) << type;
  }
}

TEST_F(Models, P51OuterWingLosesItsTipAt75Point1) {
  Aircraft* a = Plane();
  WeaponBlock* w = Arm(a, 30, {{75, 171, 0x5007}, {76, 172, 0x5007}, {77, 173, 0x5007}, {73, 123, 0x500B}});
  a->damage.leftWing = 74;
  Script({kAll, kAll});
  Hit(a, 0.75f, 2);  // one slice of 3
  // The P-51 multiplies the amount by 4, so 0.75 becomes 3 and the wing would reach 77; losing the
  // tip sets it to 75.1 instead.
  EXPECT_EQ(a->damage.leftWing, 75.1f);
  EXPECT_EQ(a->damage.leftAileron, 100);
  EXPECT_EQ(Fragments(1), 1);
  EXPECT_TRUE(Blocked(w, 171) && Blocked(w, 172) && Blocked(w, 173));
  EXPECT_FALSE(Blocked(w, 123));
  for (int id : {0, 1, 2}) EXPECT_EQ(WeaponGunById(w, id)->damage, 0);
  // At 75 and more the outer wing takes no more hits.
  Hit(a, 5, 2);
  EXPECT_EQ(a->damage.leftWing, 75.1f);
}

TEST_F(Models, P51WingPastTheTipCanOnlyBeLostWhole) {
  Aircraft* a = Plane();
  WeaponBlock* w = Arm(a, 30, {{75, 171, 0x5007}, {73, 123, 0x500B}});
  a->damage.leftWing = 80;
  Script({kAll, kAll});
  Hit(a, 5, 1);  // a slice of 20
  EXPECT_NEAR(a->damage.leftWing, 100, 1e-3f);
  EXPECT_EQ(Fragments(2), 1);
  EXPECT_EQ(Fragments(0) + Fragments(1), 0);
  EXPECT_FALSE(Blocked(w, 171));  // the pivots went with the tip
  EXPECT_TRUE(Blocked(w, 123));
  for (int id : {0, 1, 2}) EXPECT_GE(WeaponGunById(w, id)->damage, 200);
  EXPECT_EQ(a->damage.leftFlap + a->damage.leftGear + a->damage.leftAileron, 300);
}

TEST_F(Models, P51WholeWingLostAtOnce) {
  Aircraft* a = Plane();
  WeaponBlock* w = Arm(a, 30, {{75, 171, 0x5007}, {76, 172, 0x5007}, {77, 173, 0x5007}, {73, 123, 0x500B}});
  a->damage.leftWing = 70;
  Script({kAll, kAll});
  // 7.5 becomes 30 and takes the wing from 70 straight to 100, past both the tip limit and the
  // wing limit, so one piece falls instead of two.
  Hit(a, 7.5f, 1);
  EXPECT_EQ(Fragments(0), 1);
  EXPECT_EQ(Fragments(1) + Fragments(2), 0);
  for (int part : {171, 172, 173, 123}) EXPECT_TRUE(Blocked(w, part)) << part;
}

TEST_F(Models, P51FuselagePastTheLimitIsNotHit) {
  Aircraft* a = Plane();
  Arm(a, 29);
  a->damage.fuselage = 120.5f;
  Hit(a, 10, 5);
  EXPECT_EQ(a->damage.fuselage, 120.5f);
  EXPECT_EQ(a->engines[0].damage + a->damage.canopy + a->damage.crew[9], 0);
}

TEST_F(Models, P51CanopyTakesTheRestAndSoundsOnlyOnItsFirstHit) {
  Aircraft* a = Plane();
  Arm(a, 29);
  // Slice 2 of 8; value 9 (canopy); the pilot draw fails.
  Script({8192, DrawFor(9, 9), DrawFor(10, 6)});
  // A fallback of 0 makes the later slices empty, so the canopy's 6 comes from the first slice
  // alone: 8 less the 2 it took.
  Draws::Fallback() = 0;
  Hit(a, 2, 5);
  EXPECT_NEAR(a->damage.canopy, 6, 1e-3f);  // the rest R, not the slice
  EXPECT_EQ(CallCount("SfxPlayEffect 60"), 1);
  // A pilot draw of 5 hits where 6 missed, and the pilot takes twice the slice of 2.
  Script({8192, DrawFor(9, 9), DrawFor(10, 5)});
  Hit(a, 2, 5);
  EXPECT_EQ(CallCount("SfxPlayEffect 60"), 1);
  EXPECT_NEAR(a->damage.crew[9], 4, 1e-3f);  // pilot part(2s)
}

TEST_F(Models, StabiliserValuesChangeOnlyTheStabiliserNamed) {
  Aircraft* a = Plane();
  Arm(a, 29);
  Draws::Fallback() = 0;
  Script({kAll, DrawFor(16, 8)});
  Hit(a, 1, 6);
  // The amount of 1 becomes a slice of 4. The stabiliser takes one and a half times that, 6, and
  // the tail takes 4 per hit, hence 8 after two.
  EXPECT_NEAR(a->damage.leftStabiliser, 6, 1e-3f);
  EXPECT_EQ(a->damage.rightStabiliser, 0);
  Script({kAll, DrawFor(16, 11)});
  Hit(a, 1, 6);
  EXPECT_NEAR(a->damage.rightStabiliser, 6, 1e-3f);
  EXPECT_NEAR(a->damage.leftStabiliser, 6, 1e-3f);
  EXPECT_NEAR(a->damage.tail, 8, 1e-3f);
}

TEST_F(Models, SystemHitsHoldTheLostGunsForTheNextReport) {
  Aircraft* a = Plane();
  Arm(a, 29);
  a->ai = AIControllerCreate(2);
  a->ai->state = 3;
  PlayerAircraft = a;
  a->damage.leftWing = 90;
  SimClock.simTime = 10;
  Script({kAll, kAll});
  Hit(a, 2.5f, 1, 4);  // kind 4 loses the wing: the guns stay unreported
  EXPECT_TRUE(hudtest::LogLines().empty());
  EXPECT_EQ(WeaponGunById(a->weapons, 0)->damage, 200);
  // Guns 0, 1 and 2 went with the wing and wait at 200, so the report for gun 3 counts four.
  DmgDamageGun(a, 3, 100);  // the next loss reports them together
  EXPECT_TRUE(Logged("FF00AF00 Four .50-cal machine guns destroyed!"));
}

TEST_F(Models, WeightedSumsByType) {
  struct Case {
    const char* type;
    float fuselage, tail, leftWing;
    float percent;
  } cases[] = {{"P51", 200, 0, 0, 100},     {"SPITFIRE", 200, 100, 0, 0}, {"SPITFIRE", 0, 0, 10, 5},
               {"FW190", 10, 10, 0, 10},    {"B17", 200, 0, 0, 1},        {"B17", 0, 0, 0.75f, 0.5f},
               {"C47", 0, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Aircraft* a = Plane(c.type);
    Arm(a, 40);
    a->damage.fuselage = c.fuselage, a->damage.tail = c.tail, a->damage.leftWing = c.leftWing;
    // Location 7 damages no part, so the call just works out the percentage from the preset
    // fields. A wing at 10 counts half on the Spitfire, giving 5, while 0.75 counts two thirds on
    // the B-17, giving 0.5.
    Hit(a, 1, 7);
    EXPECT_NEAR(a->damagePercent, c.percent, 1e-5f);
  }
  Aircraft* p = Plane("P51");
  Arm(p, 29);
  p->damage.fuselage = 200;
  p->damagePercent = 99.5f;
  EXPECT_EQ(Hit(p, 1, 7), 1);  // crossed 100 in this call
  EXPECT_EQ(Hit(p, 1, 7), 0);
}

TEST_F(Models, KindsWithoutARoutineOfTheirOwnAreDamagedAsTheP51) {
  EXPECT_EQ(DmgModelForKind(0x100D), DmgModelP51);
  EXPECT_EQ(DmgModelForKind(0x2000), DmgModelP51);
  EXPECT_EQ(DmgModelForKind(0x100F), DmgModelJu88);
  EXPECT_EQ(DmgModelForKind(0x100E), DmgModelC47);
}

TEST_F(Models, P38GunsInALostWingStopButKeepTheirRounds) {
  Aircraft* a = Plane("P38");
  WeaponBlock* w = Arm(a, 15);
  a->damage.leftWing = 90;
  float totals = w->groupAmmo[0] + w->groupAmmo[1];
  Script({kAll, kAll});
  Hit(a, 2.5f, 1);
  // At 100 a gun no longer fires, but it is short of the 200 of a lost gun, so its rounds are not
  // taken off the totals.
  for (int id : {0, 1, 2}) EXPECT_EQ(WeaponGunById(w, id)->damage, 100);
  EXPECT_EQ(w->groupAmmo[0] + w->groupAmmo[1], totals);
  EXPECT_TRUE(hudtest::LogLines().empty());
}

TEST_F(Models, B24OuterWingHitDistributesMoreThanItsAmount) {
  Aircraft* a = Plane("B24");
  Arm(a, 40);
  Draws::Fallback() = 16384;  // every slice half the rest; values past the bands
  Hit(a, 10, 2);
  EXPECT_GT(a->damage.leftWing, 15);
}

TEST_F(Models, FourEngineFuselagePast120LosesBothWingsOnce) {
  for (const char* type : {"B24", "B17"}) {
    SCOPED_TRACE(type);
    Aircraft* a = Plane(type);
    WeaponBlock* w = Arm(a, 40);
    // The hit takes the fuselage from 119 past 120, and both wings must go with it. Their loss
    // spreads damage back to a fuselage already past its limit, so that must not start the wing
    // loss again.
    a->damage.fuselage = 119;
    a->damage.leftWing = a->damage.rightWing = 30;
    Draws::Fallback() = 16384;
    Hit(a, 10, 5);  // returns: the wings' spread back to the fuselage does not call again
    EXPECT_GT(a->damage.leftWing, 95);
    EXPECT_GT(a->damage.rightWing, 95);
    // A lost wing falls as piece 0 when whole or as piece 2 when its tip is already gone; either
    // will do, but not both.
    EXPECT_EQ(Fragments(0) + Fragments(2), 1);
    EXPECT_EQ(Fragments(3) + Fragments(5), 1);
    for (GunRecord* g = w->guns; g; g = g->next) EXPECT_EQ(g->damage, 200) << g->gunId;
    EntityDestroy(a, 1);
    // Clears the pieces so that the first type's fragments stay out of the second type's counts.
    // The next entity is fetched before the current one is destroyed, since e is not to be used
    // afterwards.
    for (Entity* e = EntityFirst(); e;) {
      Entity* next = EntityNext();
      if (e->ClassWord() == kClassScenery) EntityDestroy(e, 1);
      e = next;
    }
  }
}

TEST_F(Models, B17TailPast100TakesNoMoreHits) {
  Aircraft* a = Plane("B17");
  WeaponBlock* w = Arm(a, 40);
  a->damage.tail = 99;
  Script({kAll, kAll});
  Hit(a, 5, 6);
  EXPECT_NEAR(a->damage.tail, 104, 1e-3f);
  for (int id : {4, 2, 3}) EXPECT_EQ(WeaponGunById(w, id)->damage, 200);
  EXPECT_EQ(WeaponGunById(w, 0)->damage, 0);
  Hit(a, 5, 6);
  EXPECT_NEAR(a->damage.tail, 104, 1e-3f);
}

TEST_F(Models, Ar234TailGunLeavesTheTotalOnce) {
  Aircraft* a = Plane("AR234");
  WeaponBlock* w = Arm(a, 40);
  a->damage.tail = 80;
  Hit(a, 10, 6);
  Hit(a, 10, 6);
  EXPECT_EQ(WeaponGunById(w, 0)->damage, 200);
  EXPECT_EQ(w->groupAmmo[0], 0);  // 200 rounds taken off once, not once per slice
}

TEST_F(Models, C47MakesNoRadioCalls) {
  Aircraft* a = Plane("C47");
  Arm(a, 40);
  std::minstd_rand gen(3);
  for (int i = 0; i < 200; i++) {
    Draws::Queue().clear();
    for (int k = 0; k < 40; k++) Draws::Queue().push_back(static_cast<int>(gen() % 32768));
    Hit(a, 15, 1 + i % 6);
  }
  EXPECT_EQ(radiolog::Requests(), std::vector<std::string>{});
  // Shows that the hits did heavy damage, so the silence on the radio is not for want of something
  // to report.
  EXPECT_GT(a->damage.fuselage, 120);
}

TEST_F(Models, Ju88FuelSmokeShowsTheTankBeforeTheSlice) {
  Aircraft* a = Plane("JU88");
  Arm(a, 40);
  a->damage.fuelTank[1] = 40;
  Script({kAll, DrawFor(36, 25)});
  Draws::Fallback() = 0;
  Hit(a, 2, 1);
  ASSERT_NE(a->effects, nullptr);
  EXPECT_EQ(a->effects->partId, 0x20152);
  // The amount of 2 becomes a slice of 4, but the smoke is set before the tank takes it, so it
  // shows 40 and not 44.
  EXPECT_EQ(a->effects->level, 40);
  EXPECT_NEAR(a->damage.fuelTank[1], 44, 1e-3f);
}

TEST_F(Models, P47EngineSmokeMovesOntoTheFrontFuselage) {
  Aircraft* a = Plane("P47");
  Arm(a, 22);
  // 110 plus 0.85 of 20 is 127, past the 120 at which piece 14 breaks off. The smoke is attached
  // beforehand so that its leaving the aircraft can be seen.
  a->damage.fuselage = 110;
  DmgAttachSet(&a->effects, 0x2015D, 1, 999, 50);
  Script({kAll, kAll});
  Draws::Fallback() = 0;  // the slices after the first add nothing
  Hit(a, 10, 5);  // a slice of 20: 0.85 of it passes 120
  EXPECT_EQ(Fragments(14), 1);
  EXPECT_EQ(a->effects, nullptr);
  EXPECT_EQ(a->engines[0].damage, 100);
}

}  // namespace
