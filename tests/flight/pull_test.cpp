// Each fighter of the sample world flown as a pilot would: pulled from level flight at its
// combat speed, the stick brought fully back under the manual law (the load limit leaving only
// part of the elevator at speed) reaches 5 g within a second, and at a dive speed the same pull
// stays under the airframe's limit load; its top speeds low and high and its best climb lie in
// the range of a real aircraft of its type. The P-51 also sustains the load of its real
// counterpart in a level turn and climbs as fast through 2000 m.
#include <cmath>
#include <cstdio>
#include <string>

#include "ai/controllers.h"
#include "flight/flightmodel.h"
#include "flight/pilot.h"
#include "views/input.h"
#include "flight_fixture.h"
#include "hold_pilot.h"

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

// The P-51 flown by the player's stick at full throttle, as a pilot measures it. In a level
// turn at 1000 m the stick holds the height and the bank the load, and the speed settles where
// the engine holds it: a load is sustained when the speed stands and the height holds. Wings
// level through 2000 m the stick holds the speed, and the climb is the rate of the energy height
// (height plus the height the speed would climb). A P-51D holds 3.5 to 4 g, about 20 s a circle,
// and climbs 16 to 17 m/s at 2000 m.
class P51Performance : public FlightTest {
 protected:
  using Mode = HoldPilot::Mode;
  void TearDown() override {
    PlayerAircraft = nullptr;
    *FlightInputVector() = FlightInput{0, 0, 256, 0, 0, 0};
    FlightTest::TearDown();
  }
  struct Held {
    float load = 0, speed = 0, turnRate = 0;  // means of the measured seconds: g, m/s, deg/s
    float speedChange = 0;                    // m/s over them
    float lowest = 1e9f, highest = -1e9f;     // m
    float energyRate = 0;                     // m/s
  };
  // From level trim at the speed, flies `seconds` and measures the last 8.
  Held Fly(Mode mode, float speed, float altitude, float load, float seconds) {
    Aircraft* a = MakeAircraft(P51(), altitude);
    auto* pilot = new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
    pilot->status = kPilotFlying;  // the player's own stick, no bail-out override
    a->ai = pilot;
    a->flags |= kEntityLocalPlayer;
    PlayerAircraft = a;
    *FlightInputVector() = FlightInput{0, 0, -256, 0, 0, 0};
    a->airspeed = speed;
    FlightTrim trim;
    FlightTrimLevel(a, &trim);
    a->flightStep = FlightStepAirborne;
    HoldPilot holder(mode, speed, altitude, kFrame, -256, load);
    const int frames = static_cast<int>(std::lround(seconds * 30)), from = frames - 240;
    Held h;
    float startSpeed = 0, startEnergy = 0, turned = 0;
    for (int i = 0; i < frames; i++) {
      if (i == from) startSpeed = a->airspeed, startEnergy = HoldPilot::EnergyHeight(a);
      *FlightInputVector() = holder.Step(a);
      float heading = a->attitude[0];
      a->Update(kFrame);
      if (i < from) continue;
      h.load += a->loads[2] / 240, h.speed += a->airspeed / 240;
      h.lowest = std::fmin(h.lowest, a->position[1]), h.highest = std::fmax(h.highest, a->position[1]);
      turned += std::remainder(a->attitude[0] - heading, 6.2831853f);
    }
    h.speedChange = a->airspeed - startSpeed;
    h.energyRate = (HoldPilot::EnergyHeight(a) - startEnergy) / 8;
    h.turnRate = std::fabs(turned) * 57.29578f / 8;
    PlayerAircraft = nullptr;
    return h;
  }
};

TEST_F(P51Performance, SustainsThreeAndAHalfGLevelAndClimbsFifteenAndAHalfMetresASecondThroughTwoKilometres) {
  AutoTrimFlag = 0;  // the manual law, as the player flies by default
  // Level turns entered at 110 m/s: 3.5 g is sustained, the speed settling within 24 s a circle
  // (the tightest sustained circle, at about 3.7 g, takes about 20 s); 4.3 g is not.
  struct Turn {
    float load;
    bool sustained;
  };
  for (const Turn& t : {Turn{3.5f, true}, Turn{4.3f, false}}) {
    Held h = Fly(Mode::LevelTurn, 110, 1000, t.load, 45);
    float circle = 360 / h.turnRate;
    bool held = h.load > t.load - 0.05f && h.speedChange > -0.5f && h.lowest > 970 && h.highest < 1030;
    std::printf("P51 level turn at %.1f g: %.2f g at %.1f m/s (%+.1f m/s in 8 s), %.0f..%.0f m, %.1f deg/s, %.1f s a circle\n",
                t.load, h.load, h.speed, h.speedChange, h.lowest, h.highest, h.turnRate, circle);
    EXPECT_EQ(held, t.sustained) << t.load << " g";
    if (t.sustained) EXPECT_LE(circle, 24.0f) << t.load << " g";
  }
  // The climb at full throttle through 2000 m, at the best of a few speeds.
  float best = 0, bestSpeed = 0;
  for (float speed : {80.0f, 85.0f, 90.0f, 95.0f, 100.0f}) {
    Held h = Fly(Mode::HoldSpeed, speed, 1900, 1, 12);
    EXPECT_LT(std::fabs(h.speed - speed), 2.0f) << "climbing at " << speed << " m/s";
    if (h.energyRate > best) best = h.energyRate, bestSpeed = speed;
  }
  std::printf("P51 climb through 2000 m: %.1f m/s at %.0f m/s\n", best, bestSpeed);
  EXPECT_GE(best, 15.5f) << "at " << bestSpeed << " m/s";
  EXPECT_LE(best, 19.0f) << "at " << bestSpeed << " m/s";
}

INSTANTIATE_TEST_SUITE_P(Fighters, Pull, ::testing::ValuesIn(kFighters),
                         [](const ::testing::TestParamInfo<Fighter>& info) { return std::string(info.param.name); });

}  // namespace
