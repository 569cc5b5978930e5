// Aircraft against each other: the setting and the cinema, each pair once, the propeller disc
// of single-engine aircraft, the amounts of the tested aircraft's wing and fuselage contacts and
// the other's locations.
#include <cmath>

#include "collide_fixture.h"

namespace {

using collidetest::CollideTest;

class MidAir : public CollideTest {
 protected:
  // A at the origin, still and level; B level beside it at (x, y, z), rising at `climb`.
  std::pair<Aircraft*, Aircraft*> Pair(const char* typeA, float x, float y, float z, float climb, float roll = 0) {
    Aircraft* a = Flyer(typeA, 100);
    Aircraft* b = Flyer("P51", 100 + y, x, z);
    Attitude(b, 0, 0, roll);
    Move(b, 0, climb, 0);
    return {a, b};
  }
};

TEST_F(MidAir, ClosingAt300TheWingAndFuselageAmounts) {
  // Closing at 300 m/s in a frame of 0.05 s: 150 of damage to share.
  struct Case {
    float x, y, z, roll;
    int locationA;
    float amountA, amountB;
  } cases[] = {
      // B on its side rises through A's wing next to the centre line (x just left of 0).
      {0.329f, 0, -0.3f, 1.5707964f, 1, 150 * 1.25f, -1},
      // B level rises with its wing's rear edge through A's fuselage behind the centre.
      {0, 0.3f, -0.5f, 0, 6, 150 * 1.75f, 150 * 0.85f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locationA);
    auto [a, b] = Pair("P51", c.x, c.y, c.z, 300, c.roll);
    TakeEvents();
    EXPECT_EQ(CollisionMidAirPair(a, b), 1);
    auto hits = Hits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].target, a->id);
    EXPECT_EQ(hits[0].attacker, b->id);
    EXPECT_EQ(hits[0].kind, 3);
    EXPECT_EQ(hits[0].location, c.locationA);
    EXPECT_NEAR(hits[0].amount, c.amountA, 0.1f);
    EXPECT_EQ(hits[1].target, b->id);
    EXPECT_EQ(hits[1].attacker, a->id);
    EXPECT_EQ(hits[1].kind, 3);
    EXPECT_EQ(hits[1].kick[0], 0);
    EXPECT_EQ(hits[1].kick[1], 0);
    EXPECT_EQ(hits[1].kick[2], 0);
    if (c.amountB > 0) EXPECT_NEAR(hits[1].amount, c.amountB, 0.01f);
    if (c.locationA == 6) {
      // Kicks of a fuselage contact at z: yaw from the vertical closing speed, no pitch.
      float z = b->position[2] - a->position[2] + ShapeOf(b).wingCentre[2] - ShapeOf(b).wingHalf[2];
      EXPECT_NEAR(hits[0].kick[1], 300 * 0.05f * (std::fabs(z) / WorldScale) * 3690 / a->coefficients->Ixx, 1e-4f);
      EXPECT_EQ(hits[0].kick[2], 0);
    }
    EntityDestroy(a, 1);
    EntityDestroy(b, 1);
  }
}

TEST_F(MidAir, PropellerDiscOnlyForSingleEngines) {
  // B's left wing tip passes just in front of A's nose, level and rising slowly.
  struct Case {
    const char* typeA;
    float bLeftWing;
    int locationA;  // 0: no contact
    int locationB;
  } cases[] = {
      {"P51", 0, 10, 2},     // the propeller strikes B's +x wing tip
      {"ME262", 0, 5, 2},    // no propeller: B's wing meets the nose of the fuselage
      {"P51", 96, 0, 0},     // B's left wing lost: its rectangle ends at the wing centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.typeA << " " << c.bLeftWing);
    auto [a, b] = Pair(c.typeA, -8, 0.5f, 5.5f, 10);
    b->damage.leftWing = c.bLeftWing;
    TakeEvents();
    EXPECT_EQ(CollisionMidAirPair(a, b), 1);
    auto hits = Hits();
    if (!c.locationA) {
      EXPECT_TRUE(hits.empty());
    } else {
      ASSERT_EQ(hits.size(), 2u);
      EXPECT_EQ(hits[0].location, c.locationA);
      float amt = 10 * 10 * 0.05f;
      EXPECT_NEAR(hits[0].amount, c.locationA == 10 ? amt : amt * 1.75f, 1e-4f);
      EXPECT_EQ(hits[1].location, c.locationB);
      EXPECT_NEAR(hits[1].amount, amt * 0.4f, 1e-4f);
    }
    EntityDestroy(a, 1);
    EntityDestroy(b, 1);
  }
}

TEST_F(MidAir, EachLocalPairOnceAndNoneWhenOffOrInACinema) {
  auto [a, b] = Pair("P51", 0, 0.3f, -0.5f, 300);
  ASSERT_LT(a->id, b->id);
  TakeEvents();
  struct Case {
    int setting, cinema;
    size_t hits;
  } cases[] = {{1, 0, 2}, {0, 0, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    ConfigValues.midAirCollision = static_cast<uint32_t>(c.setting);
    TriggerCinemaFlag = c.cinema;
    for (Aircraft* x : {a, b}) CollisionMidAir(x);  // the frame tests both
    auto hits = Hits();
    EXPECT_EQ(hits.size(), c.hits) << c.setting << c.cinema;
    if (!hits.empty()) EXPECT_EQ(hits[0].target, a->id);  // tested as A by the smaller id
  }
}

TEST_F(MidAir, RemoteAircraftAreTestedAndTakeTheirShareThroughThePeers) {
  Aircraft* a = Flyer("P51", 100);
  auto* theirs = EntityNew<Aircraft>();
  theirs->type = EntityTypeGet("P51");
  theirs->id = 0x01000001;
  theirs->flags = kEntityReplica;
  theirs->position[0] = 0, theirs->position[1] = 100.3f, theirs->position[2] = -0.5f;
  theirs->velocity[1] = 300;
  EntityAddRemote(theirs);
  TakeEvents();
  CollisionMidAir(a);
  auto hits = Hits();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].target, a->id);
  EXPECT_EQ(hits[1].target, theirs->id);
  EXPECT_EQ(hits[1].attacker, a->id);
}

TEST_F(MidAir, CoarseTestKeepsDistantPairsApart) {
  auto [a, b] = Pair("P51", 0, 40, 0, 0);
  EXPECT_EQ(CollisionMidAirPair(a, b), 0);
  // Closing fast enough to meet within the frame: stepped.
  Move(b, 0, -600, 0);
  EXPECT_EQ(CollisionMidAirPair(a, b), 1);
  // A corrupt velocity is not stepped.
  Move(b, 0, std::nanf(""), 0);
  EXPECT_EQ(CollisionMidAirPair(a, b), 0);
}

TEST_F(MidAir, PointsCarryFromOneBodyFrameToTheOther) {
  auto [a, b] = Pair("P51", 10, 5, 20, 0);
  Attitude(b, 1.5707964f, 0, 0);  // B heading along +x
  Move(a, 0, 0, 100);
  float p[3] = {0, 0, 2};  // 2 ahead of B's nose
  CollisionMidAirPoint(b, a, p, -0.1f);
  // World: B at (10, 105, 20), the point 2 further along x; A 10 back along z a tenth ago.
  EXPECT_NEAR(p[0], 12, 1e-4f);
  EXPECT_NEAR(p[1], 5, 1e-4f);
  EXPECT_NEAR(p[2], 30, 1e-4f);
}

}  // namespace
