// Ground-vehicle driving: the records made at creation, the drive's worked figures, the shake,
// the heading wrap and the tilt on flat and sloping ground.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/controllers.h"
#include "app/mem.h"
#include "app/random.h"
#include "datakit/lib/terrain.h"
#include "flight/driving.h"
#include "render/model.h"
#include "world/classes.h"
#include "world/session_fixture.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {

class Driving : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(), 1);
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    TerrainForgetAll();
    RandomSeed(3);
    type_.classWord = kClassVehicle;
    type_.subtype = 0x3000;
    type_.params = {0.05f, 0.35f, 1.5f, 0.01f, 40000, 0, 0.4f};
  }
  void TearDown() override {
    vehicles_.clear();
    PoolDestroy(PoolSimNoFree);
    PoolSimNoFree = nullptr;
    MemShutdown();
  }
  // A vehicle of the test type with its controller and driving records, standing at the origin.
  GroundVehicle* Make(float vx = 0, float vz = 0) {
    vehicles_.push_back(std::make_unique<GroundVehicle>());
    GroundVehicle* v = vehicles_.back().get();
    v->type = &type_;
    v->velocity[0] = vx, v->velocity[2] = vz;
    v->ai = new (PoolAlloc(PoolSimNoFree, sizeof(VehicleAI), 1)) VehicleAI;
    v->ai->owner = v;
    VehicleCreatePhysics(v);
    return v;
  }
  static void Command(GroundVehicle* v, int throttle, int steering) {
    auto* ai = static_cast<VehicleAI*>(v->ai);
    ai->commands[kCmdThrottle] = throttle;
    ai->commands[kCmdSteering] = steering;
  }
  VehicleType type_{};
  std::vector<std::unique_ptr<GroundVehicle>> vehicles_;
};

TEST_F(Driving, CreationCopiesTheParametersAndStartsTheControllerByItsVelocity) {
  GroundVehicle* standing = Make();
  ASSERT_NE(standing->params, nullptr);
  ASSERT_NE(standing->dynamics, nullptr);
  EXPECT_FLOAT_EQ(standing->params->gasScaleFactor, 0.05f);
  EXPECT_FLOAT_EQ(standing->params->turnTightness, 0.01f);
  EXPECT_FLOAT_EQ(standing->params->bumpyFactor, 0.4f);
  EXPECT_FLOAT_EQ(standing->dynamics->blastAlpha, 1.0f);
  EXPECT_EQ(standing->dynamics->blastActive, 0u);
  EXPECT_EQ(standing->ai->state, 1);  // idle
  EXPECT_EQ(Make(0.5f, 0)->ai->state, 4);  // advance
  EXPECT_EQ(Make(0, -3)->ai->state, 4);
}

TEST_F(Driving, ThrottleTimesGasScaleIsTheSpeedAlongTheHeading) {
  struct Case {
    float gas;
    int throttle;
    float moved;  // metres along +z in one second
  } cases[] = {{0.05f, 100, 5.0f}, {0.015f, 100, 0}, {0.05f, 0, 0}, {0.05f, -100, 0}};
  for (const Case& c : cases) {
    type_.params.gasScaleFactor = c.gas;
    GroundVehicle* v = Make();
    Command(v, c.throttle, 0);
    for (int i = 0; i < 10; i++) VehicleStepDrive(v, 0.1f);
    EXPECT_NEAR(v->position[2], c.moved, 1e-4f) << c.gas << " x " << c.throttle;
    EXPECT_NEAR(v->position[0], 0, 1e-5f);
    EXPECT_EQ(v->commands[kCmdThrottle], c.throttle);  // copied from the controller
    EXPECT_FLOAT_EQ(v->position[1], 0);  // off the tile grid the ground is at 0
  }
}

TEST_F(Driving, AParameterThatIsNoNumberOrOverflowsLeavesTheVehicleStandingAndFinite) {
  struct Case {
    float gas, turn, bumpy;
  } cases[] = {{NAN, 0.01f, 0.4f}, {0.05f, INFINITY, 0.4f}, {0.05f, 0.01f, -INFINITY}, {3e38f, 0.01f, 0.4f},
               {0.05f, 3e38f, 0.4f}};
  for (const Case& c : cases) {
    type_.params.gasScaleFactor = c.gas, type_.params.turnTightness = c.turn, type_.params.bumpyFactor = c.bumpy;
    GroundVehicle* v = Make();
    Command(v, 100, 100);
    for (int i = 0; i < 5; i++) VehicleStepDrive(v, 0.1f);
    for (int i = 0; i < 3; i++) {
      EXPECT_TRUE(std::isfinite(v->position[i])) << c.gas << " " << c.turn << " " << c.bumpy;
      EXPECT_TRUE(std::isfinite(v->attitude[i])) << c.gas << " " << c.turn << " " << c.bumpy;
      EXPECT_TRUE(std::isfinite(v->velocity[i])) << c.gas << " " << c.turn << " " << c.bumpy;
    }
    EXPECT_FLOAT_EQ(v->position[2], 0);
  }
}

