// Aircraft against the structures of their tile: which are tested, the wing, nose and tail hits
// with their kicks, the propeller strike and the aircraft that stops inside a structure.
#include <cmath>

#include "collide_fixture.h"

namespace {

using collidetest::CollideTest;

class Structures : public CollideTest {
 protected:
  // A box of half width w, height h and half depth d standing on the ground at (x, z).
  Structure* Box(float x, float z, float w, float h, float d, int tileX = 1, int tileZ = 1) {
    auto* s = static_cast<Structure*>(Make("LGGERMANBARRACKS", 1, x, z));
    s->extents[0] = w, s->extents[1] = h, s->extents[2] = d;
    s->scale = 1;
    s->tileX = static_cast<uint8_t>(tileX), s->tileZ = static_cast<uint8_t>(tileZ);
    return s;
  }
};

TEST_F(Structures, WingTipDepthChoosesOuterOrInnerWing) {
  // A level P-51 flying at 50 m/s; a box narrower than the fuselage-to-tip distance stands under
  // one wing tip, deep enough (its half depth) to give the penetration asked for.
  struct Case {
    float side, depth;  // depth as a fraction of the radius
    int location;
    float factor;
  } cases[] = {{1, 0.3f, 4, 0.95f}, {1, 0.7f, 3, 0.55f}, {1, 1.5f, 4, 0.25f},
               {-1, 0.3f, 2, 0.95f}, {-1, 0.7f, 1, 0.55f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " " << c.depth);
    Aircraft* a = Flyer("P51", 5);
    Move(a, 0, 0, 50);
    const AircraftCollisionShape& s = ShapeOf(a);
    float rho = s.radius, tipX = s.wingCentre[0] + c.side * s.wingHalf[0], chord = s.wingHalf[2];
    // Both tip points lie chord from the box's centre line: P = R - chord^2.
    Structure* box = Box(tipX, s.wingCentre[2], 1, 10, c.depth * rho + chord * chord);
    TakeEvents();
    CollisionStructures(a);
    auto hits = Hits();
    ASSERT_EQ(hits.size(), 2u);  // the front and the rear tip point
    float A = SimClock.scaledStep * 50 * 20;
    float P = std::fmin(c.depth, 1.0f) * rho * c.side;
    for (const DamageEvent& d : hits) {
      EXPECT_EQ(d.location, c.location);
      EXPECT_EQ(d.kind, 6);
      EXPECT_EQ(d.attacker, box->id);
      EXPECT_EQ(d.target, a->id);
      EXPECT_NEAR(d.amount, A * c.factor, 1e-3f);
      EXPECT_NEAR(d.kick[1], (P / WorldScale) * c.factor * SimClock.scaledStep * 50 * 36000 / a->coefficients->Iyy,
                  1e-3f);
      EXPECT_EQ(d.kick[0], 0);
      EXPECT_EQ(d.kick[2], 0);
    }
    EXPECT_EQ(a->flightStep, FlightStepAirborne);
    EntityDestroy(box, 1);
  }
}

TEST_F(Structures, NoseInsideHitsTheFuselageWithAPitchKickAndStrikesThePropeller) {
  for (const char* type : {"P51", "ME262"}) {
    SCOPED_TRACE(type);
    Aircraft* a = Flyer(type, 5);
    Attitude(a, 0, 0.1f, 0);
    Move(a, 0, 0, 40);
    const AircraftCollisionShape& s = ShapeOf(a);
    Structure* box = Box(0, s.fuselageCentre[2] + s.fuselageHalf[2], 0.5f, 20, 2);
    TakeEvents();
    CollisionStructures(a);
    int nose = 0, propeller = 0;
    float A = SimClock.scaledStep * 40 * 20, K = (1.25f - 2 / s.radius) * A;
    for (const DamageEvent& d : Hits()) {
      if (d.location == 10) {
        propeller++;
        EXPECT_EQ(d.amount, 100.0f);
        EXPECT_EQ(d.kind, 4);
        continue;
      }
      nose++;
      EXPECT_EQ(d.location, 5);
      EXPECT_EQ(d.kind, 8);
      EXPECT_NEAR(d.amount, K, 0.2f);  // the nose points lie near the box's centre line
      EXPECT_NEAR(d.kick[2], d.amount * SimClock.scaledStep * 0.9f * std::sin(0.1f) / a->coefficients->Ixx, 1e-6f);
      EXPECT_GT(d.kick[2], 0);
    }
    EXPECT_EQ(nose, 2);
    EXPECT_EQ(propeller, std::string(type) == "P51" ? 1 : 0);
    EntityDestroy(box, 1);
  }
}

TEST_F(Structures, OnlyLowFlightAndTheAircraftsOwnTileAreTested) {
  struct Case {
    float altitude, x;  // of the aircraft
    float boxX;
    int boxTile;
    bool hit;
  } cases[] = {
      {75, 0, 0, 1, true},            // 75 above the ground: tested
      {76, 0, 0, 1, false},           // 76: not
      {-3, 0, 0, 1, true},            // below the ground within the footprint: inside
      {5, 4003, 4006, 2, false},      // the box stands in the next tile, over the border
      {5, 4003, 4006, 1, true},       // the same box listed in the aircraft's tile
      {5, -5000, -5000, 1, false},    // off the numbered tiles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.altitude << " " << c.x << " " << c.boxTile);
    Aircraft* a = Flyer("P51", c.altitude, c.x, 0);
    Move(a, 0, 0, 30);
    Structure* tower = Box(c.boxX, 0, 20, 200, 20, c.boxTile, 1);
    TakeEvents();
    CollisionStructures(a);
    EXPECT_EQ(!Hits().empty(), c.hit);
    EntityDestroy(tower, 1);
  }
}

TEST_F(Structures, TaxiingSlowlyIntoAStructureStopsForGood) {
  // Only the main tyres reach into a low box: tyres post nothing, yet the slow aircraft stops.
  Aircraft* a = Flyer("P51", 1);
  Tyres(a, {-1.5f, -2, 0.5f}, {1.5f, -2, 0.5f}, {0, -1, -8});
  a->flightStep = FlightStepOnGround;
  Move(a, 0, 0, 0.5f);
  Box(0, 0.5f, 3, 0.1f, 1);
  TakeEvents();
  CollisionStructures(a);
  EXPECT_TRUE(Hits().empty());
  EXPECT_EQ(a->flightStep, nullptr);
  // Without a flight step it is no longer tested; faster, the same contact goes on rolling.
  Move(a, 0, 0, 3);
  CollisionStructures(a);
  EXPECT_EQ(a->flightStep, nullptr);
  Aircraft* b = Flyer("P51", 1, 0, 0);
  Tyres(b, {-1.5f, -2, 0.5f}, {1.5f, -2, 0.5f}, {0, -1, -8});
  b->flightStep = FlightStepOnGround;
  Move(b, 0, 0, 3);
  CollisionStructures(b);
  EXPECT_EQ(b->flightStep, FlightStepOnGround);
}

}  // namespace
