// Flights of the data kit's P-51 from a level trim that the flight model itself solves: the
// trimmed cruise, the engine-out and idle glides at best-glide speed, full throttle and the
// stall, each against the bounds a pilot would accept.
#include <cmath>
#include <string>

#include "ai/controllers.h"
#include "flight/model/coefficients.h"
#include "flight/model/controls.h"
#include "views/input.h"
#include "views/view.h"
#include "world/callnotes.h"
#include "flight_fixture.h"

namespace {

enum Engine { kStopped, kIdle, kFull, kTrimmed };
enum Stick { kCentred, kHoldSpeed, kPullSlowly };
enum Seen { kNotSeen, kMainView, kPopupView };

struct FlightCase {
  const char* name;
  float altitude, seconds;
  Engine engine;
  Stick stick;
  float heldSpeed;  // m/s, for kHoldSpeed
  bool player;      // flown as the player's aircraft (manual law) rather than by an AI pilot
  Seen seen;
  // Bounds; a range with low > high is not checked.
  float altitudeLow, altitudeHigh;  // m from the start, over the whole flight
  float glideLow, glideHigh;        // distance over height lost, last 40 s
  float sinkLow, sinkHigh;          // m/s, last 40 s
  float speedLow, speedHigh;        // m/s at the end
  float stallLow, stallHigh;        // m/s when the angle of attack first passes 15 degrees
  bool stallShown;
};

void PrintTo(const FlightCase& c, std::ostream* out) { *out << c.name; }

constexpr float kNo = 1, kOff = 0;  // an unchecked range: low 1 > high 0

const FlightCase kFlights[] = {
    // Level at its trim for two minutes.
    {"TrimmedCruiseHoldsItsAltitude", 3000, 120, kTrimmed, kCentred, 0, false, kNotSeen, -50, 50, kNo, kOff, -1, 1, 110, 150, kNo, kOff, false},
    {"TrimmedCruiseAsThePlayer", 1000, 120, kTrimmed, kCentred, 0, true, kNotSeen, -50, 50, kNo, kOff, -1, 1, 100, 140, kNo, kOff, false},
    // A fighter's glide, 8 to 14 to 1, whether the engine stopped or idles.
    {"EngineOutGlide", 3000, 60, kStopped, kHoldSpeed, 62, false, kNotSeen, -800, 5, 8, 14, 4, 11, 55, 80, kNo, kOff, false},
    {"IdleGlide", 3000, 60, kIdle, kHoldSpeed, 62, false, kNotSeen, -800, 5, 8, 14, 4, 11, 55, 80, kNo, kOff, false},
    // Full throttle from the cruise trim climbs and gathers speed without running away.
    {"FullThrottle", 1000, 60, kFull, kCentred, 0, false, kNotSeen, -20, 1500, kNo, kOff, -30, -1, 110, 190, kNo, kOff, false},
    // Power off and the stick coming back: the speed bleeds to the stall, which the player sees
    // on the status line when the aircraft is in the main or the pop-up view, and not otherwise.
    {"StallInThePopupView", 2000, 30, kIdle, kPullSlowly, 0, true, kPopupView, -600, 400, kNo, kOff, kNo, kOff, 20, 90, 30, 60, true},
    {"StallInTheMainView", 2000, 30, kIdle, kPullSlowly, 0, true, kMainView, -600, 400, kNo, kOff, kNo, kOff, 20, 90, 30, 60, true},
    {"StallUnseen", 2000, 30, kIdle, kPullSlowly, 0, true, kNotSeen, -600, 400, kNo, kOff, kNo, kOff, 20, 90, 30, 60, false},
};

class Flights : public FlightTest, public ::testing::WithParamInterface<FlightCase> {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    FlightValues = FlightStepValues{};
    FlightBailoutReset();
    CallNotes().clear();
  }
  void TearDown() override {
    ViewedEntity = PopupViewedEntity = nullptr;
    *FlightInputVector() = FlightInput{0, 0, 256, 0, 0, 0};
    FlightTest::TearDown();
  }
};

