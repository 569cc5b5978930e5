// Part services: frame timers, wheels, gear legs, the bomb bay, stores on nodes, node lookup,
// the explosion billboard's frames, the effects step and the distance draws.
#include <gtest/gtest.h>

#include <cmath>

#include "app/clock.h"
#include "app/config.h"
#include "draw_fixture.h"
#include "render/defaultdraw.h"
#include "render/gear.h"
#include "render/parts.h"
#include "render/ticks.h"
#include "world/classes.h"
#include "world/callnotes.h"
#include "world/types.h"

namespace {

using rendertest::DrawTest;

TEST(TickTimers, FlagsRiseOnceAPeriodAndDropTheExcess) {
  SimClockRecord saved = SimClock;
  TickTimersReset();
  SimClock.scaledStep = 0.05f;
  int twelfths = 0;
  for (int i = 0; i < 20; i++) {  // one second in 50 ms steps
    TickTimersAdvance();
    twelfths += TickTwelfth();
  }
  EXPECT_EQ(twelfths, 10);  // every second frame: the excess over 1/12 s is dropped
  EXPECT_EQ(TickTimers.ticks[6], 1);  // the 1 s flag in the twentieth frame
  SimClock.scaledStep = 0.2f;  // one step past two periods of 1/12 s: one tick, nothing kept
  TickTimersAdvance();
  EXPECT_EQ(TickTwelfth(), 1);
  EXPECT_FLOAT_EQ(TickTimers.accumulators[0], 0);
  TickTimersReset();
  SimClock.scaledStep = 0.4f;  // the blink flags flip first after 2.0, 1.25 and 0.8 s
  int firstFlip[3] = {0, 0, 0};
  for (int i = 1; i <= 6; i++) {
    TickTimersAdvance();
    for (int b = 0; b < 3; b++)
      if (TickTimers.blinks[b] && !firstFlip[b]) firstFlip[b] = i;
  }
  EXPECT_EQ(firstFlip[0], 5);
  EXPECT_EQ(firstFlip[1], 4);
  EXPECT_EQ(firstFlip[2], 2);
  TickTimersReset();
  SimClock = saved;
}

class Parts : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    saved_ = SimClock;
    ConfigSetDefaults();
    CallNotes().clear();
  }
  void TearDown() override {
    SimClock = saved_;
    TickTimersReset();
    DrawTest::TearDown();
  }
  SimClockRecord saved_;
};

TEST_F(Parts, WheelAnglesWrapAndGearLegsMoveWithTheirCommand) {
  Aircraft a;
  SimClock.scaledStep = 0;
  GXPushMatrix();
  for (float start : {725.0f, -725.0f}) {  // leg 0, the right main wheel
    a.wheelAngle[1] = start;
    GearWheelSpin(&a, 0, 10, 1);
    EXPECT_FLOAT_EQ(a.wheelAngle[1], start > 0 ? 5.0f : -5.0f);
  }
  GXPopMatrix();
  SimClock.scaledStep = 0.1f;
  a.gearCommand = 1;
  a.gearPosition[0] = 0;
  GearLegStep(&a, 1, 10, 10);  // the left main leg, already down: nothing moves, nothing sounds
  EXPECT_FLOAT_EQ(a.gearPosition[0], 0);
  a.gearPosition[1] = 100;
  GearLegStep(&a, 0, 10, 10);  // the right main leg
  EXPECT_NEAR(a.gearPosition[1], 100 - 10 * 0.1f * 0.87f, 1e-4);
  a.gearCommand = 0;
  a.gearPosition[2] = 99.5f;
  GearLegStep(&a, 3, 10, 10);  // nose and tail share one position
  EXPECT_FLOAT_EQ(a.gearPosition[2], 100);
}

TEST_F(Parts, BombBayMovesByTheSimulationTimeOfEachAircraft) {
  Aircraft a;
  SimClock.simTime = 10;
  BombBayStep(&a);  // the first step only takes the time
  EXPECT_FLOAT_EQ(a.bayPosition, 100);
  a.bayCommand = 1;
  SimClock.simTime = 11;
  BombBayStep(&a);
  BombBayStep(&a);  // drawn twice in one frame: no further motion
  EXPECT_FLOAT_EQ(a.bayPosition, 65);
  SimClock.simTime = 20;
  BombBayStep(&a);
  EXPECT_FLOAT_EQ(a.bayPosition, 0);
}

