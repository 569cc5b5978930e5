// Physics invariants of the airborne step on the data kit's P-51, over flat ground with a
// seeded generator: free fall, trimmed cruise, terminal speed, glide, stick response.
#include <cmath>

#include "ai/controllers.h"
#include "flight/model/coefficients.h"
#include "flight/model/controls.h"
#include "views/input.h"
#include "views/view.h"
#include "flight_fixture.h"

namespace {

class Physics : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    FlightValues = FlightStepValues{};
    FlightBailoutReset();
  }
  // In level flight heading north at the altitude and speed, with the angle of attack whose lift
  // carries the weight there.
  Aircraft* Cruise(AircraftType* type, float altitude, float speed) {
    Aircraft* a = MakeAircraft(type, altitude);
    a->airspeed = speed;
    a->velocity[0] = 0, a->velocity[1] = 0, a->velocity[2] = speed;
    a->flightStep = FlightStepAirborne;
    float h = altitude * 3.28f, V = speed * 3.28f;
    float qbar = 0.5f * 0.002377f * std::pow(1 - 7.03e-6f * h, 4.14f) * V * V;
    float cl = a->coefficients->mass * 32.17f / (qbar * a->coefficients->S);
    a->flightState->alpha = (cl - 0.3f) / 0.08f;  // the data kit's lift curve below the stall
    a->attitude[1] = a->flightState->alpha * 0.0174533f;
    FlightSetOrientation(a);
    return a;
  }
  AIPilot* Pilot(Aircraft* a) {
    auto* p = new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
    a->ai = p;
    return p;
  }
  // Runs the aircraft's update for `seconds`, one frame of 1/30 s at a time.
  void Fly(Aircraft* a, float seconds) {
    int frames = static_cast<int>(std::lround(seconds * 30));
    for (int i = 0; i < frames; i++) a->Update(1 / 30.0f);
  }
  static bool Finite(const Aircraft* a) {
    const FlightState* st = a->flightState;
    for (float v : {a->position[0], a->position[1], a->position[2], a->airspeed, st->alpha, st->beta, st->p, st->q, st->r})
      if (!std::isfinite(v)) return false;
    return true;
  }
};

TEST_F(Physics, FreeFallWithoutCoefficientsAcceleratesAtGAndKeepsTheAttitude) {
  AircraftType* type = MakeType("P51", 0x1000, 0, 1);  // no engine
  FlightModelData& fm = type->fm;
  for (auto* rows : {&fm.CX, &fm.CZ, &fm.CM}) for (auto& row : *rows) for (float& v : row) v = 0;
  for (auto* rows : {&fm.CxFlap, &fm.CzFlap}) for (auto& row : *rows) for (float& v : row) v = 0;
  for (auto* rows : {&fm.CLB, &fm.CLda, &fm.CLrdr, &fm.CNB, &fm.CNda, &fm.CNrdr}) for (auto& row : *rows) for (float& v : row) v = 0;
  for (float& v : fm.CMq) v = 0;
  for (float& v : fm.Cdamp) v = 0;  // no moment reaches the rates
  Aircraft* a = MakeAircraft(type, 3000);
  a->airspeed = 100;
  a->velocity[2] = 100;
  a->flightState->alpha = 0;
  a->attitude[0] = 0.3f;
  a->velocity[0] = 100 * std::sin(0.3f), a->velocity[2] = 100 * std::cos(0.3f);
  FlightSetOrientation(a);
  a->flightStep = FlightStepAirborne;
  Fly(a, 3);
  EXPECT_NEAR(a->velocity[1], -32.17f * 0.3048f * 3, 0.3f);  // within 1 %
  EXPECT_NEAR(std::hypot(a->velocity[0], a->velocity[2]), 100, 0.2f);
  EXPECT_NEAR(a->position[1], 3000 - 0.5f * 32.17f * 0.3048f * 9, 1.0f);
  EXPECT_NEAR(a->attitude[0], 0.3f, 1e-5f);
  EXPECT_NEAR(a->attitude[1], 0, 1e-5f);
  EXPECT_NEAR(a->attitude[2], 0, 1e-5f);
  EXPECT_NEAR(a->loads[2], 0, 1e-6f);
}