TEST_P(Flights, StayWithinThePilotsBounds) {
  const FlightCase& c = GetParam();
  Aircraft* a = MakeAircraft(P51(), c.altitude);
  auto* pilot = new (PoolAlloc(PoolSimNoFree, sizeof(AIPilot), 1)) AIPilot;
  pilot->status = 3;  // alive and flying
  a->ai = pilot;
  FlightInput* input = FlightInputVector();
  *input = FlightInput{0, 0, 0, 0, 0, 0};
  if (c.player) {
    a->flags |= kEntityLocalPlayer;
    PlayerAircraft = a;
  }
  Aircraft* other = MakeAircraft(P51(), c.altitude);
  ViewedEntity = c.seen == kMainView ? a : other;
  PopupViewedEntity = c.seen == kPopupView ? a : nullptr;

  a->airspeed = c.stick == kHoldSpeed ? c.heldSpeed : 110;
  FlightTrim trim;
  bool trimmed = c.stick == kHoldSpeed ? FlightTrimLevel(a, &trim) : FlightTrimLevelSpeed(a, 60, 160, &trim);
  ASSERT_TRUE(trimmed);
  EXPECT_NEAR(trim.pitchMoment, 0, c.stick == kHoldSpeed ? 1.0f : 1e-3f);
  a->flightStep = FlightStepAirborne;
  int word = c.engine == kFull ? -256 : c.engine == kTrimmed ? trim.throttleWord : 256;
  if (c.engine == kStopped) {
    a->engines[0].running = 0;
    for (float& t : a->fuelTanks) t = 0;
  }

  float start[3] = {a->position[0], a->position[1], a->position[2]};
  bool stall = false;  // the status line said "STALL" in some frame
  float low = 0, high = 0, mark[3] = {}, markTime = c.seconds - 40, stallSpeed = -1;
  int frames = static_cast<int>(std::lround(c.seconds * 30));
  for (int i = 0; i < frames; i++) {
    if (i == static_cast<int>(std::lround(markTime * 30)))
      for (int k = 0; k < 3; k++) mark[k] = a->position[k];
    int pitch = 0;
    if (c.stick == kHoldSpeed) {
      // The pilot holds the speed with the stick: back when fast, forward when slow.
      float error = a->airspeed - c.heldSpeed;
      pitch = static_cast<int>(std::fmax(-256.0f, std::fmin(256.0f, 15 * error + 45 * a->flightState->airspeedRate +
                                                                         (error > 0 ? 25 : -25))));
    } else if (c.stick == kPullSlowly) {
      pitch = std::min(256, 25 + i / 3);  // from the dead zone to full back in about 26 s
    }
    if (c.player) input->pitch = pitch, input->throttle = word;
    else pilot->pitch = static_cast<float>(pitch), pilot->throttle = static_cast<float>(word);
    a->Update(kFrame);
    stall |= hudtest::Status() == "STALL 1.0";
    if (stallSpeed < 0 && a->flightState->alpha > 15) stallSpeed = a->airspeed;
    float climbed = a->position[1] - start[1];
    low = std::fmin(low, climbed), high = std::fmax(high, climbed);
  }
  ASSERT_TRUE(std::isfinite(a->position[1]) && std::isfinite(a->airspeed));
  if (c.altitudeLow <= c.altitudeHigh) {
    EXPECT_GE(low, c.altitudeLow);
    EXPECT_LE(high, c.altitudeHigh);
  }
  float lost = mark[1] - a->position[1];
  float distance = std::hypot(a->position[0] - mark[0], a->position[2] - mark[2]);
  if (c.glideLow <= c.glideHigh) {
    ASSERT_GT(lost, 0);
    EXPECT_GE(distance / lost, c.glideLow);
    EXPECT_LE(distance / lost, c.glideHigh);
  }
  if (c.sinkLow <= c.sinkHigh) {
    EXPECT_GE(lost / 40, c.sinkLow);
    EXPECT_LE(lost / 40, c.sinkHigh);
  }
  if (c.speedLow <= c.speedHigh) {
    EXPECT_GE(a->airspeed, c.speedLow);
    EXPECT_LE(a->airspeed, c.speedHigh);
  }
  if (c.stallLow <= c.stallHigh) {
    EXPECT_GE(stallSpeed, c.stallLow);
    EXPECT_LE(stallSpeed, c.stallHigh);
  }
  EXPECT_LT(std::fabs(a->attitude[2]), 0.1f) << "the wings stay level";
  if (c.engine == kStopped) EXPECT_LT(a->engines[0].rpm, 1.0f) << "a stopped engine winds down to rest";
  EXPECT_EQ(stall, c.stallShown);
  std::printf("%s: altitude %.0f .. %.0f, last 40 s %.0f m over %.0f m lost (%.1f to 1, %.1f m/s), %.1f m/s, stall at %.1f m/s\n",
              c.name, low, high, distance, lost, lost > 0 ? distance / lost : 0.0f, lost / 40, a->airspeed, stallSpeed);
}

INSTANTIATE_TEST_SUITE_P(Table, Flights, ::testing::ValuesIn(kFlights),
                         [](const ::testing::TestParamInfo<FlightCase>& info) { return std::string(info.param.name); });

}  // namespace
