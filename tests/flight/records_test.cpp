// The flight records of a new aircraft, its fuel tanks and drop tanks.
#include <cmath>

#include "flight/model/fuel.h"
#include "flight_fixture.h"

namespace {

using Records = FlightTest;

// The aircraft comes from MakeAircraft alone, so the figures checked here are the starting values
// other tests build on. The four records are asserted first because the later lines dereference
// them.
TEST_F(Records, NewAircraftStartsWithFreshRecords) {
  AircraftType* type = P51();
  Aircraft* a = MakeAircraft(type);
  ASSERT_NE(a->flightState, nullptr);
  ASSERT_NE(a->coefficients, nullptr);
  ASSERT_NE(a->orientation, nullptr);
  ASSERT_NE(a->shake, nullptr);
  // Alpha is kept in degrees: 0.025 radians times 57.29578 is about 1.43.
  EXPECT_FLOAT_EQ(a->flightState->alpha, 57.29578f * 0.025f);
  EXPECT_EQ(a->flightState->p, 0);
  EXPECT_EQ(a->gearCommand, 0);
  EXPECT_EQ(a->gearPosition[2], 100.0f);
  EXPECT_EQ(a->bayPosition, 100.0f);
  EXPECT_EQ(a->canopyCommand, 1);
  EXPECT_EQ(a->pilotPresent, 1);
  EXPECT_FLOAT_EQ(a->throttle, 0.9f);
  EXPECT_EQ(a->engineCount, 1);
  EXPECT_EQ(a->engines[0].running, 1u);
  EXPECT_EQ(a->engines[0].status, 75.0f);
  for (int i = 0; i < 3; i++) EXPECT_EQ(a->shake->active[i], 0);

  const FlightCoefficients* c = a->coefficients;
  EXPECT_EQ(c->S, type->fm.S);
  EXPECT_EQ(c->mass, type->fm.weight);
  EXPECT_EQ(c->CX, type->fm.CX);  // shared with the type, not copied
  // Damping rows are pointers, so these two checks compare addresses: row 6 is the type's own CMq,
  // while row 7 points into the global FlightDampingRows.
  EXPECT_EQ(c->damping[6], type->fm.CMq);
  EXPECT_EQ(c->damping[7], FlightDampingRows[7]);
  EXPECT_FLOAT_EQ(c->damping[7][11], -0.8f);
  EXPECT_FLOAT_EQ(c->boostTimeLeft, 26.0f);
  // Row 0 holds the breakpoints and row 1 the values, so column 6 pairs Mach 1.0 with 0.2.
  EXPECT_FLOAT_EQ(c->mach[0][6], 1.0f);
  EXPECT_FLOAT_EQ(c->mach[1][6], 0.2f);
}

// Each field is first set to something a fresh aircraft does not have, so a check passes only if
// the second init really writes that field.
TEST_F(Records, SecondInitRestoresTanksDamageAndEngines) {
  Aircraft* a = MakeAircraft(P51());
  a->fuelTanks[2] = 3;
  a->damage.leftWing = 50;
  a->damagePercent = 40;
  a->engines[0].running = 0;
  a->engines[0].damage = 80;
  a->flightState->q = 2;
  FlightInitAircraft(a);
  EXPECT_FLOAT_EQ(a->fuelTanks[2], 65);
  EXPECT_EQ(a->damage.leftWing, 0);
  EXPECT_EQ(a->damagePercent, 0);
  EXPECT_EQ(a->engines[0].running, 1u);
  EXPECT_EQ(a->engines[0].damage, 0);
  EXPECT_EQ(a->flightState->q, 0);
}

// A refused model leaves coefficients and flightStep null but still gives the aircraft a
// flightState, so code must test the first two before flying it.
TEST_F(Records, TypeWithoutUsableFlightModelIsRefused) {
  struct Case {
    const char* what;
    std::string file;
    const char* said;  // what the reader says of the file, or null
  } cases[] = {
      {"no file at all", "// empty\n", nullptr},
      {"a value that is not a number", datakit::FlightModelText("P51") + ".Ixx nan\n", ".Ixx value 1 \"nan\""},
      {"an infinite mass", datakit::FlightModelText("P51") + ".weight inf\n", ".weight value 1 \"inf\""},
      {"a coefficient past the float range", datakit::FlightModelText("P51") + ".CX 1 1e39\n", ".CX value 2 \"1e39\""},
      {"fade speeds that do not rise", datakit::FlightModelText("P51") + ".ELV 200 200\n", nullptr},
  };
  for (const Case& k : cases) {
    // The capture spans only MakeType, so the expected message has to appear while the type is
    // made, not when the aircraft is initialised.
    testing::internal::CaptureStderr();
    AircraftType* type = MakeType("P51", 0x1000, 1, 1, k.file);
    const std::string said = testing::internal::GetCapturedStderr();
    // A null text skips the message check; such a case is judged by the refusal alone.
    if (k.said) EXPECT_NE(said.find(k.said), std::string::npos) << k.what << ": " << said;
    Aircraft* a = MakeAircraft(type);
    // The value 1 is a non-null marker that must never be called. It shows that init clears an
    // earlier step function instead of leaving it in place.
    a->flightStep = reinterpret_cast<FlightStepFn>(1);
    FlightInitAircraft(a);
    EXPECT_EQ(a->coefficients, nullptr) << k.what;
    EXPECT_EQ(a->flightStep, nullptr) << k.what;
    EXPECT_NE(a->flightState, nullptr) << k.what;
  }
}

TEST_F(Records, EngineCountIsHeldToFourBlocks) {
  // The type asks for nine engines, and the aircraft's count must stop at four.
  AircraftType* type = MakeType("B17", 0x100A, 9, 3);
  Aircraft* a = MakeAircraft(type);
  EXPECT_EQ(a->engineCount, 4);
}

TEST_F(Records, FuelLoadScalesTanksAndSetsFeeds) {
  // Full P-51 tanks hold 92, 92 and 65 gallons, so a load of 0.5 gives 46, 46 and 32.5.
  Aircraft* a = MakeAircraft(P51(), 1000, 0.5f);
  EXPECT_FLOAT_EQ(a->fuelTanks[0], 46);
  EXPECT_FLOAT_EQ(a->fuelTanks[1], 46);
  EXPECT_FLOAT_EQ(a->fuelTanks[2], 32.5f);
  // Feed flags are 0 or 1, so a sum checks several at once. Only tank 2 feeds at the start.
  EXPECT_EQ(a->feedFlags[0] + a->feedFlags[1] + a->feedFlags[3], 0);
  EXPECT_EQ(a->feedFlags[2], 1);
  // A kind without its own row gets the single tank of 149 gallons.
  Aircraft* c47 = MakeAircraft(MakeType("C47", 0x100E, 2, 3));
  EXPECT_FLOAT_EQ(c47->fuelTanks[0], 149);
  EXPECT_EQ(c47->feedFlags[0], 1);
  // B-17 and B-24 share their tanks.
  Aircraft* b17 = MakeAircraft(MakeType("B17", 0x100A, 4, 3));
  EXPECT_FLOAT_EQ(b17->fuelTanks[4], 637);
  // Two tanks, 0 and 5, feed together from the start.
  EXPECT_EQ(b17->feedFlags[0] + b17->feedFlags[5], 2);
}

TEST_F(Records, DropTanksFeedFirstAndEmptyWhenReleased) {
  Aircraft* p51 = MakeAircraft(P51());
  // Slot 73 fills tank 3 and slot 74 fills tank 4. The unmatched third call must leave the 75
  // gallons already in tank 4 alone.
  FlightLoadDropTank(p51, 73, 0x500B);
  FlightLoadDropTank(p51, 74, 0x500B);
  FlightLoadDropTank(p51, 74, 0x5009);  // no row for that type on that slot
  EXPECT_FLOAT_EQ(p51->fuelTanks[3], 75);
  EXPECT_FLOAT_EQ(p51->fuelTanks[4], 75);
  EXPECT_EQ(p51->feedFlags[3] + p51->feedFlags[4], 2);
  // Loading drop tanks takes the feed away from tank 2, so internal fuel is kept for later.
  EXPECT_EQ(p51->feedFlags[2], 0);
  FlightDropTankReleased(p51, 73);
  EXPECT_EQ(p51->fuelTanks[3], 0);
  EXPECT_EQ(p51->feedFlags[3], 0);
  // Releasing one tank clears its own fuel and flag only; the other goes on feeding.
  EXPECT_EQ(p51->feedFlags[4], 1);
  FlightDropTankReleased(p51, 99);  // no tank on that slot
  EXPECT_FLOAT_EQ(p51->fuelTanks[4], 75);

  Aircraft* spit = MakeAircraft(MakeType("SPITFIRE", 0x100C, 1, 1));
  FlightLoadDropTank(spit, 83, 0x500C);
  EXPECT_FLOAT_EQ(spit->fuelTanks[3], 60);
  EXPECT_EQ(spit->feedFlags[3], 1);
  EXPECT_FLOAT_EQ(spit->fuelTanks[2], 34.3f);
  FlightDropTankReleased(spit, 83);
  EXPECT_EQ(spit->fuelTanks[3], 0);
}

TEST_F(Records, SelectTanksTakesFirstGroupWithFuel) {
  Aircraft* ju88 = MakeAircraft(MakeType("JU88", 0x1009, 2, 1));
  // Flags are cleared beforehand, so those found set afterwards come from the call itself.
  for (int& f : ju88->feedFlags) f = 0;
  ju88->fuelTanks[0] = ju88->fuelTanks[3] = 0;
  // The result is 1 when a group with fuel was found. With tanks 0 and 3 dry, the choice falls on
  // 1 and 2 together.
  EXPECT_EQ(FlightSelectTanks(ju88), 1);
  EXPECT_EQ(ju88->feedFlags[1] + ju88->feedFlags[2], 2);
  EXPECT_EQ(ju88->feedFlags[0] + ju88->feedFlags[3], 0);
  for (float& t : ju88->fuelTanks) t = 0;
  for (int& f : ju88->feedFlags) f = 0;
  // With every tank dry the result is 0 and no feed is switched on.
  EXPECT_EQ(FlightSelectTanks(ju88), 0);
  for (int f : ju88->feedFlags) EXPECT_EQ(f, 0);

  // A P-51 whose fuselage tank ran dry goes on to both wing tanks.
  Aircraft* p51 = MakeAircraft(P51());
  p51->fuelTanks[2] = 0;
  EXPECT_EQ(FlightSelectTanks(p51), 1);
  EXPECT_EQ(p51->feedFlags[0] + p51->feedFlags[1], 2);
}

}  // namespace