TEST_F(Parts, StoresHardpointsAndNodeLookup) {
  Aircraft a;
  EXPECT_EQ(PartDrawStore(&a, 0x4007C), 1);  // no store: nothing drawn, the node still hidden
  EXPECT_EQ(Recording.Count("DrawTriangles"), 0);
  EXPECT_EQ(ModelFindNode(nullptr, 1), nullptr);
  datakit::ModelDesc d;
  const float zero[3] = {0, 0, 0}, at[3] = {1, 2, 3};
  int root = d.AddNode("Base_Grp", -1, zero, {}, {}, {});
  d.AddNode("AileronL", root, at, {}, {}, {});
  Model* m = Build(d);
  ASSERT_NE(ModelFindNode(m, 1), nullptr);
  EXPECT_EQ(ModelFindNode(m, 1), &m->nodes[1]);
  float in[4] = {0, 0, 0, 1}, out[4];
  PartDrawEffectAt(out, in, nullptr, m, 1);  // the point in the frame of the part
  EXPECT_FLOAT_EQ(out[0], 1);
  EXPECT_FLOAT_EQ(out[2], 3);
  PartDrawEffectAt(out, in, nullptr, m, 999);  // missing: the current matrix alone
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_EQ(context_.stacks[0].depth, 0);
}

TEST_F(Parts, ExplosionFramesAdvanceByTextureMemory) {
  static EntityType boom{};
  boom.classWord = kClassScenery, boom.subtype = 0x4000;
  for (auto [megs, step] : {std::pair{4, 1}, {2, 2}}) {
    ConfigValues.megsOfTextureMem = megs;
    BehaviourObject b;
    b.type = &boom;
    b.frame = 8;
    b.frameLimit = 42;
    TickTimers.ticks[0] = 1;
    ExplosionDraw(&b, 0);  // other passes draw nothing and keep the frame
    EXPECT_EQ(b.frame, 8);
    ExplosionDraw(&b, 2);
    EXPECT_EQ(b.frame, 8 + step) << megs;
    TickTimers.ticks[0] = 0;
    ExplosionDraw(&b, 2);
    EXPECT_EQ(b.frame, 8 + step);
  }
}

TEST_F(Parts, FragmentsDrawWithinTheirDistanceAndMarksFaceTheEye) {
  EXPECT_EQ(FragmentPieceId(0), 0x1014eu);
  EXPECT_EQ(FragmentPieceId(6), 0u);
  EXPECT_EQ(FragmentPieceId(15), 0xcu);
  EXPECT_EQ(FragmentPieceId(16), 0u);
  Entity e;
  float d = 0;
  e.position[0] = 3, e.position[2] = 4;
  EntityDistanceToEye(&e, &d);
  EXPECT_FLOAT_EQ(d, 5);  // the eye is the camera at the origin

  e.position[0] = 0, e.position[2] = 100;  // due north of the eye
  EntityDrawFacingCamera(&e, 0);
  EXPECT_NEAR(e.attitude[0], 0 - 1.57f, 1e-5);
}

TEST_F(Parts, TranslucentHookPushesAndItsPopRestores) {
  GXC& c = context_;
  GXMaterial* material = c.currentMaterial;
  int states = c.stateStackDepth;
  PartPostFn post = nullptr;
  EXPECT_EQ(PartHookTranslucent(&post, nullptr, nullptr), 3);
  EXPECT_FLOAT_EQ(c.currentMaterial->diffuse[3], 0.25f);
  EXPECT_EQ(GXGetState(GX_RS_BLEND), 2u);
  EXPECT_EQ(GXGetState(GX_RS_DEPTH_WRITE), 0u);
  ASSERT_NE(post, nullptr);
  post(nullptr, nullptr, 2);
  EXPECT_EQ(c.currentMaterial, material);
  EXPECT_EQ(c.stateStackDepth, states);
  Entity e;
  post = nullptr;
  EXPECT_EQ(PartHookCockpitGlare(&post, &e, nullptr), 1);  // outside the virtual cockpit
  ConfigValues.gore = 0;
  EXPECT_EQ(PartHookCockpitOverlay(&post, &e, nullptr, 0, 0x10005), 1);
  EXPECT_EQ(post, nullptr);
}

}  // namespace
