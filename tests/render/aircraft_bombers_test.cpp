// The bomber and transport kinds' callbacks: propellers with their wings, gear by command,
// the bomb bay, turrets, the kinds without a damage look, and fire at its thresholds.
#include <gtest/gtest.h>


#include "aircraft_fixture.h"
#include "flight/aircraftvisual.h"
#include "render/kinds/aircraftrules.h"

namespace {

using rendertest::AircraftTest;

// Pins down where the bomber and transport callbacks change their behaviour. A test makes an
// Aircraft by kind code, sets damage, gear, engine or weapon fields, then asks for a part's answer
// in one pass, its animated matrix, or a whole draw or damage-effects call. An answer of 1 does
// not tell whether the callback hid the part or drew it itself, so several tests also look at
// Recording.draws. Recording, TickTimers and SimClock are shared state: reset or restore them
// around the call being measured. Effect counts are differences from a number taken beforehand,
// and locals lent to an aircraft are detached again at the end.
class Bombers : public AircraftTest {
 protected:
  // A one-level model list with its damaged model, both squares ahead.
  Model* Listed() {
    Model* level = SquareNode("Cockpit")->model;
    Model* damaged = SquareNode("WingLft")->model;
    std::strcpy(level->listName, "x.LST");
    level->levelCount = 1;
    // The damaged model hangs behind the list through next and is told apart by its damagedModel
    // mark. levelCount stays 1, so it does not count as a further level.
    level->next = damaged;
    damaged->damagedModel = 1;
    return level;
  }
};


// The rows tie propellers to the wing that carries them: on 0x100a the tip and the outer propeller
// change at 75 and the inner propeller and the wing at 95, so both groups must move together if a
// limit is changed.
TEST_F(Bombers, PartAnswersAtTheirThresholds) {
  // The last string holds the expected answers, one digit for each of passes 0, 1 and 2. With the
  // bay at 99.9 the door part gives 000 and is drawn as usual; at 100 it gives 110 and is left out
  // of the first two passes.
  const rendertest::PartCase cases[] = {
      {"outer blades at tip 75", 0x100a, [](Aircraft& a) { a.damage.leftWing = 75; }, "Prop3DLft2_Grp", "310"},
      {"tip at 75", 0x100a, [](Aircraft& a) { a.damage.leftWing = 75; }, "WingTipLft_Grp", "110"},
      {"outer disc at 75", 0x100a, [](Aircraft& a) { a.damage.leftWing = 75; }, "PropEffectLft2", "001"},
      {"outer fade at 75", 0x100a, [](Aircraft& a) { a.damage.leftWing = 75; }, "PropsLft02_Grp", "001"},
      {"inner blades at 95", 0x100a, [](Aircraft& a) { a.damage.leftWing = 95; }, "Prop3DLft_Grp", "310"},
      {"wing at 95", 0x100a, [](Aircraft& a) { a.damage.leftWing = 95; }, "WingLft_Grp", "110"},
      {"inner disc at 95", 0x100a, [](Aircraft& a) { a.damage.leftWing = 95; }, "PropEffectL", "001"},
      {"inner fade at 95", 0x100a, [](Aircraft& a) { a.damage.leftWing = 95; }, "PropsLft_Grp", "001"},
      {"bay 99.9", 0x100a, [](Aircraft& a) { a.bayPosition = 99.9f; }, "Bombay_Grp", "000"},
      {"bay 100", 0x100a, [](Aircraft& a) { a.bayPosition = 100; }, "Bombay_Grp", "110"},
      {"gear lowered", 0x100a, [](Aircraft& a) { a.gearPosition[0] = 100; }, "GearMainLft_Grp", "000"},
      {"gear raised", 0x100a, [](Aircraft& a) { a.gearCommand = 0; }, "GearTail_Grp", "110"},
      {"B-24 nose gear raised", 0x1006, [](Aircraft& a) { a.gearCommand = 0; }, "GearNose_Grp", "110"},
      {"B-24 no damage filter", 0x1006, [](Aircraft& a) { a.damage.leftWing = 50; }, "WingLft_Grp", "210"},
      {"B-24 static inner blades", 0x1006, [](Aircraft& a) { a.engines[1].rpm = 1200; }, "Prop3DLft_Grp", "110"},
      {"C-47 engine 1 broken: left disc", 0x100e, [](Aircraft& a) { a.engines[1].propDamage = 100; }, "PropEffectL",
       "001"},
      {"C-47 engine 1 broken: right fade", 0x100e, [](Aircraft& a) { a.engines[1].propDamage = 100; }, "PropsRgt_Grp",
       "001"},
      {"C-47 engine 1 broken: right blades", 0x100e, [](Aircraft& a) { a.engines[1].propDamage = 100; },
       "Prop3DRgt_Grp", "130"},
      {"C-47 fin 40", 0x100e, [](Aircraft& a) { a.damage.fin = 40; }, "RudderRgt", "130"},
      {"C-47 tail 200", 0x100e, [](Aircraft& a) { a.damage.tail = 200; }, "FuseAft_Grp", "230"},
      {"V1 gear", 0x100f, [](Aircraft& a) { a.gearCommand = 0, a.gearPosition[0] = 99, a.gearPosition[1] = 100; },
       "GearMainLft_Grp", "110"},
      {"V1 gear right", 0x100f, [](Aircraft& a) { a.gearCommand = 0, a.gearPosition[0] = 99, a.gearPosition[1] = 100; },
       "GearMainRgt_Grp", "110"},
      {"He 111 fuselage 40", 0x1008, [](Aircraft& a) { a.damage.fuselage = 40; }, "FuseCtr_Grp", "020"},
      {"B-26 disc at 80", 0x100b, [](Aircraft& a) { a.damage.rightWing = 80; }, "PropEffectR", "111"},
      {"Ju 88 disc below 80", 0x1009, [](Aircraft& a) { a.damage.rightWing = 79; }, "PropEffectR", "011"},
  };
  ExpectAnswers(cases);
}

// On the C-47 the left disc answers to engine 1 and the right disc to engine 0. With engine 0 at
// 2000 rpm and the propeller of engine 1 broken, it is therefore the right disc that gets drawn.
// Both calls return 1, so just the recording tells them apart.
TEST_F(Bombers, DiscsDrawnWhereTheyTurn) {
  context_.capModulatedAlpha = context_.capMultiBitAlpha = 1;
  Aircraft& c47 = Make(0x100e);
  c47.engines[0].rpm = 2000;
  c47.engines[1].propDamage = 100;
  ModelNode& left = *SquareNode("PropEffectL");
  ModelNode& right = *SquareNode("PropEffectR");
  PartPostFn post = nullptr;
  Recording.Reset();
  EXPECT_EQ(c47.filterPart(&post, &c47, &left, 2), 1);
  EXPECT_TRUE(Recording.draws.empty());
  // No reset is needed before this call: the recording was just found empty, so what it holds
  // afterwards came from the right disc.
  EXPECT_EQ(c47.filterPart(&post, &c47, &right, 2), 1);
  EXPECT_FALSE(Recording.draws.empty());
}

// The upper limit is inclusive: 95.0 gives a puff and 95.1 none, although the answer is 1 both
// times. Below 40, at 39.9, the answer is 2 and there is no puff either.
TEST_F(Bombers, HeinkelWingBurstsUpTo95) {
  Aircraft& a = Make(0x1008);
  TickTimers.ticks[0] = 1;  // the 1/12-second tick of this frame
  a.damage.leftWing = 95.0f;
  // Taken once for the whole test, so the later expectations of 1 mean that no further puff was
  // added after the first.
  int fire = FirePuffs();
  EXPECT_EQ(Answer(a, "WingLft_Grp", 1), 1);
  EXPECT_EQ(FirePuffs() - fire, 1);
  a.damage.leftWing = 95.1f;
  EXPECT_EQ(Answer(a, "WingLft_Grp", 1), 1);
  EXPECT_EQ(FirePuffs() - fire, 1);
  a.damage.leftWing = 39.9f;
  EXPECT_EQ(Answer(a, "WingLft_Grp", 1), 2);
  EXPECT_EQ(FirePuffs() - fire, 1);
  // The tick timers outlive this test, so the forced tick is taken back.
  TickTimers.ticks[0] = 0;
}

TEST_F(Bombers, FireRanges) {
  struct {
    uint32_t kind;
    float fuselage;
    // Fire puffs expected from a single damageEffects call. For 0x100a the range is 60 up to but
    // not including 100, with two puffs; 0x1008 still burns at 999, with one.
    int fires;
  } cases[] = {{0x100a, 59.9f, 0}, {0x100a, 60, 2}, {0x100a, 99.9f, 2}, {0x100a, 100, 0}, {0x1008, 100, 1},
               {0x1008, 999, 1},   {0x1007, 100, 1}};
  for (auto c : cases) {
    Aircraft& a = Make(c.kind);
    GiveEffectNodes(a);
    a.damage.fuselage = c.fuselage;
    int fire = FirePuffs();
    a.damageEffects(&a);
    EXPECT_EQ(FirePuffs() - fire, c.fires) << std::hex << c.kind << " " << c.fuselage;
    a.models[0] = nullptr;
  }
  Aircraft& c47 = Make(0x100e);  // from its part-effect list
  GiveEffectNodes(c47);
  // The chain runs other, smoke, fire. Three entries must yield just one fire puff and one trail
  // puff.
  PartEffectNode fire{0x10039, 0, 70, 3, nullptr}, smoke{0x10037, 0, 30, 1, &fire}, other{0x1014e, 0, 30, 2, &smoke};
  c47.effects = &other;
  int fires = FirePuffs(), trails = TrailPuffs();
  c47.damageEffects(&c47);
  EXPECT_EQ(FirePuffs() - fires, 1);
  EXPECT_EQ(TrailPuffs() - trails, 1);
  c47.effects = nullptr;
  // Sets the last effect time back by one step, so that the silence below comes from the empty
  // list and not from effects already made at this moment.
  c47.effectTime = SimClock.simTime - SimClock.scaledStep;
  fires = FirePuffs(), trails = TrailPuffs();
  c47.damageEffects(&c47);
  EXPECT_EQ(FirePuffs(), fires);
  EXPECT_EQ(TrailPuffs(), trails);
  c47.models[0] = nullptr;
}

TEST_F(Bombers, TurretsFollowTheirGuns) {
  Aircraft& a = Make(0x100a);
  EXPECT_FALSE(Moved(Animated(a, "TurretTop_Grp")));  // no weapon block
  WeaponBlock block{};
  GunRecord top{};
  top.gunId = 0;
  block.guns = &top;
  a.weapons = &block;
  GXMatrix m = Animated(a, "TurretTop_Grp");
  // The first element of a turn is its cosine, here about -1; a turret left alone would show 1.
  EXPECT_NEAR(m.m[0], std::cos(3.1415f), 1e-6);  // aim yaw 0 turns by 3.1415
  EXPECT_FALSE(Moved(Animated(a, "GunsTail_Grp")));  // no gun 4
  // The block and the gun record are locals, so the aircraft must not keep pointing at them.
  a.weapons = nullptr;
}

// The droop is one-sided and the side depends on the kind: the left stabiliser on 0x100a, the
// right one on 0x1009. The other side stays still even with the same damage.
TEST_F(Bombers, StabiliserAndTipDeflections) {
  Aircraft& a = Make(0x100a);
  a.damage.leftStabiliser = 44.9f;
  EXPECT_FALSE(Moved(Animated(a, "HstabLft_Grp")));
  a.damage.leftStabiliser = 45;
  EXPECT_TRUE(Moved(Animated(a, "HstabLft_Grp")));
  a.damage.rightStabiliser = 45;
  EXPECT_FALSE(Moved(Animated(a, "HstabRgt_Grp")));
  Aircraft& c47 = Make(0x100e);  // nothing but its own parts turn
  c47.damage.leftWing = 60;
  EXPECT_FALSE(Moved(Animated(c47, "WingTipLft_Grp")));
  Aircraft& ju88 = Make(0x1009);
  ju88.damage.leftStabiliser = ju88.damage.rightStabiliser = 60;
  EXPECT_FALSE(Moved(Animated(ju88, "HstabLft_Grp")));
  EXPECT_TRUE(Moved(Animated(ju88, "HstabRgt_Grp")));
}

TEST_F(Bombers, KindsWithoutADamageLookSkipPassOne) {
  for (uint32_t kind : {0x1006u, 0x100bu, 0x1009u, 0x1007u, 0x100fu}) {
    Aircraft& a = Make(kind);
    a.damagePercent = 50;
    a.models[0] = Listed();
    Recording.Reset();
    a.draw(&a, 1);
    EXPECT_TRUE(Recording.draws.empty()) << std::hex << kind;
    EXPECT_EQ(Answer(a, "WingLft_Grp", 1), 1) << std::hex << kind;
  }
  // The control case: the same list and damage do draw on this kind, so the empty recordings above
  // come from the kinds and not from a list with nothing to show.
  Aircraft& b17 = Make(0x100a);
  b17.damagePercent = 50;
  b17.models[0] = Listed();
  Recording.Reset();
  b17.draw(&b17, 1);
  EXPECT_FALSE(Recording.draws.empty());
}

// A store on a pylon: drawn inline (the pylon drawn too) by the B-26, in place of the pylon by
// the He 111; nothing without a weapon block or stock.
TEST_F(Bombers, StoresOnPylons) {
  Model* bomb = SquareNode("Cockpit")->model;
  StoreRecord store{};
  // A store finds its pylon by part id, so this must be the id of the same name that is asked for
  // below.
  store.node = static_cast<int32_t>(PartIdFromName("HpvtCtr"));
  store.stock = 1;
  store.model = bomb;
  WeaponBlock block{};
  block.stores = &store;
  GXC* c = GXCurrentContext;
  for (auto [kind, answer] : {std::pair{0x100bu, 0}, std::pair{0x1008u, 1}}) {
    Aircraft& a = Make(kind);
    EXPECT_EQ(Answer(a, "HpvtCtr", 0), 0) << std::hex << kind;  // no weapon block
    a.weapons = &block;
    Recording.Reset();
    // Drawing a store must leave the matrix stack as it found it, or the parts drawn after it
    // would be misplaced.
    int depth = c->stacks[0].depth;
    EXPECT_EQ(Answer(a, "HpvtCtr", 0), answer) << std::hex << kind;
    EXPECT_FALSE(Recording.draws.empty()) << std::hex << kind;
    EXPECT_EQ(c->stacks[0].depth, depth);
    store.stock = 0;
    Recording.Reset();
    // The answer does not depend on the stock. With none left, 0x1008 still returns 1, so neither
    // store nor pylon is drawn, while 0x100b returns 0 and keeps its pylon.
    EXPECT_EQ(Answer(a, "HpvtCtr", 0), answer);
    EXPECT_TRUE(Recording.draws.empty());
    // The store and its block serve both kinds, so the stock is put back for the next round.
    store.stock = 1;
    a.weapons = nullptr;
  }
}

TEST_F(Bombers, JetWashWhateverTheWings) {
  // The nozzle 20 m ahead and a little below the eye: a wash shows as drawn triangles.
  auto washed = [&](Aircraft& x, uint32_t part, int answer) {
    GXMatrixMode(0);
    // The push and pop keep the offset from adding up over the calls; forward_ gives the sign of
    // the viewing direction.
    GXPushMatrix();
    GXTranslate(0, -2, 20 * forward_);
    Recording.Reset();
    EXPECT_EQ(Answer(x, part, 2), answer);
    GXPopMatrix();
    return !Recording.draws.empty();
  };
  Aircraft& a = Make(0x1007);
  // Both wings are fully damaged, yet the nozzle still washes. The root part draws nothing, which
  // shows that the wash belongs to the nozzle part.
  a.damage.leftWing = a.damage.rightWing = 100;
  EXPECT_TRUE(washed(a, PartIdFromName("EngineExstLft1"), 1));
  EXPECT_FALSE(washed(a, kPartRoot, 2));
  Aircraft& me = Make(0x1004);  // the fighter's go with its wing
  me.damage.leftWing = 95;
  EXPECT_FALSE(washed(me, PartIdFromName("EngineExstLft1"), 1));
}

}  // namespace
