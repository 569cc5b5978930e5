// Piston and jet engines: engine speed, fuel feed and burn, thrust, propwash and boost.
#include <cmath>
#include <string>

#include "flight/model/coefficients.h"
#include "flight_fixture.h"
#include "support/radio_log.h"

namespace {

// Tests call the engine steps directly instead of updating the whole aircraft, so altitude and
// airspeed are simply what each test assigns.
class Engines : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    // FlightValues is shared global state, so it is cleared here to keep one test's step values
    // from reaching the next.
    FlightValues = FlightStepValues{};
    RadioClearLogs();
  }
  // Runs the engine `seconds` of simulated time in sub-steps of 1/30 s.
  void Run(Aircraft* a, float seconds, bool jet = false) {
    // Rounding keeps the step count exact when the product is not a whole number in floating
    // point: 0.1 s gives 3 steps and 1.5 s gives 45.
    int n = static_cast<int>(std::lround(seconds * 30));
    for (int i = 0; i < n; i++) {
      if (jet) FlightJetEngineStep(a, 0, 1 / 30.0f);
      else FlightPistonEngineStep(a, 0, 1 / 30.0f);
    }
  }
};

TEST_F(Engines, PistonSpeedFollowsThrottleWithItsTimeConstant) {
  Aircraft* a = MakeAircraft(P51());
  a->throttle = 1;
  Run(a, 1.5f);
  // One time constant of 1.5 s covers 1 - 1/e, or 63%, of the way from rest to 3000 rpm, about
  // 1896 rpm. The tolerance of 0.01 is 30 rpm.
  EXPECT_NEAR(a->engines[0].rpm / 3000, 1 - std::exp(-1.0f), 0.01f);
  Run(a, 10);
  EXPECT_NEAR(a->engines[0].rpm, 3000, 5);
  a->throttle = 0;
  Run(a, 12);
  // Idle is 800 rpm, not zero. Twelve seconds are eight time constants, which leave about 0.7 of
  // the 2200 rpm drop, just inside the tolerance of 1.
  EXPECT_NEAR(a->engines[0].rpm, 800, 1);
}

TEST_F(Engines, BurnPerSimulatedSecondFollowsTheTimeScale) {
  for (float scale : {1.0f, 4.0f}) {
    Aircraft* a = MakeAircraft(P51());
    SimClock.timeScale = scale;
    a->throttle = 1;
    float before = a->fuelTanks[2];
    Run(a, 1);
    // The sub-steps are the same length at both scales, so only the time scale can raise the burn
    // from 0.0223 to 0.0892 gallons.
    EXPECT_NEAR(before - a->fuelTanks[2], 0.0223f * scale, 1e-4f) << scale;
    EXPECT_FLOAT_EQ(a->fuelTanks[0], 92);
  }
}

TEST_F(Engines, DryTankHandsOverToTheNextGroup) {
  Aircraft* a = MakeAircraft(P51());
  a->throttle = 1;
  a->fuelTanks[2] = 0;
  Run(a, 1);
  EXPECT_EQ(a->feedFlags[2], 0);
  EXPECT_EQ(a->feedFlags[0] + a->feedFlags[1], 2);
  // Tanks 0 and 1 feed together and split the burn evenly, so each loses about 0.011 gallons in
  // the second.
  EXPECT_NEAR(92 - a->fuelTanks[0], 0.0223f / 2, 1e-4f);
  EXPECT_FLOAT_EQ(a->fuelTanks[0], a->fuelTanks[1]);
  EXPECT_EQ(a->engines[0].running, 1u);
}

TEST_F(Engines, EmptyTanksStopTheEngineAndItWindsDown) {
  Aircraft* a = MakeAircraft(P51());
  a->throttle = 1;
  Run(a, 5);
  for (float& t : a->fuelTanks) t = 0;
  Run(a, 0.1f);
  EXPECT_EQ(a->engines[0].running, 0u);
  Run(a, 15);
  // A running engine would settle at its idle of 800 rpm, so a speed below 60 shows that the
  // stopped engine has no such floor.
  EXPECT_LT(a->engines[0].rpm, 60);
  EXPECT_EQ(a->engines[0].thrust, 0);
  for (float t : a->fuelTanks) EXPECT_GE(t, 0);
}

TEST_F(Engines, LowFuelCallIsQueuedOnceWhenCrossingFifteenGallons) {
  Aircraft* a = MakeAircraft(P51());
  a->throttle = 1;
  a->fuelTanks[0] = a->fuelTanks[1] = 0;
  // At 0.0223 gallons a second the level passes 15 after about 0.9 s. The other four seconds would
  // expose a call that repeats on every step below the mark.
  a->fuelTanks[2] = 15.02f;
  Run(a, 5);
  EXPECT_EQ(radiolog::Count("15 "), 1);
  // The player's aircraft burns nothing with unlimited fuel.
  PlayerAircraft = a;
  ConfigValues.unlimitedFuel = 1;
  float before = a->fuelTanks[2];
  Run(a, 1);
  EXPECT_EQ(a->fuelTanks[2], before);
}

