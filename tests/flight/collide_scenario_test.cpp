// Whole frames of a flight for one aircraft: its update, the ground, mid-air and structure tests,
// then the frame's events dispatched to the damage routine. One is flown into the ground nose
// first; one is landed gently on a runway.
#include <cmath>

#include "collide_fixture.h"
#include "sky/vfx.h"
#include "flight/groundframe.h"
#include "world/terrain.h"

namespace {

using collidetest::CollideTest;

class Scenario : public CollideTest {
 protected:
  // One frame; the frame's events are noted, then dispatched.
  void Frame(Aircraft* a) {
    Step(a);
    for (const auto& e : TakeEvents()) {
      posted_.push_back(e);
      if (e.type == kEventDamage) EventPostDamage(e.damage, kEventLocal);
      if (e.type == kEventImpact) EventPostImpact(e.impact);
    }
    Dispatch();
  }
  int Count(int location, int kind) const {
    int n = 0;
    for (const auto& e : posted_) n += e.type == kEventDamage && e.damage.location == location && e.damage.kind == kind;
    return n;
  }
  std::vector<Posted> posted_;
};

TEST_F(Scenario, NoseFirstIntoTheGroundEndsDestroyed) {
  Aircraft* a = Flyer("P51", 40);
  Attitude(a, 0, -0.7853982f, 0);  // 45 degrees nose down
  Move(a, 0, -85, 85);
  int frames = 0;
  while (a->damagePercent == 0 && frames < 60) Frame(a), frames++;
  EXPECT_LT(frames, 30);  // it struck the ground within a second
  EXPECT_TRUE(a->IsDestroyed()) << a->damagePercent;
  for (int i = 0; i < 60 && a->flightStep; i++) {
    Frame(a);
    EXPECT_GT(a->position[1], -1.0f);  // thrown off the ground, never buried in it
  }
  EXPECT_GE(Count(10, 4), 1);  // the propeller struck the ground
  EXPECT_GE(Count(5, 4), 1);   // the crash damage of the nose
  EXPECT_GE(VfxCountLive().explosions + VfxCountLive().bursts, 1);  // the crash's explosion
  EXPECT_NE(a->flightStep, FlightStepOnGround);
}

// Ground strikes that no airframe survives destroy the aircraft, armed or not; a slow belly
// landing does not. Each is flown from just above the ground into it and followed for 3 s.
TEST_F(Scenario, StrikesNoAirframeSurvivesDestroyIt) {
  struct Case {
    const char* name;
    const char* type;
    bool armed;
    float speed, dive;  // m/s along the path, degrees below the horizon
    float pitch;        // degrees, nose up
    bool destroyed;
  } cases[] = {
      {"unarmed 175 m/s dive", "P51", false, 175, 30, -30, true},
      {"armed 175 m/s dive", "P51", true, 175, 30, -30, true},
      {"105 m/s 15 degree dive", "P51", true, 105, 15, -15, true},
      {"unarmed 105 m/s 15 degree dive", "P51", false, 105, 15, -15, true},
      {"bomber's 105 m/s 15 degree dive", "B17", true, 105, 15, -15, true},
      {"wheels up at 520 km/h", "P51", true, 144.4f, 1.5f, -4, true},
      {"belly landing at 150 km/h", "P51", true, 41.7f, 2, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityDestroyAll();
    posted_.clear();
    Aircraft* a = Plane(c.type);
    FlightInitAircraft(a);
    if (c.armed) Arm(a, 0);
    a->flightStep = FlightStepAirborne;
    float d = c.dive * 0.0174533f;
    Attitude(a, 0, c.pitch * 0.0174533f, 0);
    a->position[1] = ShapeOf(a).radius + 0.5f;
    Move(a, 0, -c.speed * std::sin(d), c.speed * std::cos(d));
    for (int i = 0; i < 90 && a->flightStep; i++) Frame(a);
    std::printf("%s: damage %.1f %%\n", c.name, a->damagePercent);
    EXPECT_EQ(a->IsDestroyed(), c.destroyed) << a->damagePercent;
    EXPECT_EQ(a->damage.crew[9] >= 100, c.destroyed) << "the pilot";
  }
}

TEST_F(Scenario, GentleLandingRollsToAStopOnTheRunway) {
  AirbaseTable[0].centre[0] = AirbaseTable[0].centre[2] = 0;
  AirbaseTable[0].centre[1] = 0;
  Aircraft* a = Flyer("P51", 0);
  // Main tyres 2 below and the tail tyre set so that the rest angle is the three-point attitude.
  Tyres(a, {-1.5f, -2, 0.5f}, {1.5f, -2, 0.5f}, {0, -0.6f, -8});
  float rest = std::atan2(1.4f, 8.5f);
  Attitude(a, 1.5707964f, rest, 0);  // along the runway (x)
  a->position[1] = 2 * std::cos(rest) - 0.5f * std::sin(rest) + 0.3f;  // tyres 0.3 up
  Move(a, 35, -1, 0);
  for (AircraftEngine& e : a->engines) e.running = 0;
  a->throttle = 0;
  a->flightState->groundFlagA = 1;  // it took off from a runway: the rolling friction of one
  int frames = 0;
  while (a->flightStep == FlightStepAirborne && frames < 60) Frame(a), frames++;
  ASSERT_EQ(a->flightStep, FlightStepOnGround) << "after " << frames << " frames";
  EXPECT_LT(frames, 60);
  for (int i = 0; i < 30 * 8 && a->airspeed > 0.01f; i++) Frame(a);
  EXPECT_LT(a->airspeed, 0.01f);
  EXPECT_EQ(a->flightStep, FlightStepOnGround);
  EXPECT_TRUE(AirbaseRunwayContains(a->position));
  EXPECT_LT(a->damagePercent, 1.0f);
  for (const auto& e : posted_) EXPECT_NE(e.type, kEventDamage);
  // Stopped on its tyres, on the runway.
  float B[kContactPoints][3], P[kContactPoints][3], O[kContactPoints][3], normal[3], back[3], G[3];
  TerrainHeightAt(a->position, normal);
  CollisionGroundFrame(a, normal, back, G, 0.1f);
  int F[kContactPoints], wheels = 0;
  EXPECT_EQ(CollisionContactPoints(a, G, B, P, O, F, a->position[1], &wheels), 0);
  EXPECT_GE(wheels, 2);
  EXPECT_EQ(F[8], 2);
  EXPECT_EQ(F[9], 2);
}

}  // namespace
