// The departure step and the wreck step, whose engines wind down.
#include <cmath>

#include "flight/model/coefficients.h"
#include "flight_fixture.h"
#include "world/callnotes.h"

namespace {

// Steps a P-51 or Me 262 directly through the departure and wreck laws and compares the resulting
// state with decays worked out by hand. The fixture zeroes the shared FlightValues and empties the
// call notes before each test, because the last test counts sound calls in those notes. Departure
// is checked for energy, hand-over from the airborne step and velocity loss; the wreck for its
// settling attitude, its engines and its bump.
class Departure : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    FlightValues = FlightStepValues{};
    CallNotes().clear();
  }
  // Each rate pairs with the inertia of its own axis: pitch q with Ixx, roll p with Izz, yaw r
  // with Iyy. Swapping two would make the conservation check fail.
  float Energy(const Aircraft* a, float p, float q, float r) {
    const FlightCoefficients* c = a->coefficients;
    return 0.5f * (c->Ixx * q * q + c->Izz * p * p + c->Iyy * r * r);
  }
};

TEST_F(Departure, CouplingKeepsTheRotationalEnergyBeforeTheDecay) {
  Aircraft* a = MakeAircraft(P51(), 2000);
  RandomSeed(5);
  // Maps a draw of 0 to -1 and one of 32767 to 1.
  auto draw = [] { return static_cast<float>(RandomRuntime()) / 16383.5f - 1; };
  for (int i = 0; i < 50; i++) {
    FlightState* st = a->flightState;
    st->p = 3 * draw(), st->q = 2 * draw(), st->r = 2 * draw();
    float e0 = Energy(a, st->p, st->q, st->r);
    FlightStepDeparture(a, kFrame);
    // The step decays the rates after coupling them, so dividing by the one-frame decay recovers
    // the undecayed rates, whose energy must equal e0.
    float p = st->p / std::pow(0.65f, kFrame), q = st->q / std::pow(0.53f, kFrame), r = st->r / std::pow(0.53f, kFrame);
    EXPECT_NEAR(Energy(a, p, q, r), e0, e0 * 1e-4f + 1e-6f) << i;
  }
}

TEST_F(Departure, AirborneStepHandsOverOnlyBeyondItsLimits) {
  struct Case {
    float beta, r;
    bool departs;
  } cases[] = {{83, 0, true}, {-83, 0, true}, {0, 1.05f, true}, {0, -1.05f, true}, {80, 0.9f, false}};
  for (const Case& c : cases) {
    Aircraft* a = MakeAircraft(P51(), 2000);
    a->airspeed = 150, a->velocity[2] = 150;
    a->flightState->beta = c.beta, a->flightState->r = c.r;
    // 77 serves as a marker: if it survives the call, the airborne step handed over before writing
    // its loads.
    a->loads[2] = 77;  // the airborne step writes the load factors; departure does not
    FlightStepAirborne(a, kFrame);
    EXPECT_EQ(a->loads[2] == 77, c.departs) << c.beta << " " << c.r;
  }
}

TEST_F(Departure, VelocityDecaysAboveFiveMetresPerSecond) {
  Aircraft* a = MakeAircraft(P51(), 2000);
  a->velocity[2] = 150, a->airspeed = 150;
  a->flightState->p = a->flightState->q = a->flightState->r = 0;
  FlightStepDeparture(a, kFrame);
  float decay = std::pow(0.91f, kFrame);
  EXPECT_NEAR(decay, 0.9969f, 1e-4f);
  EXPECT_NEAR(a->velocity[2], 150 * decay, 1e-3f);
  // Gravity is added before the decay: -0.3267 x 0.9969 = -0.3257. The reverse order would miss by
  // 0.001, ten times the tolerance.
  EXPECT_NEAR(a->velocity[1], -9.8f * kFrame * decay, 1e-4f);
  EXPECT_EQ(a->flightState->p, 0);
  EXPECT_EQ(a->flightState->q, 0);
  // A lone roll rate decays by 0.65 a second.
  a->flightState->p = 1;
  FlightStepDeparture(a, kFrame);
  EXPECT_NEAR(a->flightState->p, std::pow(0.65f, kFrame), 1e-5f);
  // Slow: no velocity decay.
  Aircraft* b = MakeAircraft(P51(), 2000);
  b->velocity[2] = 4, b->airspeed = 4;
  FlightStepDeparture(b, kFrame);
  EXPECT_FLOAT_EQ(b->velocity[2], 4);
}

