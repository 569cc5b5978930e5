// Whole frames of a flight for one aircraft: its update, the ground, mid-air and structure tests,
// then the frame's events dispatched to the damage routine. One is flown into the ground nose
// first; strikes that no airframe survives destroy, touches and belly landings that it survives
// do not; one is landed gently on a runway.
#include <cmath>
#include <cstdio>

#include "collide_fixture.h"
#include "flight/groundframe.h"
#include "flight/vehicles.h"
#include "missions/results.h"
#include "sky/vfx.h"
#include "views/input.h"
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
  // An aircraft on a straight path with its lowest airframe point 0.3 above the ground: speed
  // along the path and sink in m/s, pitch in degrees, its angle of attack the one that keeps the
  // path. Frames of 1/30 s, as the game runs them.
  Aircraft* OnPath(const char* type, float speed, float sink, float pitch) {
    SimClock.step = SimClock.scaledStep = 1 / 30.0f;
    Aircraft* a = Flyer(type, 0);
    float path = std::asin(sink / speed);
    Attitude(a, 0, pitch * kDeg, 0);
    Move(a, 0, -sink, speed * std::cos(path));
    a->flightState->alpha = pitch + path / kDeg;
    a->position[1] = 0;
    a->position[1] = 0.3f - Clearance(a);
    return a;
  }
  // The height of the lowest airframe point above the (flat) ground.
  float Clearance(Aircraft* a) {
    float B[kContactPoints][3], P[kContactPoints][3], O[kContactPoints][3], G[3] = {0, 0, 0};
    int F[kContactPoints] = {}, wheels = 0;
    CollisionContactPoints(a, G, B, P, O, F, 0, &wheels);
    TakeEvents();  // the propeller strike of a nose below the reference point
    float lowest = 0;
    for (int i = 0; i < 8; i++) lowest = std::fmin(lowest, O[i][1]);
    return a->position[1] + lowest;
  }
  static int PlaneKills(uint32_t subtype) { return KillTally.planes[KillTallyPlaneRow(subtype)]; }
  static constexpr float kDeg = 0.0174533f;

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

// A wheels-up touch that a real airframe survives bounces it off, damaged, and its pilot flies
// on; a belly landing slides on with the friction of grass to a stop. Neither destroys it or
// counts as a kill, and a propeller that strikes the ground stops the engine.
TEST_F(Scenario, TouchesAndSlidesThatAnAirframeSurvives) {
  struct Case {
    const char* name;
    float speed, sink, pitch;  // m/s, m/s, degrees
    bool slides;
  } cases[] = {
      {"wheels-up touch at 104 m/s sinking 5 m/s, level", 104, 5, 0, false},
      {"the same nose 2 degrees down", 104, 5, -2, false},
      {"the same nose 3 degrees up", 104, 5, 3, false},
      {"belly landing at 230 km/h", 63.9f, 1.5f, 3, true},
      {"belly landing at 230 km/h, level", 63.9f, 1.0f, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityDestroyAll();
    posted_.clear();
    KillTally = KillTallyRecord{};
    Aircraft* a = OnPath("P51", c.speed, c.sink, c.pitch);
    // Flown by a pilot at full throttle (a computer's aircraft for the kill tally).
    AircraftSetAI(a, 0);
    a->flags |= kEntityLocalPlayer;
    *FlightInputVector() = FlightInput{0, 0, -256, 0, 0, 0};
    int frames = 0;
    while (Clearance(a) > 0.01f && frames < 30) Frame(a), frames++;
    ASSERT_LT(frames, 30) << "it never touched";
    float touched = a->position[2];
    if (c.slides) {
      for (int i = 0; i < 30 * 40 && a->airspeed > 0.05f; i++) Frame(a);
      EXPECT_LT(a->airspeed, 0.05f);
      EXPECT_EQ(a->flightStep, FlightStepWreck);
      float slid = a->position[2] - touched;
      float friction = c.speed * c.speed / (2 * slid * 9.8f);  // its mean slowing, in g
      std::printf("%s: slid %.0f m, %.2f g\n", c.name, slid, friction);
      EXPECT_GT(slid, 150);
      EXPECT_GT(friction, 0.3f);
      EXPECT_LT(friction, 0.6f);
      EXPECT_GE(Count(10, 4), 1);  // the propeller struck the ground
      EXPECT_LT(a->engines[0].rpm, 60);
    } else {
      FlightInputVector()->pitch = 80;  // the pilot pulls away
      float clear = 0;
      for (int i = 0; i < 120; i++) Frame(a), clear = std::fmax(clear, Clearance(a));
      std::printf("%s: %.1f m clear of the ground, damage %.1f %%\n", c.name, clear, a->damagePercent);
      EXPECT_GT(clear, 3.0f);
      EXPECT_EQ(a->flightStep, FlightStepAirborne);
      if (c.pitch <= 0) EXPECT_GT(a->damagePercent, 0);
    }
    EXPECT_FALSE(a->IsDestroyed()) << a->damagePercent;
    EXPECT_EQ(PlaneKills(0x1000), 0);
    if (Count(10, 4)) {
      EXPECT_GE(a->engines[0].propDamage, 100);
      EXPECT_EQ(a->engines[0].running, 0u);
    }
    *FlightInputVector() = FlightInput{};
  }
}

// A strike that destroys the aircraft kills its engines for good; it counts as one kill of a
// computer's aircraft, however many strikes follow, and none of the player's.
TEST_F(Scenario, AStrikeThatDestroysKillsTheEnginesAndCountsOnce) {
  for (bool player : {false, true}) {
    SCOPED_TRACE(player ? "the player's" : "a computer's");
    EntityDestroyAll();
    posted_.clear();
    KillTally = KillTallyRecord{};
    Aircraft* a = OnPath("P51", 105, 27, -15);
    if (player) PlayerAircraft = a;
    a->throttle = 1;
    int frames = 0;
    while (!a->IsDestroyed() && frames < 30) Frame(a), frames++;
    ASSERT_TRUE(a->IsDestroyed());
    for (int i = 0; i < 90 && a->flightStep; i++) Frame(a);
    EXPECT_EQ(a->engines[0].running, 0u);
    EXPECT_EQ(a->engines[0].damage, 100);
    EXPECT_LT(a->engines[0].rpm, 1);
    EXPECT_GT(a->damagePercent, 150);  // the pilot's think ends his flight (the AI's tests)
    EXPECT_EQ(PlaneKills(0x1000), player ? 0 : 1);
    PlayerAircraft = nullptr;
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
