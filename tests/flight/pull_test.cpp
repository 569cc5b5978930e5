// Each fighter of the sample world pulled as a player pulls: from level flight at its combat
// speed, the stick brought fully back under the manual law (the load limit leaving only part of
// the elevator at speed) reaches 5 g within a second; at a dive speed the same pull stays under
// the airframe's limit load.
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
};
void PrintTo(const Fighter& f, std::ostream* out) { *out << f.name; }

const Fighter kFighters[] = {
    {"P51", 0x1000, 1, 1, 140},   {"P38", 0x1001, 2, 1, 140},   {"P47", 0x1002, 1, 3, 140},
    {"BF109", 0x1003, 1, 1, 140}, {"ME262", 0x1004, 2, 2, 190}, {"FW190", 0x1005, 1, 3, 140},
    {"SPITFIRE", 0x100C, 1, 1, 140},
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

INSTANTIATE_TEST_SUITE_P(Fighters, Pull, ::testing::ValuesIn(kFighters),
                         [](const ::testing::TestParamInfo<Fighter>& info) { return std::string(info.param.name); });

}  // namespace
