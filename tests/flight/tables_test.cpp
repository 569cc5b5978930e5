// The flight tables, the table interpolation, the coefficient functions and the atmosphere.
#include <cmath>

#include "flight/model/coefficients.h"
#include "flight/model/flow.h"
#include "flight_fixture.h"

namespace {

class Tables : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    a_ = MakeAircraft(P51());
    FlightValues = FlightStepValues{};
  }
  // Sets the flow angles of the aircraft and the tail.
  void Flow(float alpha, float beta) {
    a_->flightState->alpha = alpha, a_->flightState->beta = beta;
    FlightValues.tailAlpha = alpha, FlightValues.tailBeta = beta;
  }
  Aircraft* a_ = nullptr;
};

TEST_F(Tables, BreakpointLookupsGiveTheTableFigures) {
  struct Case {
    int table;
    float x, expected;
  } cases[] = {
      {9, 0, 420},       {9, 6725, 330},   {9, 30000, 0},     {7, 0.775f, 0.025f}, {7, 1.0f, 0.2f},
      {3, 250, 4.5f},    {4, 0, -0.7f},    {5, 250, -0.1f},   {5, 999.9f, -0.07f}, {0, 5, 0},
      {10, 5, 0},        {6, 5, 0},        {8, 5, 0},         {3, 2000, 0},  // held past the last breakpoint
      {4, -100, -0.85f},  // the first segment extended below the table
  };
  for (const Case& c : cases)
    EXPECT_NEAR(FlightTableLookup(a_, c.x, c.table), c.expected, 1e-4f) << c.table << " at " << c.x;
  // The propeller table of a winding-down engine holds its last efficiency.
  EXPECT_FLOAT_EQ(FlightTableLookup(a_, 40.0f, 1), a_->coefficients->prop[1][10]);
  EXPECT_FLOAT_EQ(FlightLerp(0, 10, 4, 30, 1), 15);
}

TEST_F(Tables, AxisPicksColumnsAndExtendsTheEdges) {
  struct Case {
    float s;
    int kMin, kMax, offset;
    int index, neighbour;
    float weight;
  } cases[] = {
      {7.5f / 5, -1, 8, 2, 3, 4, 0.5f},    // alpha 7.5: columns 3 and 4
      {-7.5f / 5, -1, 8, 2, 1, 0, 0.5f},   // alpha -7.5: k = -1, d = -0.5
      {2.5f, -1, 1, 2, 3, 4, 1.5f},        // elevator 30: beyond the last row
      {-2.5f, -1, 1, 2, 1, 0, 1.5f},
      {0.3f, 1, 4, 0, 1, 0, 0.7f},         // a 5-degree slat in the flap rows
      {std::nanf(""), -1, 8, 2, 1, 0, 0},  // not a number: first column, no crash
  };
  for (const Case& c : cases) {
    FlightTableAxis a = FlightAxis(c.s, c.kMin, c.kMax, c.offset);
    EXPECT_EQ(a.index, c.index) << c.s;
    EXPECT_EQ(a.neighbour, c.neighbour) << c.s;
    if (!std::isnan(c.s)) EXPECT_FLOAT_EQ(a.weight, c.weight) << c.s;
  }
  float huge = FlightAxis(1e30f, -1, 8, 2).weight;
  EXPECT_GT(huge, 1e29f);  // extended, not wrapped through the integer range
}

TEST_F(Tables, OutsideTheTablesTheFormulasTakeOver) {
  Flow(50, 0);
  EXPECT_NEAR(FlightCoefCX(a_), -1.7f * std::sin(50 * 0.0174533f) * std::cos(50 * 0.0174533f), 1e-5f);
  EXPECT_NEAR(FlightCoefCX(a_), -0.837f, 1e-3f);
  EXPECT_NEAR(FlightCoefCZ(a_), -10 * std::pow(std::sin(50 * 0.0174533f), 2), 1e-4f);
  Flow(-30, 0);
  FlightValues.tailAlpha = -30;
  EXPECT_NEAR(FlightCoefCM(a_), -std::sin(-30 * 0.0174533f), 1e-5f);
  EXPECT_NEAR(FlightCoefCMClean(a_), 0.5f, 1e-5f);
}

TEST_F(Tables, LiftFallsOffSymmetricallyWithSideslip) {
  Flow(5, 0);
  float straight = FlightCoefCZ(a_);
  Flow(5, 20);
  float right = FlightCoefCZ(a_);
  Flow(5, -20);
  float left = FlightCoefCZ(a_);
  EXPECT_FLOAT_EQ(right, left);
  EXPECT_LT(std::fabs(right), std::fabs(straight));
  EXPECT_NEAR(right / straight, 1 - 20 / 57.29578f, 1e-5f);
}

TEST_F(Tables, WreckedStabilisersTakeTheElevatorAway) {
  Flow(5, 0);
  a_->elevator = 0;
  float neutral = FlightCoefCM(a_);
  a_->elevator = -20;
  EXPECT_GT(FlightCoefCM(a_), neutral + 0.05f);  // trailing edge up raises the nose
  a_->damage.leftStabiliser = a_->damage.rightStabiliser = 75;   // D = 1 - min(1, 150 / 150) = 0
  EXPECT_FLOAT_EQ(FlightCoefCM(a_), neutral);
}

