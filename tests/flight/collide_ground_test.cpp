// Aircraft against the ground: the contact points, the impact normal and the ground frame, the
// impact search, and the hand-over to the ground roll, the wreck step or the crash path.
#include <cmath>

#include "app/maths.h"
#include "collide_fixture.h"
#include "sky/vfx.h"
#include "datakit/lib/terrain.h"
#include "flight/groundframe.h"
#include "world/terrain.h"

namespace {

using collidetest::CollideTest;
constexpr float kDeg = 0.017453293f;

class GroundContact : public CollideTest {};

TEST_F(GroundContact, ImpactNormalWeighsTheBackVectorAndTheGroundBySpeed) {
  const float up[3] = {0, 1, 0}, back[3] = {0, 0, -0.1f};
  struct Case {
    float speed, passes, y, z;  // the unit normal's parts before normalising
  } cases[] = {
      {0, 1, 0.15f, 0},             // the ground normal alone
      {5.5f, 1, 0.2f, -0.045f},     // both growing
      {11, 1, 0.25f, -0.1f},        // the back vector at its full weight
      {93.5f, 1, 1.0f, -0.1f},      // the ground normal at its full weight
      {200, 1, 1.0f, -0.1f},        // and no more
      {93.5f, 2, 1.0f, -0.05f},     // a later pass of the same frame: the back vector divided
  };
  for (const Case& c : cases) {
    float n[3];
    CollisionImpactNormal(c.speed, up, back, c.passes, n);
    float l = std::sqrt(c.y * c.y + c.z * c.z);
    EXPECT_NEAR(n[0], 0, 1e-6f) << c.speed;
    EXPECT_NEAR(n[1], c.y / l, 1e-5f) << c.speed;
    EXPECT_NEAR(n[2], c.z / l, 1e-5f) << c.speed;
  }
}

TEST_F(GroundContact, GroundFrameFollowsTheTrackOnTheSlope) {
  Aircraft* a = Flyer("P51", 5);
  Move(a, 0, 0, 50);
  float slope = 10 * kDeg;
  // Uphill along the track: nose up by the slope; the back vector points down the hill.
  float uphill[3] = {0, std::cos(slope), -std::sin(slope)}, back[3], g[3];
  CollisionGroundFrame(a, uphill, back, g, 0.1f);
  EXPECT_NEAR(g[0], 0, 1e-6f);
  EXPECT_NEAR(g[1], slope, 1e-5f);
  EXPECT_NEAR(g[2], 0, 1e-4f);
  EXPECT_NEAR(back[1], -0.1f * std::sin(slope), 1e-5f);
  EXPECT_NEAR(back[2], -0.1f * std::cos(slope), 1e-5f);
  // Falling away to the right: right wing down by the slope.
  float across[3] = {std::sin(slope), std::cos(slope), 0};
  CollisionGroundFrame(a, across, back, g, 0.1f);
  EXPECT_NEAR(g[1], 0, 1e-5f);
  EXPECT_NEAR(g[2], slope, 1e-4f);
  // The track, not the nose, sets the heading of the frame.
  Move(a, 50, 0, 0);
  CollisionGroundFrame(a, uphill, back, g, 0.1f);
  EXPECT_NEAR(g[0], 90 * kDeg, 1e-5f);
}

TEST_F(GroundContact, DamageMovesTheContactPoints) {
  Aircraft* a = Flyer("P51", 100);
  const AircraftCollisionShape& s = ShapeOf(a);
  const float *w = s.wingCentre, *h = s.wingHalf, *f = s.fuselageCentre, *g = s.fuselageHalf;
  struct Case {
    float left, right, fuselage;
    float x0, x2, zNose;
  } cases[] = {
      {0, 0, 0, w[0] + h[0], w[0] - h[0], f[2] + g[2]},
      {0, 80, 0, w[0] + 0.5f * h[0], w[0] - h[0], f[2] + g[2]},  // half the half span
      {0, 95, 0, w[0] + 1, w[0] - h[0], f[2] + g[2]},            // the wing gone: 1 from the centre
      {80, 0, 0, w[0] + h[0], w[0] - 0.5f * h[0], f[2] + g[2]},
      {96, 0, 120, w[0] + h[0], w[0] - 1, f[2] + g[2]},           // 120 is not yet above 120
      {0, 0, 121, w[0] + h[0], w[0] - h[0], f[2] + 0.5f * g[2]},
  };
  for (const Case& c : cases) {
    a->damage.leftWing = c.left, a->damage.rightWing = c.right, a->damage.fuselage = c.fuselage;
    float B[kContactPoints][3], P[kContactPoints][3], O[kContactPoints][3], G[3] = {0, 0, 0};
    int F[kContactPoints], wheels = 0;
    EXPECT_EQ(CollisionContactPoints(a, G, B, P, O, F, 100, &wheels), 0);
    EXPECT_FLOAT_EQ(B[0][0], c.x0);
    EXPECT_FLOAT_EQ(B[1][0], c.x0);
    EXPECT_FLOAT_EQ(B[2][0], c.x2);
    EXPECT_FLOAT_EQ(B[3][0], c.x2);
    EXPECT_FLOAT_EQ(B[4][2], c.zNose);
    EXPECT_FLOAT_EQ(B[5][2], c.zNose);
    EXPECT_FLOAT_EQ(B[1][2], w[2] - 0.6f * h[2]);  // rear tips at 0.6 of the half chord
    EXPECT_FLOAT_EQ(B[6][1], f[1] - 0.5f * g[1]);
    for (int i = 0; i < 8; i++) EXPECT_NEAR(O[i][1], B[i][1], 1e-4f) << i;  // offsets from the position
  }
}

TEST_F(GroundContact, TailWheelAircraftLandsOnTyresAndTailWhereATricycleCrashes) {
  // Nose up 10 degrees, 1.5 above the ground: the tyres and the tail bottom touch, nothing else.
  struct Case {
    const char* type;
    bool lands;
  } cases[] = {{"P51", true}, {"P38", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CallNotes().clear();
    Aircraft* a = Flyer(c.type, 1.5f);
    Tyres(a, {-1.5f, -2, 0.5f}, {1.5f, -2, 0.5f}, {0, -2, -1});
    Attitude(a, 0, 10 * kDeg, 0);
    Move(a, 0, -1, 40);
    float B[kContactPoints][3], P[kContactPoints][3], O[kContactPoints][3], G[3] = {0, 0, 0};
    int F[kContactPoints], wheels = 0;
    ASSERT_EQ(CollisionContactPoints(a, G, B, P, O, F, 1.5f, &wheels), 1);
    ASSERT_EQ(F[6], 1);
    ASSERT_EQ(wheels, 3);
    TakeEvents();
    int puffs = VfxCountLive().puffs;
    CollisionGroundContact(a);
    if (c.lands) {
      EXPECT_EQ(a->flightStep, FlightStepOnGround);
      EXPECT_EQ(VfxCountLive().puffs, puffs);
      EXPECT_LT(a->flightState->wheelDepth[0], 0);
      EXPECT_NEAR(a->flightState->wheelDepth[0], P[8][1] / WorldScale, 1e-4f);
    } else {
      EXPECT_NE(a->flightStep, FlightStepOnGround);
    }
  }
}

TEST_F(GroundContact, SlowBellyContactWrecksAndAFasterOneCrashes) {
  struct Case {
    const char* type;
    float speed;
    bool wreck;
    int propellerStrikes;  // at least this many; none for a twin
  } cases[] = {{"P51", 7.4f, true, 1}, {"P51", 7.5f, false, 1}, {"ME262", 7.4f, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.speed);
    CallNotes().clear();
    // Level with the gear up, the nose bottom 0.2 into the ground.
    Aircraft* a = Flyer(c.type, 0);
    const AircraftCollisionShape& s = ShapeOf(a);
    a->position[1] = -(s.fuselageCentre[1] - s.fuselageHalf[1]) - 0.2f;
    Move(a, 0, 0, c.speed);
    float before[3] = {a->velocity[0], a->velocity[1], a->velocity[2]};
    TakeEvents();
    int puffs = VfxCountLive().puffs;
    CollisionGroundContact(a);
    int strikes = 0;
    for (const auto& e : TakeEvents())
      if (e.type == kEventDamage && e.damage.location == 10) {
        strikes++;
        EXPECT_EQ(e.damage.kind, 4);
        EXPECT_EQ(e.damage.amount, 100.0f);
        EXPECT_EQ(e.damage.attacker, kNoEntity);
        EXPECT_EQ(e.damage.target, a->id);
      }
    if (c.propellerStrikes) EXPECT_GE(strikes, c.propellerStrikes);
    else EXPECT_EQ(strikes, 0);
    if (c.wreck) {
      EXPECT_EQ(a->flightStep, FlightStepWreck);
      EXPECT_EQ(VfxCountLive().puffs, puffs);
      for (int i = 0; i < 3; i++) EXPECT_EQ(a->velocity[i], before[i]);  // no impulse
    } else {
      EXPECT_EQ(a->flightStep, FlightStepAirborne);
    }
  }
}

TEST_F(GroundContact, ClearanceUpToTheRadiusIsTestedAndAboveItIsNot) {
  for (float extra : {0.0f, 0.01f}) {
    Aircraft* a = Flyer("P51", 0);
    float radius = ShapeOf(a).radius;
    a->position[1] = radius + extra;
    // Tyres hanging below the radius: touching either way, but above it nothing is tested.
    Tyres(a, {-1.5f, -radius - 0.1f, 0}, {1.5f, -radius - 0.1f, 0}, {0, -radius - 0.1f, -3});
    Move(a, 0, -1, 40);
    CollisionGroundContact(a);
    EXPECT_EQ(a->flightStep, extra == 0 ? FlightStepOnGround : FlightStepAirborne) << extra;
  }
}

TEST_F(GroundContact, MissingTyreNodesAreNamedAndTheTyresNotTested) {
  Aircraft* a = Flyer("P51", 1.0f);
  Tyres(a, {-1.5f, -2, 0}, {1.5f, -2, 0}, {0, -2, -3}, "NoSuchPoint");
  Move(a, 0, -1, 40);
  CollisionGroundContact(a);
  EXPECT_EQ(hudtest::Status(), "Shape 3rd Wheel Invalid 3.0");
  EXPECT_EQ(a->flightStep, FlightStepAirborne);  // it cannot land on its wheels
  // The centre tyre stands in for a missing tail tyre.
  CallNotes().clear();
  hudtest::Forget();
  Aircraft* b = Flyer("P51", 1.0f);
  Tyres(b, {-1.5f, -2, 0}, {1.5f, -2, 0}, {0, -2, 2}, "GearMainTirePntCtr");
  Move(b, 0, -1, 40);
  CollisionGroundContact(b);
  EXPECT_EQ(hudtest::Status(), "");
  EXPECT_EQ(b->flightStep, FlightStepOnGround);
}

TEST_F(GroundContact, FlyingBombDetonatesOnItsWingTipAndNothingElse) {
  Aircraft* v1 = Flyer("V1", 6);
  Attitude(v1, 0, 0, 0.6f);  // right wing down into the ground
  Move(v1, 0, -20, 150);
  TakeEvents();
  CollisionGroundContact(v1);
  auto events = TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, kEventImpact);
  EXPECT_EQ(events[0].impact.source, v1->id);
  EXPECT_EQ(events[0].impact.subtype, 0x100Fu);
  EXPECT_EQ(events[0].impact.size, 1870.0f);
  EXPECT_EQ(events[0].impact.velocity[2], 150.0f);
  EXPECT_EQ(events[1].type, kEventEntityDestroyed);
  EXPECT_EQ(v1->flightStep, FlightStepAirborne);
}

TEST_F(GroundContact, StateThatIsNotANumberIsNotTested) {
  // Deep in the ground, but with one value that is not a number: neither test acts on it.
  for (int which = 0; which < 3; which++) {
    Aircraft* a = Flyer("P51", -2);
    Move(a, 0, -10, 40);
    float nan = std::nanf("");
    if (which == 0) a->velocity[2] = nan;
    if (which == 1) a->attitude[2] = nan;
    if (which == 2) a->airspeed = nan;
    TakeEvents();
    CollisionGroundContact(a);
    CollisionStructures(a);
    EXPECT_EQ(a->flightStep, FlightStepAirborne) << which;
    EXPECT_TRUE(TakeEvents().empty()) << which;
  }
}

TEST_F(GroundContact, ImpactSearchFindsTheFirstContactOfTheFrame) {
  Aircraft* a = Flyer("P51", 0);
  a->gearCommand = 0;
  const AircraftCollisionShape& s = ShapeOf(a);
  float belly = s.fuselageCentre[1] - s.fuselageHalf[1];  // the nose bottom, lowest when level
  float offset[3], body[3];

  // Sinking at 10 m/s, the nose bottom 0.35 deep now: clear a frame ago, touching 0.03 s ago.
  a->position[1] = -belly - 0.35f;
  Move(a, 0, -10, 0);
  EXPECT_NEAR(CollisionFindImpact(a, 0.1f, offset, body), 0.03f, 1e-5f);
  EXPECT_NEAR(a->position[1], -belly - 0.35f + 0.3f, 1e-4f);  // left at the moment of contact
  EXPECT_FLOAT_EQ(body[1], belly);
  EXPECT_FLOAT_EQ(body[2], s.fuselageCentre[2] + s.fuselageHalf[2]);
  EXPECT_NEAR(offset[1], belly, 1e-5f);

  // Climbing away: in the ground a frame ago, clear now and no new contact: none found.
  a->position[1] = -belly + 0.35f;
  Move(a, 0, 10, 0);
  EXPECT_EQ(CollisionFindImpact(a, 0.1f, offset, body), -1.0f);

  // Standing 1 deep: stuck, lifted out 0.05 clear of the ground.
  a->position[1] = -belly - 1;
  Move(a, 0, 0, 0);
  EXPECT_EQ(CollisionFindImpact(a, 0.1f, offset, body), 0.0f);
  EXPECT_NEAR(a->position[1], -belly + 0.05f, 1e-4f);
  EXPECT_FLOAT_EQ(body[1], belly);
}

}  // namespace


