/*
 * Drives the simulation clock from a counter that the tests set by hand, so elapsed times are
 * exact. The tests add to FakeNow, call TimerTick and read the results from the global SimClock.
 * That record and the counter outlive a test, so the fixture sets both up anew each time.
 */
#include <gtest/gtest.h>

#include "app/clock.h"

namespace {

int64_t FakeNow = 0;
int64_t FakeCounter() { return FakeNow; }
constexpr int64_t kFrequency = 1000000;  // microseconds

class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    SimClock = SimClockRecord{};
    FakeNow = 5000000;
    TimerSetCounter(FakeCounter, kFrequency);
    TimerInit();
  }
  void TearDown() override { TimerSetCounter(nullptr, 0); }
  // Advances the counter by ms milliseconds and ticks.
  uint32_t Tick(double ms) {
    // At kFrequency one millisecond is 1000 counts, so 1234.5 ms adds 1234500.
    FakeNow += static_cast<int64_t>(ms * 1000);
    return TimerTick();
  }
};

}  // namespace

TEST_F(Clock, StepIsMeasuredClampedAndScaled) {
  struct Case {
    double ms;
    float scale;
    float step, scaled;
  } cases[] = {
      {1, 1, 0.005f, 0.005f}, {500, 1, 0.2f, 0.2f},   {50, 1, 0.05f, 0.05f},
      {50, 2, 0.05f, 0.1f},   {50, 0, 0.05f, 0.0f},   {0, 1, 0.005f, 0.005f},
  };
  // The step is limited to 0.005 to 0.2 s before the scale is applied: 50 ms at scale 2 gives 0.05
  // and 0.1. lastDelta keeps the raw count, 500000 for the 500 ms case.
  for (const auto& c : cases) {
    SimClock.timeScale = c.scale;
    Tick(c.ms);
    EXPECT_FLOAT_EQ(SimClock.step, c.step) << c.ms;
    EXPECT_FLOAT_EQ(SimClock.scaledStep, c.scaled) << c.ms;
    EXPECT_EQ(SimClock.lastDelta, static_cast<int64_t>(c.ms * 1000));
  }
}

TEST_F(Clock, PauseStopsTheMissionDayAtOnceAndSimulationTimeOneTickLater) {
  Tick(100);
  Tick(100);
  float simTime = SimClock.simTime, daySeconds = SimClock.daySeconds;
  EXPECT_FLOAT_EQ(simTime, 0.1f);  // the first tick adds the step of the frame before it (0)
  EXPECT_FLOAT_EQ(daySeconds, 0.2f);
  SimClock.timeScale = 0;
  Tick(100);
  EXPECT_FLOAT_EQ(SimClock.scaledStep, 0);
  EXPECT_FLOAT_EQ(SimClock.daySeconds, daySeconds);
  EXPECT_FLOAT_EQ(SimClock.simTime, simTime + 0.1f);  // last frame's step still counts
  Tick(100);
  Tick(100);
  EXPECT_FLOAT_EQ(SimClock.simTime, simTime + 0.1f);
}

TEST_F(Clock, ResetKeepsThePreviousScaledStepForTheFirstTick) {
  Tick(80);
  Tick(80);
  FakeNow += 3000000;  // a long load, not counted after the reset
  // Without the restart the 3 s load would count as elapsed time and push the next step to the 0.2
  // limit instead of 0.02.
  TimerReset();
  EXPECT_FLOAT_EQ(SimClock.simTime, 0);
  Tick(20);
  EXPECT_FLOAT_EQ(SimClock.simTime, 0.08f);
  EXPECT_FLOAT_EQ(SimClock.step, 0.02f);
}

TEST_F(Clock, MissionDayCarriesOncePerTick) {
  SimClock.dayHours = 23;
  SimClock.dayMinutes = 59;
  SimClock.daySeconds = 59.9f;
  SimClock.days = 3;
  // 59.9 + 0.2 passes 60 and leaves 0.1; the carry then runs through minute 59 and hour 23 into
  // the day count.
  Tick(200);
  EXPECT_EQ(SimClock.days, 4u);
  EXPECT_EQ(SimClock.dayHours, 0u);
  EXPECT_EQ(SimClock.dayMinutes, 0u);
  EXPECT_NEAR(SimClock.daySeconds, 0.1f, 1e-4);

  SimClock.dayMinutes = 10;
  SimClock.daySeconds = 59.95f;
  Tick(100);
  EXPECT_EQ(SimClock.dayMinutes, 11u);
  EXPECT_EQ(SimClock.dayHours, 0u);
}

TEST_F(Clock, MillisecondsCountFromTheStartWithoutOverflow) {
  EXPECT_EQ(Tick(1234.5), 1234u);
  EXPECT_EQ(SimClock.milliseconds, 1234u);
  EXPECT_EQ(TimerGetMilliseconds(), 1234);
  FakeNow += 500;  // half a millisecond, no tick
  // 1234.5 + 0.5 ms makes 1235: this call reads the counter itself, not the value stored by the
  // last tick.
  EXPECT_EQ(TimerGetMilliseconds(), 1235);

  // A nanosecond counter far from zero: counts * 1000 would not fit 64 bits.
  TimerSetCounter(FakeCounter, 1000000000);
  FakeNow = int64_t{1} << 62;
  TimerInit();
  FakeNow += int64_t{7} * 24 * 3600 * 1000000000 + 250000000;  // a week and 250 ms
  EXPECT_EQ(TimerGetMilliseconds(), int64_t{7} * 24 * 3600 * 1000 + 250);
  EXPECT_EQ(TimerTick(), static_cast<uint32_t>(int64_t{7} * 24 * 3600 * 1000 + 250));
}

TEST(ClockDefaultCounter, AdvancesWithRealTime) {
  TimerSetCounter(nullptr, 0);
  TimerInit();
  EXPECT_EQ(SimClock.frequency, 1000000000);
  int64_t before = TimerGetMilliseconds();
  // Only order is checked, as two readings may fall in the same millisecond.
  EXPECT_GE(before, 0);
  EXPECT_GE(TimerGetMilliseconds(), before);
}
