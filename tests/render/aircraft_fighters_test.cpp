// The fighter kinds' callbacks: part looks by damage bands, gear, canopy, markings and kill
// marks, materials, part animations and damage effects, at the thresholds where they change.
#include <gtest/gtest.h>

#include <cmath>

#include "aircraft_fixture.h"
#include "flight/aircraftvisual.h"
#include "render/kinds/aircraftrules.h"
#include "render/props.h"

namespace {

using rendertest::AircraftTest;

// Checks the fighter callbacks on both sides of the values where they switch, and where the kinds
// differ from one another. Tests set fields of an Aircraft made by kind code, then compare part
// answers, matrices, puff counts or stack depths. Animating a part is not a pure query: it
// advances the slats and the canopy by one time step per call, so the number and order of calls
// matter. The slat state and the simulation clock are shared between aircraft, which is why tests
// set them first or put them back. Flights, weapon blocks and effect lists are lent by pointer and
// must live as long as the aircraft refers to them.
class Fighters : public AircraftTest {};


// Neighbouring rows straddle a limit. Left wing damage of 39.9 gives 320, 40 gives 230 and 95
// gives 110, so the first two digits trade places at 40 and the wing is left out from 95.
TEST_F(Fighters, PartAnswersAtTheirThresholds) {
  // The kinds do not share their gear rules: at position 100, 0x1000 gives 100 until the gear is
  // also commanded up, while 0x1003 and 0x1002 give 110 at once. The marking field is a count of
  // kills: with 3, mark 3 is drawn and mark 4 is not. The weapon block in the cowl gun row is
  // static because the aircraft still points at it after the lambda has returned.
  const rendertest::PartCase cases[] = {
      {"wing 39.9", 0x1000, [](Aircraft& a) { a.damage.leftWing = 39.9f; }, "WingLft_Grp", "320"},
      {"wing 40", 0x1000, [](Aircraft& a) { a.damage.leftWing = 40; }, "WingLft_Grp", "230"},
      {"wing 95", 0x1000, [](Aircraft& a) { a.damage.leftWing = 95; }, "WingLft_Grp", "110"},
      {"tip goes at 75", 0x1000, [](Aircraft& a) { a.damage.leftWing = 75; }, "WingTipLft_Grp", "110"},
      {"elevator 97", 0x1000, [](Aircraft& a) { a.damage.leftElevator = 97; }, "ElevatorLft", "210"},
      {"elevator 100", 0x1000, [](Aircraft& a) { a.damage.leftElevator = 100; }, "ElevatorLft", "110"},
      {"canopy 999", 0x1000, [](Aircraft& a) { a.canopyPosition = 999; }, "CanopyFrameMov", "110"},
      {"canopy 998.99", 0x1000, [](Aircraft& a) { a.canopyPosition = 998.99f; }, "CanopyFrameMov", "000"},
      {"glass gone with canopy", 0x1000, [](Aircraft& a) { a.canopyPosition = 999; }, "CanopyFrameMovRfl", "111"},
      {"gear 99.99", 0x1000, [](Aircraft& a) { a.gearPosition[0] = 99.99f; }, "GearMainLft_Grp", "000"},
      {"gear 100", 0x1000, [](Aircraft& a) { a.gearPosition[0] = 100; }, "GearMainLft_Grp", "100"},
      {"gear 100 raised", 0x1000, [](Aircraft& a) { a.gearPosition[0] = 100, a.gearCommand = 0; }, "GearMainLft_Grp", "110"},
      {"leg 100", 0x1000, [](Aircraft& a) { a.damage.leftGear = 100; }, "GearMainLft_Grp", "100"},
      {"Bf 109 gear 100", 0x1003, [](Aircraft& a) { a.gearPosition[0] = 100; }, "GearMainLft_Grp", "110"},
      {"P-47 gear 100", 0x1002, [](Aircraft& a) { a.gearPosition[0] = 100; }, "GearMainLft_Grp", "110"},
      {"P-47 leg 100", 0x1002, [](Aircraft& a) { a.damage.leftGear = 100; }, "GearMainLft_Grp", "000"},
      {"wheel 93.01", 0x1000, [](Aircraft& a) { a.gearPosition[0] = 93.01f; }, "GearMainLftWheel", "110"},
      {"Bf 109 wheel 88", 0x1003, [](Aircraft& a) { a.gearPosition[0] = 88; }, "GearMainLftWheel", "110"},
      {"Fw 190 wheel 99.9", 0x1005, [](Aircraft& a) { a.gearPosition[0] = 99.9f; }, "GearMainLftWheel", "000"},
      {"Fw 190 wheel 100", 0x1005, [](Aircraft& a) { a.gearPosition[0] = 100; }, "GearMainLftWheel", "110"},
      {"kill 3 of 3", 0x1000, [](Aircraft& a) { a.marking = 3; }, "Kill03Rgt_Grp", "000"},
      {"kill 4 of 3", 0x1000, [](Aircraft& a) { a.marking = 3; }, "Kill04Lft_Grp", "110"},
      {"kill 20 of 25", 0x1000, [](Aircraft& a) { a.marking = 25; }, "Kill20Lft_Grp", "000"},
      {"P-47 never", 0x1002, [](Aircraft& a) { a.marking = 25; }, "Kill01Lft_Grp", "110"},
      {"Fw 190 never", 0x1005, [](Aircraft& a) { a.marking = 25; }, "Kill01Rgt_Grp", "110"},
      {"Bf 109 kills", 0x1003, [](Aircraft& a) { a.marking = 1; }, "Kill01Rgt_Grp", "000"},
      {"prop broken", 0x1000, [](Aircraft& a) { a.engines[0].propDamage = 100; }, "Prop3D_Grp", "231"},
      {"static blades turning", 0x1000, [](Aircraft& a) { a.engines[0].rpm = 1500; }, "Props_Grp", "100"},
      {"nose top 30", 0x1000, [](Aircraft& a) { a.damage.fuselage = 30; }, "FuseFntTop", "130"},
      {"P-38 centre stab", 0x1001, [](Aircraft& a) { a.damage.leftStabiliser = 30, a.damage.rightStabiliser = 30; },
       "HstbCtr_Grp", "230"},
      {"P-38 booms gone", 0x1001, [](Aircraft& a) { a.damage.leftWing = a.damage.rightWing = 100; }, "HstbCtr_Grp",
       "110"},
      {"P-38 flaps up", 0x1001, [](Aircraft& a) { a.flap = 0; }, "FlapLft_Grp", "110"},
      {"P-38 flaps down", 0x1001, [](Aircraft& a) { a.flap = 20; }, "FlapLft_Grp", "320"},
      {"P-38 wrecked wing takes its disc", 0x1001, [](Aircraft& a) { a.damage.rightWing = 80; }, "WingRgt_Grp", "231"},
      {"Spitfire tail wheel", 0x100c, [](Aircraft& a) { a.damage.noseGear = 50; }, "GearTail_Grp", "230"},
      {"Me 262 nose strut up", 0x1004, [](Aircraft& a) { a.gearPosition[2] = 100; }, "GearNoseStrut_Grp", "110"},
      {"Me 262 slats", 0x1004, [](Aircraft& a) { a.flap = 10; }, "SlatLft01_Grp", "320"},
      {"Fw 190 cowl guns", 0x1005, [](Aircraft& a) { static WeaponBlock w{}; w.loadout = 9; a.weapons = &w; },
       "50CalLft02", "110"},
      {"Fw 190 nose", 0x1005, [](Aircraft& a) { a.damage.fuselage = 100; }, "FuseFnt_Grp", "130"},
      {"Bf 109 emblem", 0x1003, [](Aircraft&) {}, "Me109_Swastika_Lft_Grp", "110"},
  };
  ExpectAnswers(cases);
}

// Besides the 3 percent limit, this checks the post function a callback hands back, to be run once
// the part is drawn. Where a material was pushed it must be PartMaterialPop, or the material would
// stay on the stack for later parts.
TEST_F(Fighters, DamagedPartsShowFromThreePercent) {
  Aircraft& a = Make(0x1000);
  a.damagePercent = 2.99f;
  EXPECT_EQ(Answer(a, kPartDamage | 5, 0), 1);
  a.damagePercent = 3.0f;
  EXPECT_EQ(Answer(a, kPartDamage | 5, 0), 0);
  PartPostFn post = nullptr;
  // The limit belongs to pass 0 alone of the two passes tried: in pass 1 the same part is drawn
  // even with no damage at all.
  a.damagePercent = 0;
  EXPECT_EQ(Answer(a, kPartDamage | 5, 1, &post), 0);
  EXPECT_EQ(post, PartMaterialPop);  // the standard material
  EXPECT_EQ(Answer(a, kPartNlt, 0, &post), 0);
  EXPECT_EQ(post, PartMaterialPop);
  Aircraft& spit = Make(0x100c);  // no Nsp rule in its opaque pass
  // Before this call post still holds PartMaterialPop from the one above, so the null found
  // afterwards was written by this call. A stale value would pop a material that was not pushed.
  EXPECT_EQ(Answer(spit, kPartNsp, 0, &post), 0);
  EXPECT_EQ(post, nullptr);
  EXPECT_EQ(Answer(spit, kPartNsp, 1, &post), 0);
  EXPECT_EQ(post, PartMaterialPop);
  EXPECT_EQ(Answer(a, "Cockpit", 3), 1);  // no other pass
}

TEST_F(Fighters, UnitMarkingsByTheFlightsIndex) {
  struct Extra {
    // The second word is the flight's index, counted from 0, while the mark names count from 1:
    // index 4 selects mark 5.
    int32_t words[4];
  } extra{{0, 4, 0, 0}};
  EntityType flightType{};
  flightType.classWord = kClassAggregate;
  flightType.subtype = 0x6000;
  Aggregate flight;
  flight.type = &flightType;
  flight.extra = &extra;
  Aircraft& a = Make(0x1000);
  // Without a flight no marking is drawn (it used to read the flight's record through null).
  for (int n = 1; n <= 10; n++)
    EXPECT_EQ(Answer(a, rendertest::Numbered("mark_US%02d_Lft_Grp", n).c_str(), 0), 1) << n;
  a.parent = &flight;
  for (int n = 1; n <= 10; n++) {
    EXPECT_EQ(Answer(a, rendertest::Numbered("mark_US%02d_Lft_Grp", n).c_str(), 0), n == 5 ? 0 : 1) << n;
    EXPECT_EQ(Answer(a, rendertest::Numbered("mark_US%02d_Rgt_Grp", n).c_str(), 1), n == 5 ? 0 : 1) << n;
  }
  // Index 10 would be mark 11, which has no part. The last mark must not stand in for it.
  extra.words[1] = 10;
  EXPECT_EQ(Answer(a, "mark_US10_Lft_Grp", 0), 1);
  Aircraft& bf = Make(0x1003);
  bf.parent = &flight;
  extra.words[1] = 0;
  EXPECT_EQ(Answer(bf, "mark_GE01_Lft_Grp", 0), 0);
  EXPECT_EQ(Answer(bf, "mark_US01_Lft_Grp", 0), 0);  // inherits: no rule for the other side's
  EntityType baseType = flightType;  // an airbase's extra record holds one word only
  baseType.subtype = 0x6003;
  // The second word still holds 0, which selected mark 1 a moment ago. The answer turns to 1
  // because the flight's subtype has to be checked before that word is read.
  flight.type = &baseType;
  EXPECT_EQ(Answer(bf, "mark_GE01_Lft_Grp", 0), 1);
  a.parent = bf.parent = nullptr;
  // The extra record is a plain local, so the flight lets go of it before both are destroyed.
  flight.extra = nullptr;
}

// The limits differ by part and kind: the nose is still at 95 and bent at 96, the stabiliser of
// 0x1000 moves from 50 and that of 0x1002 from 75.
TEST_F(Fighters, NoseTailAndStabiliserDeflections) {
  Aircraft& a = Make(0x1000);
  a.damage.fuselage = 95;
  EXPECT_FALSE(Moved(Animated(a, "FuseFnt_Grp")));
  a.damage.fuselage = 96;
  EXPECT_TRUE(Moved(Animated(a, "FuseFnt_Grp")));
  a.damage.leftStabiliser = 49.99f;
  EXPECT_FALSE(Moved(Animated(a, "HstabLft_Grp")));
  a.damage.leftStabiliser = 50;
  GXMatrix m = Animated(a, "HstabLft_Grp");
  EXPECT_TRUE(Moved(m));
  Aircraft& p47 = Make(0x1002);
  p47.damage.leftStabiliser = 74;
  EXPECT_FALSE(Moved(Animated(p47, "HstabLft_Grp")));
  p47.damage.leftStabiliser = 75;
  EXPECT_TRUE(Moved(Animated(p47, "HstabLft_Grp")));
  // The tail droop stops growing at 15 past 95.
  a.damage.tail = 200;
  // Damage 200 lies 105 past 95, and 110 lies exactly 15 past it. Equal matrices show that the
  // excess is cut to 15.
  GXMatrix far = Animated(a, "FuseAft_Grp");
  a.damage.tail = 110;
  GXMatrix capped = Animated(a, "FuseAft_Grp");
  for (int i = 0; i < 16; i++) EXPECT_NEAR(far.m[i], capped.m[i], 1e-9) << i;
  // Ailerons turn opposite ways; a part the kind does not animate is left alone.
  a.aileron = 10;
  GXMatrix l = Animated(a, "AileronL"), r = Animated(a, "AileronR");
  // This off-diagonal element carries the sine of the turn, which changes sign with the direction.
  // The cosines on the diagonal would be equal for both ailerons and prove nothing.
  EXPECT_NEAR(l.m[6], -r.m[6], 1e-9);
  EXPECT_FALSE(Moved(Animated(a, "Cockpit")));
}

// The slats come out at an angle of attack of 13 and go in just below it. Both sides work on a
// single SlatState, so animating either part moves the common extension by one step.
TEST_F(Fighters, Bf109SlatsFollowTheAngleOfAttack) {
  Aircraft& a = Make(0x1003);
  FlightState fs{};
  a.flightState = &fs;
  // The state is global and would otherwise carry over whatever an earlier animation left in it.
  aircraftrules::SlatState = {0, 0};
  fs.alpha = 13.0f;
  // Far more steps than the travel needs, so the extension must stop at its limit of 0.16.
  for (int i = 0; i < 100; i++) Animated(a, "SlatLft");
  EXPECT_NEAR(aircraftrules::SlatState.extension, 0.16f, 1e-6);
  fs.alpha = 12.99f;
  Animated(a, "SlatRgt");
  // One step inwards is 0.08 per second times 0.05 seconds, or 0.004, which leaves 0.156. It was
  // the left part that ran the slats out and the right part that starts them back.
  EXPECT_NEAR(aircraftrules::SlatState.extension, 0.16f - 0.08f * 0.05f, 1e-6);
  a.flightState = nullptr;  // without a flight state the flag keeps its value
  Animated(a, "SlatRgt");
  EXPECT_EQ(aircraftrules::SlatState.out, 0);
}

TEST_F(Fighters, Me262CanopyRunsAndStaysThrownOff) {
  Aircraft& a = Make(0x1004);
  a.canopyCommand = 0;
  a.canopyPosition = 0;
  Animated(a, "CanopyMoving");
  // A single call moves the canopy by 27.625 times 0.05, about 1.38, so the full travel of 100
  // takes 73 calls. The 200 that follow would overshoot to more than 270 without the stop at 100.
  EXPECT_NEAR(a.canopyPosition, 27.625f * 0.05f, 1e-5);
  for (int i = 0; i < 200; i++) Animated(a, "CanopyMoving");
  EXPECT_FLOAT_EQ(a.canopyPosition, 100.0f);
  // 999 marks a canopy that has been thrown off. It lies beyond the stop at 100, so the animation
  // must neither clamp it nor run it back when the command changes.
  a.canopyPosition = 999;
  a.canopyCommand = 1;
  Animated(a, "CanopyMoving");
  EXPECT_FLOAT_EQ(a.canopyPosition, 999.0f);
}

TEST_F(Fighters, DamageEffects) {
  Aircraft& a = Make(0x1000);
  GiveEffectNodes(a);
  a.damage.leftWing = 60;
  a.damage.fuselage = 100;
  // Both counters only ever serve as baselines here; they are read again before the next measured
  // call.
  int fire = FirePuffs(), trails = TrailPuffs();
  a.damageEffects(&a);
  // Fire on the left wing and the fuselage (up to 1000), smoke from the fuselage and wing
  // (the rows of undamaged parts leave none).
  EXPECT_EQ(FirePuffs() - fire, 2);
  EXPECT_EQ(TrailPuffs() - trails, 2);
  SimClock.scaledStep = 0;  // paused: no fire, no smoke
  // The time is set back so that the pause is what stops the effects. The step is written out
  // because scaledStep is already 0 at this point.
  a.effectTime = SimClock.simTime - 0.05f;
  fire = FirePuffs(), trails = TrailPuffs();
  a.damageEffects(&a);
  EXPECT_EQ(FirePuffs(), fire);
  EXPECT_EQ(TrailPuffs(), trails);
  a.models[0] = nullptr;

  // The clock is shared, and the list-driven effects below need a running step again.
  SimClock.scaledStep = 0.05f;
  Aircraft& p47 = Make(0x1002);
  GiveEffectNodes(p47);
  // The list starts at smoking and goes on to burning. Together they give one fire and one trail,
  // and the burning entry sets fireFlag.
  PartEffectNode burning{0x10037, 0, 50, 4, nullptr}, smoking{0x10039, 0, 2, 1, &burning};
  p47.effects = &smoking;
  fire = FirePuffs(), trails = TrailPuffs();
  p47.damageEffects(&p47);
  EXPECT_EQ(p47.fireFlag, 1u);
  EXPECT_EQ(FirePuffs() - fire, 1);
  EXPECT_EQ(TrailPuffs() - trails, 1);
  p47.models[0] = nullptr;
  p47.effects = &burning;
  // With another kind in the same entry the flag falls back to 0, so it is worked out anew on the
  // call and does not stay set. This happens although the model slot is already empty.
  burning.kind = 3;
  p47.damageEffects(&p47);
  EXPECT_EQ(p47.fireFlag, 0u);
  p47.effects = nullptr;
}

TEST_F(Fighters, DrawPushesTheBodyMaterialAndLightsAroundTheModel) {
  Aircraft& a = Make(0x1000);
  a.models[0] = nullptr;  // nothing selected: nothing pushed
  a.draw(&a, 0);
  a.models[0] = SquareNode("Cockpit")->model;
  a.position[2] = 0;
  // The depth is the distance of the current material from the bottom of the stack. Depths are
  // compared before and after both draws, so a push without its pop in either pass would show.
  int depth = static_cast<int>(context_.currentMaterial - context_.materialStack);
  int lights = context_.lightSaveDepth;
  a.draw(&a, 0);
  a.draw(&a, 2);  // the translucent pass: no body material, no lights
  EXPECT_EQ(context_.lightSaveDepth, lights);  // the gun-flash lights pushed and popped
  EXPECT_EQ(context_.currentMaterial - context_.materialStack, depth);
}

}  // namespace