TEST_F(Physics, FullThrottleConvergesToATerminalSpeed) {
  Aircraft* a = Cruise(P51(), 1000, 100);
  AIPilot* pilot = Pilot(a);
  pilot->throttle = -256;
  Fly(a, 150);
  float before = a->airspeed;
  Fly(a, 10);
  EXPECT_TRUE(Finite(a));
  EXPECT_NEAR(a->airspeed, before, 3.0f);  // settling slowly through the long oscillation
  EXPECT_GT(a->airspeed, 100);  // a fighter's speed, not a stall or a runaway
  EXPECT_LT(a->airspeed, 200);
  EXPECT_GT(a->position[1], 500);
}

TEST_F(Physics, APullRaisesTheNoseAndARightStickRollsRight) {
  Aircraft* a = Cruise(P51(), 2000, 120);
  AIPilot* pilot = Pilot(a);
  pilot->throttle = -256;
  float pitch = a->attitude[1];
  pilot->pitch = 200;
  Fly(a, 1.5f);
  EXPECT_GT(a->attitude[1], pitch + 0.1f);
  EXPECT_GT(a->flightState->q, 0);

  Aircraft* b = Cruise(P51(), 2000, 120);
  AIPilot* other = Pilot(b);
  other->roll = 200;
  Fly(b, 1.0f);
  EXPECT_GT(b->attitude[2], 0.3f);  // right wing down
  EXPECT_GT(b->flightState->p, 0);
  other->roll = -200;
  Fly(b, 2.0f);
  EXPECT_LT(b->flightState->p, 0);
}

TEST_F(Physics, ExtremeStatesStayNumbers) {
  // Tiny speeds, steep pitch and a spin entry: the step divides by nothing near zero.
  struct Case {
    float speed, pitch, roll, alpha, p, r;
  } cases[] = {{1e-6f, 0, 0, 0, 0, 0}, {0.05f, 1.5f, 0, 80, 0, 0}, {30, -1.5f, 3, -60, 4, 0.9f}, {250, 0, 0, 10, 0, 1.2f}};
  for (const Case& c : cases) {
    Aircraft* a = MakeAircraft(P51(), 3000);
    Pilot(a);
    a->airspeed = c.speed;
    a->velocity[2] = c.speed;
    a->attitude[1] = c.pitch, a->attitude[2] = c.roll;
    FlightSetOrientation(a);
    a->flightState->alpha = c.alpha, a->flightState->p = c.p, a->flightState->r = c.r;
    a->flightStep = FlightStepAirborne;
    Fly(a, 5);
    EXPECT_TRUE(Finite(a)) << c.speed << " " << c.alpha;
  }
}

TEST_F(Physics, FlightModelsOutOfAllMeasureStopInsteadOfLeavingTheNumbers) {
  // Finite values that the reader takes, but no aircraft has: the flight goes past the float
  // range within a second. The aircraft stops where it last was finite, and says so.
  const char* const spoils[] = {".weight 1\n", ".weight 1e-40\n", ".propD 1e-40\n"};
  for (const char* spoil : spoils) {
    testing::internal::CaptureStderr();
    Aircraft* a = MakeAircraft(MakeType("P51", 0x1000, 1, 1, datakit::FlightModelText("P51") + spoil), 3000);
    Pilot(a);
    a->airspeed = 120, a->velocity[2] = 120;
    a->flightStep = FlightStepAirborne;
    Fly(a, 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Finite(a)) << spoil;
    EXPECT_EQ(a->flightStep, nullptr) << spoil;
    EXPECT_NE(said.find("P51.flt): the flight left the finite numbers"), std::string::npos) << spoil << said;
  }
}

TEST_F(Physics, RefusedTypeDoesNotFly) {
  Aircraft* a = MakeAircraft(MakeType("P51", 0x1000, 1, 1, "// nothing\n"), 1000);
  a->flightStep = FlightStepAirborne;  // set by someone who did not look
  a->airspeed = 100, a->velocity[2] = 100;
  Fly(a, 1);
  EXPECT_EQ(a->position[1], 1000);
  EXPECT_EQ(a->position[2], 0);
}

}  // namespace