namespace {

// A valley of two faces meeting along z in the middle of tile (2, 2).
class Valley : public CollideTest {
 protected:
  void Build(float slope) {
    constexpr float L = 200;
    float H = L * slope;
    datakit::TileBlock b;
    b.vertices = {{-L, H, -L, 0, 1, 0, 0, 0}, {0, 0, -L, 0, 1, 0, 0, 0}, {0, 0, L, 0, 1, 0, 0, 0},
                  {-L, H, L, 0, 1, 0, 0, 0},  {L, H, -L, 0, 1, 0, 0, 0}, {L, H, L, 0, 1, 0, 0, 0}};
    b.indices = {0, 2, 1, 0, 3, 2, 1, 5, 4, 1, 2, 5};
    datakit::TileDesc d;
    d.textures = {"grass"};
    d.groups = {b};
    d.ground = b;
    std::vector<uint8_t> bytes = datakit::EncodeTile(d);
    datakit::WriteFile(dir_ / "DATA" / "x002_y002.q5t", bytes.data(), bytes.size());
    ResMountPattern("DATA\\x002_y002.q5t");
  }
  void TearDown() override {
    TerrainForgetAll();
    CollideTest::TearDown();
  }
  static constexpr float kCrease = 4004 + 2002;
};

TEST_F(Valley, StuckOnASlopeIsLiftedOutAlongTheGroundNormal) {
  Build(0.5f);
  Aircraft* a = Flyer("P51", 0, kCrease - 50, kCrease);
  a->gearCommand = 0;
  Attitude(a, 0.3f, 0, 0.1f);
  Move(a, 0, 0, 0);
  float normal[3];
  float h = TerrainHeightAt(a->position, normal);
  ASSERT_NEAR(h, 25, 1e-3f);
  ASSERT_GT(std::fabs(normal[0]), 0.4f);
  a->position[1] = h - 1;
  // The deepest point, measured across the face.
  auto lowest = [&] {
    float B[kContactPoints][3], P[kContactPoints][3], O[kContactPoints][3], back[3], G[3], n[3];
    float ground = TerrainHeightAt(a->position, n);
    CollisionGroundFrame(a, n, back, G, 0.1f);
    int F[kContactPoints], wheels = 0;
    CollisionContactPoints(a, G, B, P, O, F, a->position[1] - ground, &wheels);
    float y = 1e9f;
    for (int i = 0; i < 8; i++) y = std::fmin(y, P[i][1]);
    return y;
  };
  float deepest = lowest();
  ASSERT_LT(deepest, -1);
  float start[3] = {a->position[0], a->position[1], a->position[2]}, offset[3], body[3];
  EXPECT_EQ(CollisionFindImpact(a, 0.05f, offset, body), 0.0f);
  float moved[3] = {a->position[0] - start[0], a->position[1] - start[1], a->position[2] - start[2]};
  // Up by the depth and the margin, along the normal: clear of the face.
  EXPECT_NEAR(moved[1], -deepest + 0.05f, 1e-3f);
  EXPECT_NEAR(moved[0] / moved[1], normal[0] / normal[1], 1e-3f);
  EXPECT_NEAR(moved[2], 0, 1e-4f);
  EXPECT_NEAR(lowest(), deepest + (-deepest + 0.05f) / normal[1], 0.01f);
}

}  // namespace
