// The bounce of a ground strike, the crash damage of the part that hit and the stores a crash
// knocks loose.
#include <cmath>

#include "collide_fixture.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"

namespace {

using collidetest::CollideTest;

class Impulse : public CollideTest {
 protected:
  // Level, heading as given, falling at 5 m/s onto flat ground, struck straight below the centre.
  Aircraft* Falling(float heading) {
    Aircraft* a = Flyer("P51", 1);
    Attitude(a, heading, 0, 0);
    Move(a, 0, -5, 0);
    return a;
  }
  // Bombs and drop tanks flying on their own.
  int Released() {
    int n = 0;
    for (Entity* e = EntityFirst(); e; e = EntityNext())
      n += e->ClassWord() == kClassStore && (e->Subtype() == 0x5000 || e->Subtype() == 0x5009);
    return n;
  }
};

TEST_F(Impulse, FlatGroundStrikeBelowTheCentre) {
  for (float heading : {0.0f, 0.7853982f}) {
    SCOPED_TRACE(heading);
    Aircraft* a = Falling(heading);
    float m = a->coefficients->mass * 14.6f;
    const float rw[3] = {0, -1, 0}, rb[3] = {0, -1, 0};
    float n[3] = {0, 1, 0};
    TakeEvents();
    CollisionGroundImpulse(a, rw, rb, n, 0, 1.0f);
    // J_x = J_z = 5 m; the velocity change 5 (|sin| + |cos|) of the heading, halved when level,
    // a third of it applied above 45 J.
    float dv = 5 * (std::fabs(std::sin(heading)) + std::fabs(std::cos(heading)));
    EXPECT_NEAR(a->velocity[1], -5 + dv * 0.5f * 0.33f, 1e-4f);
    EXPECT_NEAR(a->velocity[0], 0, 1e-6f);
    EXPECT_NEAR(a->velocity[2], 0, 1e-6f);
    auto hits = Hits();
    ASSERT_EQ(hits.size(), 1u);  // the rate kicks of a strike below the centre are zero
    float energy = 0.5f * m * dv * dv - 7.5f * m;
    EXPECT_NEAR(hits[0].amount, 1.9f * std::sqrt(energy) * 0.00625f, 1e-3f);
    EXPECT_EQ(hits[0].location, 5);  // the centre zone counts as the fuselage
    EXPECT_EQ(hits[0].kind, 4);
    EXPECT_EQ(hits[0].attacker, kNoEntity);
    // The normal comes back in the body frame; level, it is the same; the flow angles follow.
    EXPECT_NEAR(n[1], 1, 1e-6f);
    EXPECT_NEAR(a->airspeed, std::fabs(a->velocity[1]), 1e-5f);
    EXPECT_NEAR(a->flightState->alpha, 90, 0.01f);
    EXPECT_EQ(a->flightState->beta, 0);
  }
}

TEST_F(Impulse, GentleStrikeDoesNoDamageAndBouncesInFull) {
  Aircraft* a = Falling(0);
  Move(a, 0, -3, 0);  // below sqrt(15) m/s of velocity change
  a->attitude[1] = 0.2f;  // not level: no halving
  FlightSetOrientation(a);
  const float rw[3] = {0, -1, 0}, rb[3] = {0, -1, 0};
  float n[3] = {0, 1, 0};
  TakeEvents();
  CollisionGroundImpulse(a, rw, rb, n, 0, 1.0f);
  EXPECT_TRUE(Hits().empty());
  EXPECT_NEAR(a->velocity[1], 0, 1e-4f);  // the whole change: the fall stops
  // A damage factor of 0 suppresses the damage of a harder strike too.
  Move(a, 0, -40, 0);
  CollisionGroundImpulse(a, rw, rb, n, 0, 0);
  EXPECT_TRUE(Hits().empty());
}

TEST_F(Impulse, RateKickShareScalesWithSpeedBelow67) {
  float kicked[2];
  for (int i = 0; i < 2; i++) {
    Aircraft* a = Falling(0);
    a->attitude[1] = 0.3f;
    FlightSetOrientation(a);
    Move(a, 0, -3, 0);
    a->airspeed = i ? 67 : 33.5f;  // the share reads the speed before the strike
    const float rw[3] = {3, -1, 1}, rb[3] = {3, -1, 1};
    float n[3] = {0, 1, 0};
    CollisionGroundImpulse(a, rw, rb, n, 0, 1.0f);
    kicked[i] = a->flightState->p;
  }
  EXPECT_NE(kicked[1], 0);
  EXPECT_NEAR(kicked[0], kicked[1] / 2, std::fabs(kicked[1]) * 1e-4f);
}

TEST_F(Impulse, RestOfTheFrameDampsTheRatesAndMovesOn) {
  Aircraft* a = Falling(0);
  Move(a, 0, 0, 20);
  a->flightState->p = 1;
  const float rw[3] = {0, -1, 0}, rb[3] = {0, 0, 0};  // no arm: no rate kicks
  float n[3] = {0, 1, 0};
  CollisionGroundImpulse(a, rw, rb, n, 0.5f, 1.0f);
  EXPECT_NEAR(a->flightState->p, std::pow(0.75f, 0.5f), 1e-4f);
  EXPECT_NEAR(a->position[2], 10, 1e-4f);
  EXPECT_GT(a->attitude[2], 0.45f);  // rolled by p x t
}

TEST_F(Impulse, CrashDamageLocationsAndTearing) {
  struct Case {
    float x, y, z, left, right, fuselage, tail, amount;
    int location, tears;
  } cases[] = {
      {5, 0, 0, 0, 60, 0, 0, 4, 4, 1},     // right outer wing: 60 + 16 > 75
      {5, 0, 0, 0, 60, 0, 0, 3, 4, 0},     // 60 + 12 does not reach 75
      {5, 0, 0, 0, 80, 0, 0, 4, 3, 1},     // right wing: 80 + 16 > 95
      {5, 0, 0, 0, 96, 0, 0, 4, 3, 0},     // already gone
      {-5, 0, 0, 70, 0, 0, 0, 2, 2, 1},    // left outer wing
      {-5, 0, 0, 80, 0, 0, 0, 4, 1, 1},    // left wing
      {0, -0.5f, 4, 0, 0, 110, 0, 3, 5, 1},  // nose: fuselage crosses 120
      {0, 0, -5, 0, 0, 0, 119, 1, 6, 1},   // tail
      {1, 0, 1, 0, 0, 110, 0, 30, 5, 0},   // the centre: the fuselage, never tearing
  };
  for (const Case& c : cases) {
    Aircraft* a = Flyer("P51", 100);
    a->damage.leftWing = c.left, a->damage.rightWing = c.right, a->damage.fuselage = c.fuselage;
    a->damage.tail = c.tail;
    const float b[3] = {c.x, c.y, c.z};
    TakeEvents();
    EXPECT_EQ(CollisionCrashDamage(a, b, c.amount), c.tears) << c.x << " " << c.z << " " << c.amount;
    auto hits = Hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].location, c.location) << c.x << " " << c.z;
    EXPECT_EQ(hits[0].amount, c.amount);
    EXPECT_EQ(hits[0].target, a->id);
    EXPECT_EQ(a->damage.rightWing, c.right);  // posted, not applied
  }
}

