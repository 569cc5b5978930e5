// The visual set-up over the sample world: models by class and scale, shadow models by the
// setting, damaged models, sides and the kinds' flags.
#include <gtest/gtest.h>

#include "../world/session_fixture.h"
#include "app/config.h"
#include "render/defaultdraw.h"
#include "render/model.h"
#include "render/visual.h"

#include <cmath>

namespace {

using VisualSetup = worldtest::SessionTest;

template <class T>
T* Make(const char* typeName) {
  auto* e = EntityNew<T>();
  e->type = EntityTypeGet(typeName);
  EXPECT_NE(e->type, nullptr) << typeName;
  EntitySetupVisual(e, 0);
  EntityAddWithNewId(e);
  return e;
}

TEST_F(VisualSetup, ShadowModelsFollowTheSetting) {
  ConfigValues.shadows = 0;
  auto* plain = Make<Aircraft>("P51");
  EXPECT_EQ(plain->models[2], nullptr);
  EXPECT_EQ(plain->models[3], nullptr);
  ConfigValues.shadows = 1;
  auto* p51 = Make<Aircraft>("P51");
  auto* b17 = Make<Aircraft>("B17");
  ASSERT_NE(p51->models[2], nullptr);
  EXPECT_STREQ(p51->models[2]->name, "P51D.q5d");
  ASSERT_NE(p51->models[3], nullptr);
  EXPECT_STREQ(p51->models[3]->name, "P51D2.q5d");
  ASSERT_NE(b17->models[2], nullptr);
  EXPECT_EQ(b17->models[3], nullptr);
  EXPECT_EQ(p51->side, 1);
  EXPECT_EQ(p51->effectsAlways, 1u);
  EXPECT_EQ(p51->translucent, 1u);
  EXPECT_NE(p51->damageRoutine, nullptr);
  EXPECT_FLOAT_EQ(p51->fuelLoad, 1.0f);
  EXPECT_EQ(Make<Aircraft>("BF109")->side, 2);
}

TEST_F(VisualSetup, ModelScalesDamagedModelsSidesAndDraws) {
  auto* tiger = Make<GroundVehicle>("KINGTIGER");
  ASSERT_NE(tiger->models[1], nullptr);
  EXPECT_STREQ(tiger->models[1]->name, "DAMKINGTIGERL1.q5d");
  EXPECT_EQ(tiger->side, 2);
  EXPECT_EQ(tiger->translucent, 1u);
  EXPECT_NE(tiger->drive, nullptr);
  auto* jeep = Make<GroundVehicle>("JEEP");  // keeps the side of the clearing
  EXPECT_EQ(jeep->side, 0);
  EXPECT_STREQ(jeep->models[1]->name, "shermanm4a3d_1.q5d");
  jeep->side = 2;
  EntitySetupVisual(jeep, 1);  // a rebind keeps it
  EXPECT_EQ(jeep->side, 2);

  ConfigValues.realSize = 0;  // buildings at the file's size whatever the world scale says
  auto* house = Make<Structure>("FARMHSE1");
  ASSERT_NE(house->models[0], nullptr);
  ASSERT_NE(house->models[0]->nodes[0].groups, nullptr);
  float unscaled = house->models[0]->nodes[0].groups->vertices[0].x;
  auto* mark = Make<WaypointMarker>("WPMARKFRIEND");
  ASSERT_NE(mark->models[0], nullptr);
  EXPECT_EQ(mark->draw, EntityDrawFacingCamera);
  float markX = mark->models[0]->nodes[0].groups->vertices[0].x;
  EXPECT_NEAR(std::fabs(markX), 15.0f, 1e-3);  // a 2 m square, fifteen times its size
  EXPECT_FLOAT_EQ(std::fabs(unscaled), 2.0f);  // the box of 4 m, unscaled

  auto* frag = Make<BehaviourObject>("P51FRAG");
  EXPECT_EQ(frag->draw, FragmentDraw);
  auto* flight = Make<Aggregate>("Flight");
  EXPECT_EQ(flight->models[0], nullptr);  // no model name: no models, callbacks all the same
  EXPECT_NE(flight->draw, nullptr);
}

TEST_F(VisualSetup, AMissingModelIsAnErrorNamingTheFile) {
  std::string error;
  EXPECT_EQ(ModelTryLoad("nosuchkind.q5d", 1.0f, &error), nullptr);
  EXPECT_NE(error.find("nosuchkind.q5d"), std::string::npos) << error;
}

}  // namespace