TEST_F(Driving, AStepOfZeroCountsAsATenthOfASecondAndNoControllerMeansNoMove) {
  GroundVehicle* v = Make();
  Command(v, 100, 0);
  VehicleStepDrive(v, 0);
  EXPECT_NEAR(v->position[2], 0.5f, 1e-5f);
  v->ai = nullptr;  // the words keep their values: it drives on
  VehicleStepDrive(v, 0.1f);
  EXPECT_NEAR(v->position[2], 1.0f, 1e-5f);
  GroundVehicle* bare = Make();
  bare->ai = nullptr;
  VehicleStepDrive(bare, 0.1f);
  EXPECT_FLOAT_EQ(bare->position[2], 0);
}

TEST_F(Driving, AboveFiftyTheShakeIsDrawnAfreshEveryStep) {
  GroundVehicle* v = Make();
  Command(v, 51, 0);
  VehicleStepDrive(v, 0.1f);
  float roll = v->dynamics->rollShake, pitch = v->dynamics->pitchShake;
  EXPECT_NE(roll, 0);
  float bound = 0.4f * 0.02f * 0.5f;  // bumpy factor x shake factor x half the unit range
  EXPECT_LE(std::fabs(roll), bound);
  EXPECT_LE(std::fabs(pitch), bound);
  EXPECT_FLOAT_EQ(v->attitude[2], v->dynamics->groundRoll + roll);
  EXPECT_FLOAT_EQ(v->attitude[1], v->dynamics->groundPitch + pitch);
  Command(v, 50, 0);  // moves, keeps the last shake
  float z = v->position[2];
  VehicleStepDrive(v, 0.1f);
  EXPECT_GT(v->position[2], z);
  EXPECT_EQ(v->dynamics->rollShake, roll);
  EXPECT_EQ(v->dynamics->pitchShake, pitch);
  Command(v, 51, 0);
  VehicleStepDrive(v, 0.1f);
  EXPECT_NE(v->dynamics->rollShake, roll);
}

TEST_F(Driving, SteeringTurnsAndTheHeadingWrapsPastPi) {
  GroundVehicle* v = Make();
  v->attitude[0] = 3.1f;
  Command(v, 100, 20);  // 20 x 0.01 = 0.2 rad/s
  VehicleStepDrive(v, 0.5f);
  EXPECT_NEAR(v->rates[0], 0.2f, 1e-6f);
  EXPECT_NEAR(v->attitude[0], 3.2f - 6.2831855f, 1e-5f);
  // The velocity was set along the heading after the turn; its x part, below 2 m/s, counts as 0.
  EXPECT_EQ(v->velocity[0], 0);
  EXPECT_NEAR(v->velocity[2], 5 * std::cos(3.2f), 1e-4f);
  v->rates[0] = NAN;  // a broken rate does not hang the wrap
  v->commands[kCmdSteering] = 0;
  VehicleMoveOnGround(v, 0.1f);
  EXPECT_TRUE(std::isfinite(v->attitude[0]));
}

TEST_F(Driving, OnFlatGroundTheTiltIsLevelBesideTheRoundedQuarterTurn) {
  GroundVehicle* v = Make();
  v->position[1] = 55;
  v->attitude[0] = 1.0f;
  VehicleAlignToGround(v);
  EXPECT_FLOAT_EQ(v->position[1], 0);
  EXPECT_FLOAT_EQ(v->attitude[1], 0);
  EXPECT_NEAR(v->attitude[2], 1.5707964f - 1.5708f, 1e-7f);
}

// A tile that slopes: a vehicle facing down the slope points its nose down.
class DrivingSlope : public worldtest::DataTest {
 protected:
  void Prepare() override {  // only the one tile
    datakit::TileDesc t;
    t.textures = {"grass"};
    datakit::TileBlock b;
    b.vertices = {{0, 100, 0, 0, 1, 0, 0, 0}, {1000, 100, 1000, 0, 1, 0, 1, 1}, {1000, 300, 0, 0, 1, 0, 1, 0}};
    b.indices = {0, 1, 2};
    b.narrowIndices = true;
    t.groups.push_back(b);
    t.ground = b;
    std::vector<uint8_t> bytes = datakit::EncodeTile(t);
    datakit::WriteFile(dir_ / "DATA" / "x001_y001.q5t", bytes.data(), bytes.size());
  }
  void SetUp() override {
    worldtest::DataTest::SetUp();
    MakeShapePools();
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    TerrainReset();
  }
  void TearDown() override {
    TerrainForgetAll();
    ModelCacheForget();
    worldtest::DataTest::TearDown();
    PoolSimNoFree = nullptr;
  }
};

TEST_F(DrivingSlope, FacingDownhillThePitchIsNegative) {
  VehicleType type{};
  type.classWord = kClassVehicle;
  type.params = {0.05f, 0, 0, 0, 0, 0, 0};
  GroundVehicle v;
  v.type = &type;
  v.position[0] = 2002.0f - 667, v.position[2] = 2002.0f - 333;  // inside the sloping triangle
  float n[3];
  float h = TerrainHeightAt(v.position, n);
  ASSERT_LT(n[1], 0.999f) << "the point lies on the slope";
  v.attitude[0] = std::atan2(n[0], n[2]);  // the normal leans along the heading: downhill ahead
  VehicleAlignToGround(&v);
  EXPECT_FLOAT_EQ(v.position[1], h);
  EXPECT_LT(v.attitude[1], -0.05f);
  EXPECT_NEAR(v.attitude[2], 0, 1e-4f);
}

}  // namespace
