// Propellers and the gunsight: static blades against turning ones at 100 RPM, the faded
// blades' alpha and the devices that draw it, the disc's step and texture, and the angles
// that stay within one turn.
#include <gtest/gtest.h>

#include "aircraft_fixture.h"
#include "render/defaultdraw.h"
#include "render/props.h"

namespace {

using rendertest::AircraftTest;

class Props : public AircraftTest {};

TEST_F(Props, StaticBladesAndFadingBladesMeetAt100Rpm) {
  Aircraft& a = Make(0x1000);
  a.engines[0].rpm = 100.0f;
  EXPECT_EQ(Answer(a, "Props_Grp", 0), 0);  // static blades drawn
  EXPECT_EQ(Answer(a, "Prop3D_Grp", 2), 1);  // no fading blades
  a.engines[0].rpm = 100.5f;
  EXPECT_EQ(Answer(a, "Props_Grp", 0), 1);
  PartPostFn post = nullptr;
  int depth = static_cast<int>(context_.currentMaterial - context_.materialStack);
  ModelNode n{};
  n.partId = PartIdFromName("Prop3D_Grp");
  ASSERT_EQ(a.filterPart(&post, &a, &n, 2), 3);
  // Alpha 100 / 1.5, drawn as it is (fully opaque), blended without depth writes.
  EXPECT_FLOAT_EQ(context_.currentMaterial->diffuse[3], 100.0f / 1.5f);
  EXPECT_EQ(GXGetState(GX_RS_BLEND), 2);
  EXPECT_EQ(GXGetState(GX_RS_DEPTH_WRITE), 0);
  ASSERT_EQ(post, PartHookPopTranslucent);
  post(&a, &n, 2);
  EXPECT_EQ(context_.currentMaterial - context_.materialStack, depth);
}

TEST_F(Props, FaintBladesOnlyOnDevicesThatBlendThem) {
  Aircraft& a = Make(0x1000);
  a.engines[0].rpm = 1000.0f;  // alpha 100 / 901, about 0.11
  context_.capFlatVertexAlpha = 0;
  EXPECT_EQ(Answer(a, "Prop3D_Grp", 2), 1);
  context_.capFlatVertexAlpha = 1;
  EXPECT_EQ(Answer(a, "Prop3D_Grp", 2), 3);
  a.engines[0].rpm = 200000.0f;  // below 0.001: never
  EXPECT_EQ(Answer(a, "Prop3D_Grp", 2), 1);
  a.engines[0].propDamage = 100;  // a broken propeller has no turning blades
  a.engines[0].rpm = 1000.0f;
  EXPECT_EQ(Answer(a, "Prop3D_Grp", 2), 1);
}

TEST_F(Props, DiscStepsByRpm) {
  struct {
    float rpm, step;
  } cases[] = {{0, 15.4f}, {1800, 2.8f}, {2200, -2.8f}, {3000, -8.4f}, {1799.9f, 0.35f * (44 - 0.02f * 1799.9f)}};
  for (auto c : cases) EXPECT_NEAR(PropDiscStep(c.rpm), c.step, 1e-4) << c.rpm;
}

TEST_F(Props, AnglesStayWithinOneTurnAndStopWhilePaused) {
  Aircraft& a = Make(0x1000);
  ModelNode n{};
  a.engines[0].rpm = 3000.0f;
  PropAngles = {359.0f, 1.0f};
  GXPushIdentity();
  PropBladeSpin(&a, &n, 0, 1);  // +210 degrees
  PropDiscSpin(&a, &n, 0, 1);   // -8.4 degrees
  GXPopMatrix();
  EXPECT_NEAR(PropAngles.blade, 209.0f, 1e-3);
  EXPECT_NEAR(PropAngles.disc, 352.6f, 1e-3);
  PropAngles = {1e9f, 0};  // a long flight: still turning
  GXPushIdentity();
  PropBladeSpin(&a, &n, 0, 1);
  GXPopMatrix();
  EXPECT_GE(PropAngles.blade, 0.0f);
  EXPECT_LT(PropAngles.blade, 360.0f);
  float before = PropAngles.blade;
  SimClock.scaledStep = 0;
  GXPushIdentity();
  PropBladeSpin(&a, &n, 0, 1);
  GXPopMatrix();
  EXPECT_EQ(PropAngles.blade, before);
}

TEST_F(Props, DiscByCapabilityViewAndEffectDetail) {
  Aircraft& a = Make(0x1000);
  a.engines[0].rpm = 2000.0f;
  ModelNode& n = *SquareNode("PropEffect");
  auto drawn = [&] {
    Recording.Reset();
    PartPostFn post = nullptr;
    EXPECT_EQ(a.filterPart(&post, &a, &n, 2), 1);
    return Recording.draws.size();
  };
  context_.capModulatedAlpha = 0;
  EXPECT_EQ(drawn(), 0u);
  context_.capModulatedAlpha = 1;
  context_.capMultiBitAlpha = 1;
  EXPECT_GT(drawn(), 0u);
  ConfigValues.effectDetail = 1;
  EXPECT_EQ(drawn(), 0u);
  ConfigValues.effectDetail = 2;
  ViewMain.mode = 6;  // the virtual cockpit needs alpha textures
  context_.capMultiBitAlpha = 0;
  EXPECT_EQ(drawn(), 0u);
  ViewMain.mode = 1;
  EXPECT_GT(drawn(), 0u);
  a.engines[0].rpm = 100.0f;
  EXPECT_EQ(drawn(), 0u);
  a.engines[0].rpm = 2000.0f;
  a.engines[0].propDamage = 100.0f;
  EXPECT_EQ(drawn(), 0u);
}

TEST_F(Props, GunsightOnlyWhereBlendingWorks) {
  Aircraft& a = Make(0x1000);
  ModelNode& n = *SquareNode("Target");
  int depth = static_cast<int>(context_.currentMaterial - context_.materialStack);
  PartPostFn post = nullptr;
  Recording.Reset();
  EXPECT_EQ(a.filterPart(&post, &a, &n, 2), 1);
  EXPECT_TRUE(Recording.draws.empty());
  context_.capModulatedAlpha = 1;
  EXPECT_EQ(a.filterPart(&post, &a, &n, 2), 1);
  EXPECT_FALSE(Recording.draws.empty());
  EXPECT_EQ(context_.currentMaterial - context_.materialStack, depth);
  EXPECT_EQ(Answer(a, "Target", 0), 1);  // never in the opaque pass
}

}  // namespace
