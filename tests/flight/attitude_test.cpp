// The attitude quaternion and the cockpit shake channels.
#include <cmath>

#include "flight_fixture.h"

namespace {

using Attitude = FlightTest;

// The tests set an aircraft's angles, turn it with FlightRotate and read the angles back, or run a
// shake channel down by fixed time steps. Place must write the angles before FlightSetOrientation,
// which brings the orientation into line with them; otherwise a rotation would start from the old
// attitude. Angles are in radians.
void Place(Aircraft* a, float heading, float pitch, float roll) {
  a->attitude[0] = heading, a->attitude[1] = pitch, a->attitude[2] = roll;
  FlightSetOrientation(a);
}

TEST_F(Attitude, SingleIncrementsTurnAboutTheirAxes) {
  Aircraft* a = MakeAircraft(P51());
  struct Case {
    float roll, pitch, yaw;
    int axis;  // entity angle that changes: 0 heading, 1 pitch, 2 roll
  } cases[] = {{0.1f, 0, 0, 2}, {0, 0.1f, 0, 1}, {0, 0, 0.1f, 0}};
  for (const Case& c : cases) {
    Place(a, 0, 0, 0);
    FlightRotate(a, c.roll, c.pitch, c.yaw);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(a->attitude[k], k == c.axis ? 0.1f : 0.0f, 1e-6f) << c.axis << k;
  }
  Place(a, 0, 0, 0);
  FlightRotate(a, 0.1f, 0, 0);
  EXPECT_FLOAT_EQ(a->orientation->lastIncrement[0], 0.1f);
}

TEST_F(Attitude, PitchIncrementAtKnifeEdgeTurnsTheHeading) {
  Aircraft* a = MakeAircraft(P51());
  Place(a, 0, 0, 1.5707964f);
  // Rolled by a quarter turn, the aircraft's pitch axis stands upright, so pitching moves the nose
  // along the horizon.
  FlightRotate(a, 0, 0.05f, 0);
  EXPECT_NEAR(a->attitude[0], 0.05f, 1e-5f);
  EXPECT_NEAR(a->attitude[1], 0, 1e-5f);
}

TEST_F(Attitude, LargeIncrementsAndSteepPitchRunSubRotations) {
  Aircraft* a = MakeAircraft(P51());
  Place(a, 0, 0, 0);
  FlightRotate(a, 0.45f, 0, 0);  // sum 0.45: two sub-rotations of half each
  EXPECT_NEAR(a->orientation->lastIncrement[0], 0.225f, 1e-7f);
  EXPECT_NEAR(a->attitude[2], 0.45f, 1e-4f);
  Place(a, 0, 0, 0);
  FlightRotate(a, 0.39f, 0, 0);  // below 0.4: one with the whole increment
  EXPECT_NEAR(a->orientation->lastIncrement[0], 0.39f, 1e-7f);
  Place(a, 0.3f, 1.5f, 0.2f);
  FlightRotate(a, 0, 0, 0);  // near the vertical: ten passes of the identity
  EXPECT_NEAR(a->attitude[1], 1.5f, 1e-4f);
}

TEST_F(Attitude, SetOrientationRoundTripsThroughRotate) {
  Aircraft* a = MakeAircraft(P51());
  RandomSeed(11);
  auto uniform = [](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(RandomRuntime()) / 32767.0f; };
  for (int i = 0; i < 200; i++) {
    // Pitch stays short of the vertical, where heading and roll can't be told apart, and the other
    // two stay inside half a turn, so no angle wraps.
    float h = uniform(-3.1f, 3.1f), p = uniform(-1.45f, 1.45f), r = uniform(-3.1f, 3.1f);
    Place(a, h, p, r);
    FlightRotate(a, 0, 0, 0);
    EXPECT_NEAR(a->attitude[0], h, 2e-4f) << i;
    EXPECT_NEAR(a->attitude[1], p, 2e-4f) << i;
    EXPECT_NEAR(a->attitude[2], r, 2e-4f) << i;
  }
}

TEST_F(Attitude, ShakeChannelStartsOnceAndRunsOut) {
  Aircraft* a = MakeAircraft(P51());
  FlightStartShake(a, 0.25f, 0.01f, 4, 1);
  FlightStartShake(a, 5.0f, 0.5f, 9, 1);  // active: unchanged
  EXPECT_FLOAT_EQ(a->shake->timeLeft[1], 0.25f);
  EXPECT_FLOAT_EQ(a->shake->amplitude[1], 0.01f);
  // Two steps leave 0.25 - 0.2 = 0.05 on the clock, so the channel still runs. The third takes it
  // to -0.05, which ends it, and the remainder is not reset to 0.
  FlightUpdateShake(a, 0.1f);
  FlightUpdateShake(a, 0.1f);
  EXPECT_EQ(a->shake->active[1], 1);
  FlightUpdateShake(a, 0.1f);
  EXPECT_EQ(a->shake->active[1], 0);
  EXPECT_NEAR(a->shake->timeLeft[1], -0.05f, 1e-6f);
  EXPECT_EQ(a->shake->active[0] + a->shake->active[2], 0);
  // Without a shake record nothing happens.
  a->shake = nullptr;
  FlightStartShake(a, 1, 1, 1, 1);
  FlightUpdateShake(a, 1);
  FlightStartShake(nullptr, 1, 1, 1, 1);
}

}  // namespace