TEST_F(Impulse, HeavyCrashStartsAnExplosionOfItsSize) {
  struct Case {
    float amount;
    float size;  // 0: none
  } cases[] = {{3.6f, 0}, {3.7f, 48.5f}, {60, 300}};
  Aircraft* a = Flyer("P51", 100);
  const float b[3] = {0, 0, 4};
  // The explosion records of that size in the effect lists.
  auto explosions = [](float size) {
    int n = 0;
    for (EffectList* l : Vfx.explosions)
      for (EffectRecord* r = l->first; r; r = r->next) n += std::fabs(r->size - size) < 0.01f;
    return n;
  };
  for (const Case& c : cases) {
    int before = VfxCountLive().explosions;
    CollisionCrashDamage(a, b, c.amount);
    if (c.size > 0) EXPECT_EQ(explosions(c.size), 1) << c.amount;
    else EXPECT_EQ(VfxCountLive().explosions, before) << c.amount;
  }
  // Kind 6 (with fragments) when the draw of 1..4 is 2, else 4.
  Script({10000});  // RandomInt(4) = 10000 * 4 / 32767 + 1 = 2
  int fragments = VfxCountLive().fragments;
  CollisionCrashDamage(a, b, 10);
  EXPECT_EQ(explosions(80), 1);
  EXPECT_EQ(VfxCountLive().fragments - fragments, 18);
}

TEST_F(Impulse, CrashKnocksStoresLooseOnlyWithBombsOrRocketsAboard) {
  constexpr int kBomb = 0x5000, kDropTank = 0x5009;
  // Drop tanks alone stay on, whatever the amount.
  Aircraft* a = Flyer("P51", 100);
  WeaponBlock* tanks = Arm(a, 0, {{0, 120, kDropTank}, {5, 121, kDropTank}});
  tanks->dropTankCount = 2;
  const float b[3] = {0, 0, 4};
  CollisionCrashDamage(a, b, 100);
  for (StoreRecord* s = tanks->stores; s; s = s->next) EXPECT_EQ(s->stock, 1);
  EXPECT_EQ(tanks->dropTankCount, 2);

  // With a bomb aboard: each store draws 0..25 and 0..70 against the amount (fallback draw:
  // the middle, 12.5 and 35): 40 releases, 20 jettisons, 10 keeps.
  struct Case {
    float amount;
    int mark;  // 1 released, 2 jettisoned, 0 kept
  } cases[] = {{40, 1}, {20, 2}, {10, 0}};
  for (const Case& c : cases) {
    Aircraft* p = Flyer("P51", 100);
    WeaponBlock* w = Arm(p, 0, {{3, 122, kBomb}, {0, 120, kDropTank}});
    w->bombCount = 1, w->dropTankCount = 1;
    int stores = Released();
    CollisionCrashDamage(p, b, c.amount);
    EXPECT_EQ(Released() - stores, c.mark ? 2 : 0) << c.amount;
    for (StoreRecord* s = w->stores; s; s = s->next) EXPECT_EQ(s->stock, c.mark ? 0 : 1) << c.amount;
    EXPECT_EQ(w->bombCount, c.mark == 1 ? 0 : 1) << c.amount;
    EXPECT_EQ(w->dropTankCount, c.mark == 1 ? 0 : 1) << c.amount;
  }
}

TEST_F(Impulse, ScaleVelocityScalesVelocityAndSpeed) {
  Aircraft* a = Flyer("P51", 100);
  Move(a, 3, -4, 12);
  CollisionScaleVelocity(a, 0.5f);
  EXPECT_EQ(a->velocity[0], 1.5f);
  EXPECT_EQ(a->velocity[1], -2);
  EXPECT_EQ(a->velocity[2], 6);
  EXPECT_EQ(a->airspeed, 6.5f);
}

}  // namespace