namespace {

// A pilot's measures of the data kit's P-51 flown as the player (the manual law with its load
// limit): the load factor of full aft stick, and a level turn at a bank held with the stick.
class PilotMeasures : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    FlightValues = FlightStepValues{};
    FlightBailoutReset();
  }
  void TearDown() override {
    *FlightInputVector() = FlightInput{0, 0, 256, 0, 0, 0};
    FlightTest::TearDown();
  }
  // The player's P-51 trimmed level at the altitude and airspeed.
  Aircraft* Player(float altitude, float speed, FlightTrim* trim) {
    Aircraft* a = MakeAircraft(P51(), altitude);
    auto* pilot = new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
    pilot->status = 3;
    a->ai = pilot;
    a->flags |= kEntityLocalPlayer;
    PlayerAircraft = a;
    a->airspeed = speed;
    *FlightInputVector() = FlightInput{0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(FlightTrimLevel(a, trim));
    a->flightStep = FlightStepAirborne;
    return a;
  }
};

// Full aft stick from level flight: the most load in the next two seconds. The load limit
// leaves about 6 degrees of elevator at 140 m/s and 5 at 160 m/s (the P-51's level top speed
// at 1000 m is about 164 m/s).
TEST_F(PilotMeasures, FullAftStickPullsFiveGFrom140) {
  struct Case {
    float speed, least;
  } cases[] = {{111, 3.5f}, {140, 5.0f}, {160, 5.0f}};
  for (const Case& c : cases) {
    FlightTrim trim;
    Aircraft* a = Player(1000, c.speed, &trim);
    FlightInput* input = FlightInputVector();
    float most = 0;
    for (int i = 0; i < 60; i++) {
      *input = FlightInput{0, 256, trim.throttleWord, 0, 0, 0};
      a->Update(kFrame);
      most = std::fmax(most, a->loads[2]);
    }
    std::printf("full aft stick at %.0f m/s: %.2f g, elevator %.1f\n", c.speed, most, a->elevator);
    EXPECT_GE(most, c.least) << c.speed;
    EXPECT_LT(most, 9.0f) << c.speed;
  }
}

// A level turn at 60 degrees of bank on the power that holds 120 m/s level: the pilot holds the
// bank with the roll stick and the altitude with the pitch stick, and the aircraft settles into
// a steady 2 g turn without sinking.
TEST_F(PilotMeasures, LevelSixtyDegreeTurnAtCruisePower) {
  FlightTrim trim;
  Aircraft* a = Player(1000, 120, &trim);
  FlightInput* input = FlightInputVector();
  float start = a->position[1], low = 0, high = 0, turned = 0, last = a->attitude[0];
  const float kBank = 60 * 0.0174533f;
  const int kSeconds = 40;
  float bankSum = 0;
  for (int i = 0; i < kSeconds * 30; i++) {
    float bankError = kBank - a->attitude[2];
    bankSum += bankError * kFrame;
    int roll = static_cast<int>(
        std::fmax(-256.0f, std::fmin(256.0f, 600 * bankError + 150 * bankSum - 150 * a->flightState->p)));
    float climb = a->velocity[1], height = a->position[1] - start;
    int pitch = static_cast<int>(std::fmax(-256.0f, std::fmin(256.0f, 140 - 12 * climb - 1.5f * height)));
    *input = FlightInput{roll, pitch, trim.throttleWord, 0, 0, 0};
    a->Update(kFrame);
    if (i < 10 * 30) {
      last = a->attitude[0];
      continue;
    }
    float d = a->attitude[0] - last;
    if (d > 3.14159f) d -= 6.28318f;
    if (d < -3.14159f) d += 6.28318f;
    turned += d, last = a->attitude[0];
    low = std::fmin(low, a->position[1] - start), high = std::fmax(high, a->position[1] - start);
  }
  float rate = turned / (kSeconds - 10) / 0.0174533f;
  std::printf("60 degree turn: bank %.1f, altitude %.0f .. %.0f m, climb %.1f m/s, %.1f m/s, %.1f deg/s, %.2f g\n",
              a->attitude[2] / 0.0174533f, low, high, a->velocity[1], a->airspeed, rate, a->loads[2]);
  EXPECT_NEAR(a->attitude[2], kBank, 3 * 0.0174533f);
  EXPECT_GE(low, -50.0f);
  EXPECT_LE(high, 50.0f);
  EXPECT_NEAR(a->velocity[1], 0, 1.0f);
  EXPECT_NEAR(a->loads[2], 2.0f, 0.2f);
  EXPECT_GT(a->airspeed, 80.0f);
  EXPECT_GT(rate, 7.0f);
}

}  // namespace