TEST_F(Engines, JetThrustByTableAndEngineSpeed) {
  Aircraft* a = MakeAircraft(Me262(), 0);
  a->airspeed = 0;
  a->engines[0].rpm = 8740;
  a->throttle = 1;
  FlightJetEngineStep(a, 0, 1 / 30.0f);
  EXPECT_NEAR(a->engines[0].thrust, 1980, 0.5f);
  EXPECT_EQ(a->flightState->propwashSpeed, 0);
  EXPECT_EQ(a->engines[0].power, 0);
  a->engines[0].rpm = 4370;
  // The throttle matches the halved engine speed. With both at half, the expected thrust is an
  // eighth: 1980 / 8 = 247.5.
  a->throttle = 0.5f;
  FlightJetEngineStep(a, 0, 1 / 30.0f);
  EXPECT_NEAR(a->engines[0].thrust, 247.5f, 0.1f);
  // Between the rows and columns of the table.
  a->engines[0].rpm = 8740;
  a->throttle = 1;
  // 15000 ft and 250 mph, converted to metres and m/s, lie midway between table entries, so the
  // result is the plain mean of the four neighbours, 1142.5.
  a->position[1] = 15000 / 3.28f;
  a->airspeed = 250 / 2.236936f;
  FlightJetEngineStep(a, 0, 1 / 30.0f);
  EXPECT_NEAR(a->engines[0].thrust, (1330 + 1300 + 970 + 970) / 4.0f, 3);
  // The jet burns by its thrust.
  a->position[1] = 0, a->airspeed = 0;
  a->fuelTanks[3] = 100;
  float before = a->fuelTanks[3];
  FlightJetEngineStep(a, 0, 1.0f);
  EXPECT_NEAR(before - a->fuelTanks[3], a->engines[0].thrust * 8.328e-05f, 1e-3f);
}

TEST_F(Engines, PistonThrustFallsWithSpeedAndAltitude) {
  Aircraft* a = MakeAircraft(P51(), 0);
  a->throttle = 1;
  a->engines[0].rpm = 3000;
  a->airspeed = 0;
  FlightPistonEngineStep(a, 0, 1 / 30.0f);
  float rest = a->engines[0].thrust;
  // Power divided by a speed near zero grows without bound, so these speeds check that the thrust
  // is capped at its value at rest.
  for (float tiny : {1e-6f, 0.001f, 0.05f, 0.1f}) {  // never more than at rest
    a->airspeed = tiny;
    FlightPistonEngineStep(a, 0, 1 / 30.0f);
    EXPECT_LE(a->engines[0].thrust, rest) << tiny;
  }
  float previous = rest;
  for (float speed : {20.0f, 60.0f, 120.0f, 160.0f}) {
    a->airspeed = speed;
    FlightPistonEngineStep(a, 0, 1 / 30.0f);
    float thrust = a->engines[0].thrust;
    EXPECT_GT(thrust, 0) << speed;
    EXPECT_LT(thrust, previous) << speed;
    previous = thrust;
    EXPECT_GT(a->flightState->propwashSpeed, 0) << speed;
  }
  a->airspeed = 100;
  FlightPistonEngineStep(a, 0, 1 / 30.0f);
  float low = a->engines[0].power;
  a->position[1] = 9000;
  FlightPistonEngineStep(a, 0, 1 / 30.0f);
  EXPECT_LT(a->engines[0].power, low);
  // Propeller damage is held at 100 and takes the thrust away.
  a->engines[0].propDamage = 150;
  FlightPistonEngineStep(a, 0, 1 / 30.0f);
  EXPECT_EQ(a->engines[0].propDamage, 100);
  EXPECT_EQ(a->engines[0].thrust, 0);
}

TEST_F(Engines, BoostAddsPowerUntilItsTimeRunsOut) {
  Aircraft* a = MakeAircraft(P51(), 0);
  a->throttle = 1;
  a->engines[0].rpm = 3000;
  a->airspeed = 100;
  FlightPistonEngineStep(a, 0, 1 / 30.0f);
  float plain = a->engines[0].power;
  a->coefficients->boostSwitch = 1;
  FlightPistonEngineStep(a, 0, 1 / 30.0f);
  // Everything else is unchanged between the two steps, so the difference of 420 is the boost
  // alone.
  EXPECT_NEAR(a->engines[0].power - plain, 420, 0.01f);
  EXPECT_GT(a->coefficients->boostHeat, 0);
  EXPECT_LT(a->coefficients->boostTimeLeft, 26);
  // The time left is shorter than one step of 1/30 s, so the timer must stop at exactly zero and
  // not go negative.
  a->coefficients->boostTimeLeft = 0.0001f;
  FlightPistonEngineStep(a, 0, 1 / 30.0f);
  EXPECT_EQ(a->coefficients->boostSwitch, 0);
  EXPECT_EQ(a->coefficients->boostTimeLeft, 0);
  // Past a heat of 1 the engine wears.
  a->coefficients->boostSwitch = 1;
  a->coefficients->boostTimeLeft = 26;
  a->coefficients->boostHeat = 1.2f;
  FlightBoostStep(a, 0, 1.0f);
  // The heat is 0.2 over the limit for a step of one second, and the bound sits just under that
  // product.
  EXPECT_GT(a->engines[0].damage, 0.19f);
}

}  // namespace
