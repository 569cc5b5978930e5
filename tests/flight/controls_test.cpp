// The control laws and the choice of inputs in every sub-step.
#include <cmath>

#include "flight/pilot.h"
#include "ai/controllers.h"
#include "flight/model/coefficients.h"
#include "flight/model/controls.h"
#include "flight/pilot.h"
#include "flight_fixture.h"
#include "views/input.h"

namespace {

class Controls : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    FlightValues = FlightStepValues{};
    FlightBailoutReset();
    *FlightInputVector() = FlightInput{0, 0, 256, 0, 0, 0};
    AutoTrimFlag = 0;
    AutopilotFlag = 0;
  }
  void TearDown() override {
    *FlightInputVector() = FlightInput{0, 0, 256, 0, 0, 0};
    AutoTrimFlag = 0;
    FlightBailoutReset();
    FlightTest::TearDown();
  }
  // Settles the outputs of the manual law under constant words.
  void Settle(Aircraft* a, int roll, int pitch, int throttle, int rudder, float flap = 0) {
    for (int i = 0; i < 600; i++) FlightControlsManual(a, roll, pitch, throttle, rudder, flap, 0, 1 / 30.0f);
  }
  AIPilot* Pilot(Aircraft* a) {
    auto* p = static_cast<AIPilot*>(PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1));
    new (p) AIPilot;
    a->ai = p;
    return p;
  }
};

TEST_F(Controls, StickShapingAndTheTargetsItGives) {
  struct Case {
    int word, shaped;
  } cases[] = {{0, 0}, {24, 0}, {-24, 0}, {25, 0}, {100, 22}, {-100, -22}, {174, 44}, {175, 45}, {256, 257}, {-256, -257}};
  for (const Case& c : cases) EXPECT_EQ(FlightShapeStick(c.word), c.shaped) << c.word;
  Aircraft* a = MakeAircraft(P51());
  Settle(a, 100, 0, 0, 0);
  EXPECT_NEAR(a->aileron, -1.85f, 0.01f);
  Settle(a, 256, 0, 0, 0);
  EXPECT_NEAR(a->aileron, -21.67f, 0.01f);
  Settle(a, 0, 256, 0, 0);  // no load limit for a computer-flown aircraft
  EXPECT_NEAR(a->elevator, -0.098039f * 257, 0.01f);
}

TEST_F(Controls, ThrottleAndFlapsFollowTheirTargets) {
  Aircraft* a = MakeAircraft(P51());
  Settle(a, 0, 0, -256, 0);
  EXPECT_NEAR(a->throttle, 511 / 512.0f, 1e-4f);
  Settle(a, 0, 0, 256, 0);
  EXPECT_NEAR(a->throttle, -1 / 512.0f, 1e-4f);
  a->flap = 0;
  for (int i = 0; i < 90; i++) FlightControlsManual(a, 0, 0, 0, 0, 40, 0, 1 / 30.0f);
  EXPECT_NEAR(a->flap, 40 * (1 - std::exp(-2.0f)), 0.5f);  // about 35 after 3 s
}

TEST_F(Controls, LoadLimitHoldsTheSurfacesOfThePlayerAtSpeed) {
  Aircraft* a = MakeAircraft(P51());
  a->flags |= kEntityLocalPlayer;
  FlightValues.qbar = 300;
  Settle(a, 0, 256, 0, 256);
  EXPECT_LT(std::fabs(a->elevator), 8);
  EXPECT_LT(std::fabs(a->rudder), 8);
  EXPECT_GT(std::fabs(a->elevator), 1);
  AutopilotFlag = 1;  // under the autopilot the limit is off
  Settle(a, 0, 256, 0, 0);
  EXPECT_NEAR(a->elevator, -0.098039f * 257, 0.01f);
  AutopilotFlag = 0;
}

TEST_F(Controls, AssistedLawByItsGainsAndLimits) {
  Aircraft* a = MakeAircraft(P51());
  FlightState* st = a->flightState;
  st->indicatedAirspeed = 250 / 2.236304f;
  st->alpha = 4, st->q = 0;
  for (int i = 0; i < 600; i++) FlightControlsAssisted(a, 0, 0, 0, 0, 0, 0, 1 / 30.0f);
  EXPECT_NEAR(a->elevator, 0.4f, 1e-3f);
  // Over a spread of states the elevator stays within 5 and -10 + 0.05 alpha.
  for (float alpha : {-20.0f, 0.0f, 10.0f, 35.0f}) {
    for (float q : {-2.0f, 0.0f, 2.0f}) {
      for (int pitch : {-256, 0, 256}) {
        st->alpha = alpha, st->q = q;
        for (int i = 0; i < 300; i++) FlightControlsAssisted(a, 0, pitch, 0, 0, 0, 0, 1 / 30.0f);
        EXPECT_LE(a->elevator, 5.001f);
        EXPECT_GE(a->elevator, -10 + 0.05f * alpha - 0.001f);
        if (alpha > 30) EXPECT_GE(a->elevator, -9.501f);
      }
    }
  }
}

