// The ground roll: touchdown, friction, the gear's pitch reaction, stiction and the take-off.
#include <cmath>
#include <string>

#include "ai/controllers.h"
#include "flight/model/coefficients.h"
#include "flight/model/controls.h"
#include "flight/model/ground.h"
#include "flight_fixture.h"
#include "world/callnotes.h"

namespace {

class GroundRoll : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    FlightValues = FlightStepValues{};
    FlightGroundRollReset();
    FlightBailoutReset();
    CallNotes().clear();
  }
  void TearDown() override {
    FlightGroundRollReset();
    FlightTest::TearDown();
  }
  // At rest on flat ground, on its wheels.
  Aircraft* Parked(AircraftType* type) {
    Aircraft* a = MakeAircraft(type, -0.005f);
    a->flightState->alpha = 0;
    a->flightStep = FlightStepOnGround;
    a->gearCommand = 1;
    for (float& g : a->gearPosition) g = 0;
    return a;
  }
  AIPilot* Pilot(Aircraft* a) {
    auto* p = new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
    a->ai = p;
    return p;
  }
  int Calls(const std::string& prefix) {
    int n = 0;
    for (const auto& c : CallNotes()) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(GroundRoll, SoftTouchdownSkidsAndAHardOneHitsTheGear) {
  Aircraft* player = Parked(P51());
  PlayerAircraft = player;
  player->velocity[1] = -4;
  FlightSetWheelContacts(1, 1);
  FlightStepOnGround(player, kFrame);
  EXPECT_EQ(Calls("SfxPlayEffect 130"), 1);
  EXPECT_EQ(Calls("SfxPlayEffect 114"), 0);
  EXPECT_EQ(player->velocity[1], 0);  // the wheels carry it

  CallNotes().clear();
  FlightSetGroundEntryPending();
  player->velocity[1] = -8;
  FlightStepOnGround(player, kFrame);
  EXPECT_EQ(Calls("SfxPlayEffect 130"), 0);
  EXPECT_EQ(Calls("SfxPlayEffect 114"), 1);
  FlightStepOnGround(player, kFrame);  // recorded once
  EXPECT_EQ(Calls("SfxPlayEffect 114"), 1);
}

TEST_F(GroundRoll, ParkedAircraftStaysPutUnderFriction) {
  for (int flags : {0, 1}) {
    Aircraft* a = Parked(P51());
    a->flightState->groundFlagA = a->flightState->groundFlagB = flags;
    a->engines[0].running = 0;  // no thrust
    a->throttle = 0;
    for (int i = 0; i < 300; i++) FlightStepOnGround(a, kFrame);
    EXPECT_NEAR(a->position[0], 0, 1e-3f) << flags;
    EXPECT_NEAR(a->position[2], 0, 1e-3f) << flags;
    EXPECT_EQ(a->flightStep, FlightStepOnGround);
  }
  // A slow roll comes to a stop and does not run backwards.
  Aircraft* b = Parked(P51());
  b->engines[0].running = 0;
  b->velocity[2] = 2, b->airspeed = 2;
  for (int i = 0; i < 300; i++) FlightStepOnGround(b, kFrame);
  EXPECT_GT(b->position[2], 0);
  EXPECT_NEAR(b->velocity[2], 0, 1e-4f);
  float stopped = b->position[2];
  for (int i = 0; i < 60; i++) FlightStepOnGround(b, kFrame);
  EXPECT_NEAR(b->position[2], stopped, 1e-4f);
}

TEST_F(GroundRoll, NoseDownTricyclePitchesBack) {
  Aircraft* a = Parked(MakeType("P38", 0x1001, 2, 1));
  a->attitude[1] = -5 * 0.0174533f;
  FlightSetOrientation(a);
  a->flightState->q = -0.2f;
  a->engines[0].running = a->engines[1].running = 0;
  FlightStepOnGround(a, kFrame);
  // G = 7 x (nose-down pitch), about 0.61 rad/s^2 at 5 degrees, and the downward rate halved.
  float pitch = -a->attitude[1];
  EXPECT_NEAR(pitch, 0.0873f + 0.2f * kFrame, 1e-3f);
  EXPECT_NEAR(a->flightState->q, -0.1f * std::pow(0.97f, kFrame) + 7 * pitch * kFrame, 1e-4f);
  EXPECT_EQ(FlightHasTailWheel(a), 0);
  EXPECT_EQ(FlightIsOnGround(a), 1);
}

TEST_F(GroundRoll, TakeOffRunLiftsOffAndClimbs) {
  Aircraft* a = Parked(P51());
  AIPilot* pilot = Pilot(a);
  pilot->throttle = -256;
  pilot->flapTarget = 20;
  int frames = 0;
  while (a->flightStep == FlightStepOnGround && frames < 30 * 90) {
    pilot->pitch = a->airspeed > 45 ? 120 : 0;
    a->Update(1 / 30.0f);
    frames++;
  }
  ASSERT_EQ(a->flightStep, FlightStepAirborne) << "no lift-off after " << frames / 30 << " s at " << a->airspeed;
  EXPECT_GT(a->airspeed, 45);
  EXPECT_LT(a->airspeed, 100);
  EXPECT_LT(std::fabs(a->position[0]), 50);  // it kept to its runway
  pilot->pitch = 40;
  for (int i = 0; i < 30 * 20; i++) a->Update(1 / 30.0f);
  EXPECT_EQ(a->flightStep, FlightStepAirborne);
  EXPECT_GT(a->position[1], 50);
  EXPECT_GT(a->airspeed, 50);
}

TEST_F(GroundRoll, AFlightModelOutOfAllMeasureStopsOnTheGroundToo) {
  // A take-off run on a mass of next to nothing: the ground roll leaves the finite numbers at
  // once. The aircraft stays where it last was finite, and says so.
  testing::internal::CaptureStderr();
  Aircraft* a = Parked(MakeType("P51", 0x1000, 1, 1, datakit::FlightModelText("P51") + ".weight 1e-40\n"));
  AIPilot* pilot = Pilot(a);
  pilot->throttle = -256;
  for (int i = 0; i < 30; i++) a->Update(1 / 30.0f);
  const std::string said = testing::internal::GetCapturedStderr();
  for (float v : {a->position[0], a->position[1], a->position[2], a->velocity[0], a->velocity[2], a->airspeed})
    EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(a->flightStep, nullptr);
  EXPECT_NE(said.find("the flight left the finite numbers"), std::string::npos) << said;
}

}  // namespace
