// Each fighter of the sample world flown as a pilot would: pulled from level flight at its
// combat speed, the stick brought fully back under the manual law (the load limit leaving only
// part of the elevator at speed) reaches 5 g within a second, and at a dive speed the same pull
// stays under the airframe's limit load; its top speeds low and high and its best climb lie in
// the range of a real aircraft of its type.
#include <cmath>
#include <cstdio>
#include <string>

#include "ai/controllers.h"
#include "flight/flightmodel.h"
#include "flight/pilot.h"
#include "views/input.h"
#include "flight_fixture.h"

namespace {

struct Fighter {
  const char* name;
  uint32_t code;
  int engines, kind;
  float combatSpeed;  // m/s true, at 1000 m
  float lowTop[2], highTop[2];  // km/h at full throttle, level at 500 m and at 6000 m
  float climbSpeed;             // m/s, about the best climb
  float climb[2];               // m/s at full throttle from 1000 m
};
void PrintTo(const Fighter& f, std::ostream* out) { *out << f.name; }

const Fighter kFighters[] = {
    {"P51", 0x1000, 1, 1, 140, {560, 640}, {620, 720}, 90, {11, 19}},
    {"P38", 0x1001, 2, 1, 140, {540, 620}, {600, 700}, 90, {12, 21}},
    {"P47", 0x1002, 1, 3, 140, {540, 620}, {600, 700}, 90, {10, 17}},
    {"BF109", 0x1003, 1, 1, 140, {510, 620}, {600, 720}, 80, {15, 24}},
    {"ME262", 0x1004, 2, 2, 190, {760, 900}, {760, 900}, 120, {12, 22}},
    {"FW190", 0x1005, 1, 3, 140, {540, 640}, {600, 720}, 90, {13, 20}},
    {"SPITFIRE", 0x100C, 1, 1, 140, {520, 620}, {600, 700}, 80, {13, 22}},
};

constexpr float kDiveSpeed = 230;  // m/s
constexpr float kLimitLoad = 8;    // g, a fighter's limit load

class Pull : public FlightTest, public ::testing::WithParamInterface<Fighter> {
 protected:
  void TearDown() override {
    PlayerAircraft = nullptr;
    *FlightInputVector() = FlightInput{0, 0, 256, 0, 0, 0};
    FlightTest::TearDown();
  }
  // The highest normal load in the seconds of a full pull from level flight at the speed.
  float PeakLoad(const AircraftType* type, float speed, float seconds, float* when) {
    Aircraft* a = MakeAircraft(type, 1000);
    auto* pilot = new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
    pilot->status = 3;  // alive and flying: the player's own stick, no bail-out override
    a->ai = pilot;
    a->flags |= kEntityLocalPlayer;
    PlayerAircraft = a;
    FlightInput* input = FlightInputVector();
    *input = FlightInput{0, 0, 0, 0, 0, 0};
    a->airspeed = speed;
    FlightTrim trim;
    FlightTrimLevel(a, &trim);  // at a dive speed the engine cannot hold it: the pull starts all the same
    a->flightStep = FlightStepAirborne;
    float peak = 0;
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 30)); i++) {
      *input = FlightInput{0, 256, trim.throttleWord, 0, 0, 0};
      a->Update(kFrame);
      if (a->loads[2] > peak) peak = a->loads[2], *when = (i + 1) * kFrame;
    }
    PlayerAircraft = nullptr;
    return peak;
  }
};

TEST_P(Pull, FullStickPullsFiveGAtCombatSpeedAndStaysUnderTheLimitLoad) {
  const Fighter& f = GetParam();
  AutoTrimFlag = 0;  // the manual law, as the player flies by default
  const AircraftType* type = MakeType(f.name, f.code, f.engines, f.kind);
  float when = 0, diveWhen = 0;
  float combat = PeakLoad(type, f.combatSpeed, 1.0f, &when);
  float dive = PeakLoad(type, kDiveSpeed, 1.5f, &diveWhen);
  std::printf("%-8s at %.0f m/s: %.2f g at %.2f s; at %.0f m/s: %.2f g at %.2f s\n", f.name, f.combatSpeed, combat,
              when, kDiveSpeed, dive, diveWhen);
  EXPECT_GE(combat, 5.0f) << "within 1 s of a full pull at " << f.combatSpeed << " m/s";
  EXPECT_LE(dive, kLimitLoad) << "a full pull at " << kDiveSpeed << " m/s";
}

// The top speed at an altitude: the fastest level trim, in steps of 2 m/s, that the engines
// hold (the trim solves the angle and the throttle through the flight model's own functions).
// The climb: at full throttle from 1000 m, the speed held with the stick, over the last 10 of
// 25 seconds.
TEST_P(Pull, TopSpeedAndClimbLieInTheRangeOfItsType) {
  const Fighter& f = GetParam();
  const AircraftType* type = MakeType(f.name, f.code, f.engines, f.kind);
  auto flyer = [&](float altitude, float speed) {
    Aircraft* a = MakeAircraft(type, altitude);
    auto* pilot = new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
    pilot->status = 3;
    a->ai = pilot;
    a->airspeed = speed;
    return a;
  };
  float top[2] = {};
  for (int k = 0; k < 2; k++)
    for (float v = 120; v < 300; v += 2) {
      FlightTrim trim;
      if (!FlightTrimLevel(flyer(k ? 6000.0f : 500.0f, v), &trim)) break;
      top[k] = v * 3.6f;
    }
  Aircraft* a = flyer(1000, f.climbSpeed);
  FlightTrim trim;
  ASSERT_TRUE(FlightTrimLevel(a, &trim));
  a->flightStep = FlightStepAirborne;
  auto* pilot = static_cast<AIPilot*>(a->ai);
  float mark = 0;
  for (int i = 0; i < 25 * 30; i++) {
    if (i == 15 * 30) mark = a->position[1];
    float error = a->airspeed - f.climbSpeed;
    pilot->pitch = std::fmax(-256.0f, std::fmin(256.0f, 15 * error + 45 * a->flightState->airspeedRate +
                                                             (error > 0 ? 25 : -25)));
    pilot->throttle = -256;
    a->Update(kFrame);
  }
  float climb = (a->position[1] - mark) / 10;
  std::printf("%-8s top %.0f km/h at 500 m, %.0f km/h at 6000 m; climb %.1f m/s at %.0f m/s\n", f.name, top[0], top[1],
              climb, f.climbSpeed);
  EXPECT_GE(top[0], f.lowTop[0]);
  EXPECT_LE(top[0], f.lowTop[1]);
  EXPECT_GE(top[1], f.highTop[0]);
  EXPECT_LE(top[1], f.highTop[1]);
  EXPECT_GE(climb, f.climb[0]);
  EXPECT_LE(climb, f.climb[1]);
}

INSTANTIATE_TEST_SUITE_P(Fighters, Pull, ::testing::ValuesIn(kFighters),
                         [](const ::testing::TestParamInfo<Fighter>& info) { return std::string(info.param.name); });

}  // namespace