TEST_F(Departure, WreckSettlesLevelOrStaysOnItsBack) {
  Aircraft* a = MakeAircraft(P51(), 0);
  a->flightStep = FlightStepWreck;
  a->flightState->p = 0.2f, a->flightState->q = 0.05f;
  a->position[1] = 10;  // above its resting height: it falls
  for (int i = 0; i < 30 * 10; i++) FlightStepWreck(a, kFrame);
  EXPECT_LT(a->position[1], 2);
  EXPECT_GT(a->position[1], 0);
  EXPECT_NEAR(a->attitude[1], 0, 0.1f);
  EXPECT_NEAR(a->attitude[2], 0, 0.1f);
  // Level and at rest: no torque, the rates decay by 0.45 a second.
  a->flightState->p = a->flightState->q = 0;
  a->flightState->r = 0.1f;
  a->attitude[1] = a->attitude[2] = 0;
  FlightSetOrientation(a);
  FlightStepWreck(a, 1.0f);
  // With a step of a whole second the decay is the plain factor: 0.1 x 0.45 = 0.045.
  EXPECT_NEAR(a->flightState->r, 0.045f, 1e-5f);
  EXPECT_EQ(a->flightState->q, 0);

  Aircraft* b = MakeAircraft(P51(), 0);
  b->attitude[2] = 3.1415927f;
  FlightSetOrientation(b);
  b->position[1] = 0.5f;
  for (int i = 0; i < 30 * 5; i++) FlightStepWreck(b, kFrame);
  // The absolute value accepts a roll on either side of the wrap at pi.
  EXPECT_GT(std::fabs(b->attitude[2]), 3.0f);  // it stays on its back
}

// A wreck's engines stop and wind down, piston and jet alike, whatever they ran at.
TEST_F(Departure, AWrecksEnginesStopAndWindDown) {
  // The casts give both elements one type, which the braced list needs.
  for (const EntityType* type : {static_cast<const EntityType*>(P51()), static_cast<const EntityType*>(Me262())}) {
    Aircraft* a = MakeAircraft(type, 0);
    SCOPED_TRACE(a->engineCount);
    a->throttle = 1;
    for (int i = 0; i < a->engineCount; i++) a->engines[i].running = 1, a->engines[i].rpm = 2967;
    a->flightStep = FlightStepWreck;
    for (int i = 0; i < 30 * 20; i++) FlightStepWreck(a, kFrame);  // the jets' wind-down is the slower
    for (int i = 0; i < a->engineCount; i++) {
      EXPECT_EQ(a->engines[i].running, 0u);
      EXPECT_LT(a->engines[i].rpm, 10);
      EXPECT_LT(a->engines[i].thrust, 1);
    }
  }
}

TEST_F(Departure, RockingWreckBumps) {
  Aircraft* a = MakeAircraft(P51(), 0);
  a->position[1] = 0;  // below its resting height
  a->flightState->q = 0.3f;
  FlightStepWreck(a, kFrame);
  // The bump cuts q from 0.3 to 0.1 before the frame's decay, leaving about 0.0974.
  EXPECT_NEAR(a->flightState->q, 0.1f * std::pow(0.45f, kFrame), 1e-4f);
  int bumps = 0;
  // rfind from position 0 matches only at the start of a note, so each note beginning with this
  // call adds one.
  for (const auto& c : CallNotes()) bumps += c.rfind("SfxPlayEffect 128", 0) == 0;
  EXPECT_EQ(bumps, 1);
}

}  // namespace