TEST_F(Controls, InputsComeFromPlayerPilotOrNobody) {
  // Nobody: the manual law with stick centred, throttle word 128, flaps and slats 0.
  Aircraft* empty = MakeAircraft(P51());
  empty->flap = 20;
  for (int i = 0; i < 600; i++) FlightApplyControls(empty, 1 / 30.0f);
  EXPECT_NEAR(empty->throttle, 127 / 512.0f, 1e-4f);
  EXPECT_NEAR(empty->flap, 0, 0.01f);

  // An AI pilot: its outputs, truncated, through the assisted law.
  Aircraft* ai = MakeAircraft(P51());
  AIPilot* pilot = Pilot(ai);
  pilot->roll = 100.9f, pilot->throttle = -256, pilot->flapTarget = 20;
  for (int i = 0; i < 600; i++) FlightApplyControls(ai, 1 / 30.0f);
  EXPECT_NEAR(ai->aileron, -1.85f, 0.01f);
  EXPECT_NEAR(ai->throttle, 511 / 512.0f, 1e-4f);
  EXPECT_NEAR(ai->flap, 20, 0.01f);

  // The player: the stick words, and the flap setting as the flap target.
  Aircraft* player = MakeAircraft(P51());
  player->flags |= kEntityLocalPlayer;
  Pilot(player);
  player->flapSetting = 7;
  *FlightInputVector() = FlightInput{-100, 0, -256, 0, 0, 0};
  for (int i = 0; i < 600; i++) FlightApplyControls(player, 1 / 30.0f);
  EXPECT_NEAR(player->aileron, 1.85f, 0.01f);
  EXPECT_NEAR(player->flap, 7, 0.01f);
}

TEST_F(Controls, BailoutHoldsOneRandomSettingWhileTheCrewIsGone) {
  Aircraft* player = MakeAircraft(P51());
  player->flags |= kEntityLocalPlayer;
  AIPilot* pilot = Pilot(player);
  pilot->status = 2;  // dead
  AutoTrimFlag = 1;
  *FlightInputVector() = FlightInput{100, 0, -256, 0, 0, 0};
  // Timer still running: the stick passes through to the manual law, even with auto trim.
  FlightInput in = *FlightInputVector();
  FlightBailoutControls(&in, player);
  EXPECT_EQ(in.roll, 100);
  for (int i = 0; i < 600; i++) FlightApplyControls(player, 1 / 30.0f);
  EXPECT_NEAR(player->aileron, -1.85f, 0.01f);

  for (int seed = 1; seed < 40; seed++) {
    RandomSeed(static_cast<int16_t>(seed));
    FlightBailoutReset();
    pilot->bailoutTimer = 0;
    FlightInput first{1, 2, 3, 4, 0, 0};
    FlightBailoutControls(&first, player);
    EXPECT_LE(first.pitch, -25);
    EXPECT_GE(first.pitch, -257);
    EXPECT_GE(std::abs(first.roll), 51);
    EXPECT_LE(std::abs(first.roll), 257);
    EXPECT_GE(std::abs(first.rudder), 1);
    EXPECT_GE(first.throttle, -255);
    EXPECT_LE(first.throttle, 1);
    FlightInput again{9, 9, 9, 9, 0, 0};
    FlightBailoutControls(&again, player);  // held, not drawn anew
    EXPECT_EQ(again.roll, first.roll);
    EXPECT_EQ(again.throttle, first.throttle);
  }
  // A timer that is not a number counts as run out.
  FlightBailoutReset();
  pilot->bailoutTimer = std::nanf("");
  FlightInput in2{7, 7, 7, 7, 0, 0};
  FlightBailoutControls(&in2, player);
  EXPECT_LE(in2.pitch, -25);
  // Back above 0 the latch clears and the stick is the player's again.
  pilot->bailoutTimer = 5;
  FlightInput in3{7, 7, 7, 7, 0, 0};
  FlightBailoutControls(&in3, player);
  EXPECT_EQ(in3.roll, 7);
}

TEST_F(Controls, TruncatedOutputsStayInTheWordRange) {
  EXPECT_EQ(FlightTruncateWord(100.9f), 100);
  EXPECT_EQ(FlightTruncateWord(-100.9f), -100);
  EXPECT_EQ(FlightTruncateWord(std::nanf("")), 0);
  EXPECT_EQ(FlightTruncateWord(1e20f), 4096);
}

}  // namespace