TEST_F(Tables, SideslipRollIsOddAndEndsBeyondItsRange) {
  Flow(5, 10);
  float right = FlightCoefClBeta(a_);
  Flow(5, -10);
  EXPECT_FLOAT_EQ(FlightCoefClBeta(a_), -right);
  EXPECT_LT(right, 0);  // dihedral: wind from the right lifts the right wing
  Flow(5, 70);
  EXPECT_EQ(FlightCoefClBeta(a_), 0);
  Flow(95, 10);
  EXPECT_EQ(FlightCoefClBeta(a_), 0);
  // Weathercock stability turns the nose into the wind.
  Flow(5, 10);
  EXPECT_GT(FlightCoefCnBeta(a_), 0);
}

TEST_F(Tables, DampingDerivativesByNumber) {
  Flow(0, 0);
  EXPECT_FLOAT_EQ(FlightDampingDerivative(a_, 1), 0);        // CXq at 0 degrees
  EXPECT_FLOAT_EQ(FlightDampingDerivative(a_, 3), 0.232f);   // CYr
  EXPECT_FLOAT_EQ(FlightDampingDerivative(a_, 2), -0.042f);  // CYp
  EXPECT_FLOAT_EQ(FlightDampingDerivative(a_, 6), -0.375f);  // CLp
  EXPECT_FLOAT_EQ(FlightDampingDerivative(a_, 7), a_->coefficients->damping[6][0]);
  EXPECT_EQ(FlightDampingDerivative(a_, 0), 0);
  EXPECT_EQ(FlightDampingDerivative(a_, 10), 0);
  Flow(80, 0);  // held at 60 degrees: the 45-degree column extended by 3 segments
  const float* cnr = FlightDampingRows[7];
  EXPECT_NEAR(FlightDampingDerivative(a_, 8), cnr[11] + 3 * (cnr[11] - cnr[10]), 1e-5f);
}

TEST_F(Tables, TrimMomentByTheLiftThatCarriesTheWeight) {
  a_->velocity[0] = 0, a_->velocity[1] = 0, a_->velocity[2] = 100;
  const float* cm = a_->coefficients->CM[2];
  FlightValues.qbar = 0.5f;  // far too slow for any column
  EXPECT_FLOAT_EQ(FlightTrimMoment(a_, a_->coefficients->mass), -cm[7] + 0.01f);
  FlightValues.qbar = 0;  // no dynamic pressure at all: still a number
  EXPECT_TRUE(std::isfinite(FlightTrimMoment(a_, a_->coefficients->mass)));
}

TEST_F(Tables, WingDamageTakesLiftAndRollsTowardTheDamagedWing) {
  Flow(0, 0);
  float cx = -0.02f, cy = 0, cz = -0.4f, cm = 0.01f, cl = 0, cn = 0;
  a_->damage.leftWing = 100;  // left wing
  FlightDamageCoefficients(a_, cx, cy, cz, cm, cl, cn);
  EXPECT_FLOAT_EQ(cz, 0);
  EXPECT_LT(cl, 0);  // left wing down
  EXPECT_EQ(cy, 0);
  EXPECT_FLOAT_EQ(cm, 0.01f);
  // The right wing mirrors it.
  a_->damage.leftWing = 0, a_->damage.rightWing = 100;
  cx = -0.02f, cz = -0.4f, cl = 0, cn = 0;
  FlightDamageCoefficients(a_, cx, cy, cz, cm, cl, cn);
  EXPECT_GT(cl, 0);
  // Half a wing leaves lift, and the nose turns toward the damaged side.
  a_->damage.rightWing = 50;
  cz = -0.4f, cn = 0;
  FlightDamageCoefficients(a_, cx, cy, cz, cm, cl, cn);
  EXPECT_GT(cn, 0);
  // A wrecked fuselage adds drag.
  a_->damage.rightWing = 0, a_->damage.fuselage = 130;
  cx = -0.02f, cz = -0.4f;
  FlightDamageCoefficients(a_, cx, cy, cz, cm, cl, cn);
  EXPECT_LT(cx, -0.02f);
}

TEST_F(Tables, AtmosphereAtSeaLevelAndAboveTheTropopause) {
  a_->position[1] = 0;
  a_->airspeed = 200;
  FlightAtmosphere(a_);
  EXPECT_NEAR(FlightValues.density, 0.002377f, 1e-7f);
  EXPECT_NEAR(FlightValues.mach, 656 / std::sqrt(2402.82f * 519), 1e-4f);
  EXPECT_NEAR(FlightValues.mach, 0.588f, 1e-3f);
  EXPECT_NEAR(FlightValues.qbar, 511, 1);
  for (float feet : {34000.0f, 35000.0f, 40000.0f}) {
    a_->position[1] = feet / 3.28f;
    FlightAtmosphere(a_);
    float h = a_->position[1] * 3.28f;
    EXPECT_NEAR(FlightValues.density, 0.002377f * std::pow(1 - 7.03e-6f * h, 4.14f), 1e-8f) << feet;
    float temperature = feet < 35000 ? 519 * (1 - 7.03e-6f * h) : 390;
    EXPECT_NEAR(FlightValues.mach, 656 / std::sqrt(2402.82f * temperature), 1e-4f) << feet;
  }
  a_->position[1] = 80000;  // far above any flight: still numbers
  FlightAtmosphere(a_);
  EXPECT_TRUE(std::isfinite(FlightValues.density) && FlightValues.density > 0);
}

}  // namespace
