// Gun rounds: the rate gate and the ages of the rounds, their flight, and the hit tests of
// every shooter against every kind of target.
#include <gtest/gtest.h>

#include <cmath>

#include "damage_fixture.h"
#include "render/ambient.h"
#include "flight/infantry.h"
#include "world/registry.h"
#include "platform/bytes.h"
#include "world/types.h"

namespace {

using damagetest::DamageTest;
using damagetest::Draws;
using damagetest::TakeDamage;

// Follows gun rounds from firing through flight to their hits. GunRoundFire makes rounds when a
// gun's rate gate allows, Update moves and ages them, and CollisionTestRounds or
// CollisionRoundAircraft finds what they strike. The hit tests build a round by hand with Round()
// and read the outcome from the shared game event queue or from the target. Reading empties that
// queue, so stale events are drained before the step whose events are counted. Loops over cases
// destroy their round, or the next collision pass would test it again.
class Rounds : public DamageTest {
 protected:
  std::vector<GunRound*> Live() {
    std::vector<GunRound*> out;
    for (Entity* e = EntityFirst(); e; e = EntityNext())
      if (e->ClassWord() == kClassGunRound) out.push_back(static_cast<GunRound*>(e));
    return out;
  }
  // Links the round to its shooter by id, on which the hit rules depend, or to 0xFFFFFF when there
  // is none. The two lists give x, y and z.
  GunRound* Round(Entity* owner, const char* kind, std::initializer_list<float> at, std::initializer_list<float> v) {
    auto* r = EntityNew<GunRound>();
    r->type = EntityTypeGet(kind);
    r->ownerId = owner ? owner->id : 0xFFFFFFu;
    std::copy(at.begin(), at.end(), r->position);
    std::copy(v.begin(), v.end(), r->velocity);
    EntityAdd(r, 1, -1);
    return r;
  }
  // Reads the queue to its end, so events of other kinds are lost and a second call counts
  // nothing.
  int Effects(int effect) {
    int n = 0;
    while (const GameEvent* e = EventNext(EventGameQueue))
      if (e->Type() == kEventEffectOnEntity && LeU32(e->Payload()) == static_cast<uint32_t>(effect)) n++;
    return n;
  }
};

TEST_F(Rounds, RoundsOfOneCallDifferInAgeByOnePeriod) {
  Aircraft* a = Plane();
  WeaponBlock* w = Arm(a, 29);
  GunRecord* g = WeaponGunById(w, 0);
  SimClock.simTime = 10;
  SimClock.scaledStep = 0.25f;
  // The 0.2 seconds since this shot hold two periods of the gun, so one call makes two rounds,
  // each already part of the way through its life.
  g->lastShotTime = 10 - 0.2f;  // it fired in the last frame
  float muzzle[3] = {0, 100, 0}, still[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
  GunRoundFire(g, muzzle, muzzle, still, angles, 0, a);
  auto rounds = Live();
  ASSERT_EQ(rounds.size(), 2u);
  float period = 1 / g->rate;
  EXPECT_NEAR(std::fabs(rounds[0]->life - rounds[1]->life), period, 1e-5f);
  for (GunRound* r : rounds) {
    EXPECT_LE(r->life, 2.0f);
    EXPECT_GT(r->life, 2.0f - 0.2f - period);
    EXPECT_EQ(r->ownerId, a->id);
    EXPECT_EQ(r->damageFactor, 1.0f);
  }
  // A round has 2 seconds to live, so the one with more life left is the younger. If it has 1.95
  // left, it was fired 0.05 ago and the shot time becomes 9.95, from which the next period is
  // counted.
  EXPECT_NEAR(g->lastShotTime, 10 - (2.0f - std::fmax(rounds[0]->life, rounds[1]->life)), 1e-5f);  // the first round's age
  EXPECT_TRUE(Called("SfxPlayEffect 121"));
}

TEST_F(Rounds, AfterAPauseOneRoundLeavesTwoMetresAheadOfTheMuzzle) {
  Aircraft* a = Plane();
  GunRecord* g = WeaponGunById(Arm(a, 29), 0);
  SimClock.simTime = 50;
  // Forty seconds without a shot hold many periods, but the missed rounds are not made up: one
  // leaves with its full life, and the shot time jumps to the present.
  g->lastShotTime = 10;
  float muzzle[3] = {0, 100, 0}, still[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
  GunRoundFire(g, muzzle, muzzle, still, angles, 0, a);
  auto rounds = Live();
  ASSERT_EQ(rounds.size(), 1u);
  GunRound* r = rounds[0];
  EXPECT_EQ(r->life, 2.0f);
  float d = std::sqrt((r->position[0]) * (r->position[0]) + (r->position[1] - 100) * (r->position[1] - 100) +
                      r->position[2] * r->position[2]);
  EXPECT_NEAR(d, 2.0f, 1e-4f);
  EXPECT_NEAR(r->airspeed, 710, 1e-2f);
  EXPECT_EQ(g->lastShotTime, 50);
}

TEST_F(Rounds, NothingFiresWhilePausedOrAtTheGate) {
  Aircraft* a = Plane();
  GunRecord* g = WeaponGunById(Arm(a, 29), 0);
  float muzzle[3] = {0, 100, 0}, still[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
  SimClock.simTime = 50;
  // Three calls, each stopped by one thing: a stopped clock, 0.01 seconds since the last shot, and
  // a gun at 100 damage. Time scale and shot time are put back in between so that one bar cannot
  // hide another.
  SimClock.timeScale = 0;
  GunRoundFire(g, muzzle, muzzle, still, angles, 0, a);
  SimClock.timeScale = 1;
  g->lastShotTime = 49.99f;  // within one period
  GunRoundFire(g, muzzle, muzzle, still, angles, 0, a);
  g->lastShotTime = 0;
  g->damage = 100;
  GunRoundFire(g, muzzle, muzzle, still, angles, 0, a);
  EXPECT_TRUE(Live().empty());
  EXPECT_FALSE(Called("SfxPlayEffect"));
}

TEST_F(Rounds, FlightEndsWithoutMovingWhenLifeRunsOut) {
  GunRound* r = Round(nullptr, "50CAL", {0, 500, 0}, {0, 0, 100});
  SimClock.scaledStep = 0.5f;
  r->life = 1;
  r->Update(99);  // the clock's step counts, not the argument
  // The move uses the speed from before the slowdown: 0.5 seconds at 100 gives 50. The speed then
  // drops by 0.7 of itself per second, to 65.
  EXPECT_EQ(r->position[2], 50);
  EXPECT_NEAR(r->velocity[2], 100 - 0.5f * 100 * 0.7f, 1e-4f);
  EXPECT_NEAR(r->velocity[1], -4.9f, 1e-5f);
  DrainTypes();
  // Life equal to the step counts as run out, so the round ends here and its position stays at 50.
  r->life = 0.5f;
  r->Update(0);
  EXPECT_EQ(r->position[2], 50);
  EXPECT_EQ(DrainTypes(), std::vector<uint32_t>{kEventEntityDestroyed});
}

TEST_F(Rounds, HitLocationsOnAP51) {
  Aircraft* target = Plane("P51", 0, 0);
  Aircraft* shooter = Plane("P51", 0, -500);
  target->position[1] = shooter->position[1] = 500;
  // Negative x is the left side, and the wing divides somewhere between 3 and 5 from the centre. A
  // round at 100 flies 5 in a step of 0.05, so in the wing cases, with z at 5, this frame's path
  // began level with the target's origin.
  struct Case {
    const char* what;
    float at[3], v[3];
    int location;
  } cases[] = {
      {"left wing inboard", {-3, 500 - 0.33f, 5}, {0, 0, 100}, 1},
      {"left wing outboard", {-5, 500 - 0.33f, 5}, {0, 0, 100}, 2},
      {"right wing inboard", {3, 500 - 0.33f, 5}, {0, 0, 100}, 3},
      {"right wing outboard", {5, 500 - 0.33f, 5}, {0, 0, 100}, 4},
      {"fuselage aft", {2, 500.165f, -1}, {100, 0, 0}, 6},
      {"fuselage ahead", {2, 500.165f, 2}, {100, 0, 0}, 5},
      {"above both boxes", {2, 503, 0}, {100, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GunRound* r = Round(shooter, "50CAL", {c.at[0], c.at[1], c.at[2]}, {c.v[0], c.v[1], c.v[2]});
    DrainTypes();
    EXPECT_EQ(CollisionRoundAircraft(r, target), c.location);
    EXPECT_EQ(Effects(66), c.location ? 0 : 1);  // a miss inside the cube is heard
    EntityDestroy(r, 1);
  }
}

TEST_F(Rounds, WhichShooterCanHitWhichTarget) {
  Aircraft* plane = Plane("P51", 0, 0);
  plane->position[1] = 300;
  Entity* tank = Make("SHERMANM4", 1, 1000, 0);
  tank->side = 2;
  Entity* flak = Make("ALLIEDFLAKGUN", 1, 2000, 0);
  flak->side = 2;
  Entity* tower = Make("FLAKTOWER", 1, 3000, 0);
  Entity* panzer = Make("PANZER", 1, 4000, 0);
  ASSERT_TRUE(tank && flak && tower && panzer);
  struct Case {
    const char* what;
    Entity* shooter;
    Entity* target;
    bool hit;
  } cases[] = {
      {"flak round through a tank", flak, tank, false},
      {"tank round through an aircraft", panzer, plane, false},
      {"flak tower round into an aircraft", tower, plane, true},
      {"aircraft round into a tank", plane, tank, true},
      {"tank round into a tank of the other side", panzer, tank, true},
      {"tank round into a gun of its own side", panzer, tower, false},
  };
  // The cases hold pointers, so a side set after the table was filled still counts.
  panzer->side = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float* p = c.target->position;
    // At a speed of 4 one step covers 0.2, which is the offset in z, so this frame's path starts
    // level with the target's origin and 1 above it.
    GunRound* r = Round(c.shooter, "50CAL", {p[0], p[1] + 1, p[2] + 0.2f}, {0, 0, 4});
    DrainTypes();
    CollisionTestRounds();
    auto hits = TakeDamage();
    EXPECT_EQ(hits.size(), c.hit ? 1u : 0u);
    EntityDestroy(r, 1);
  }
}

TEST_F(Rounds, MachineGunRoundsBarelyScratchArmour) {
  Aircraft* plane = Plane("P51", 0, 0);
  plane->position[1] = 300;
  Entity* tank = Make("SHERMANM4", 1, 1000, 0);
  tank->side = 2;
  Entity* truck = Make("GMCTRUCK", 1, 2000, 0);
  truck->side = 2;
  struct Case {
    Entity* target;
    int draw;
    float amount;
  } cases[] = {{tank, 16000, 0}, {tank, 32767, (4.0f - 2.75f) * 0.12f}, {truck, 0, 0}, {truck, 32767, (4.0f - 2.1f) * 0.3f}};
  // A full draw gives 4, from which the tank takes off 2.75; 0.12 of the rest is 0.15. A draw of
  // 16000 gives about 1.95, less than 2.75, and the amount stops at 0 instead of going negative.
  // The truck takes off 2.1 and passes on 0.3 of the rest, 0.57.
  for (const Case& c : cases) {
    float* p = c.target->position;
    GunRound* r = Round(plane, "50CAL", {p[0], p[1] + 1, p[2]}, {0, 0, 4});
    DrainTypes();
    Draws::Fallback() = c.draw;
    CollisionTestRounds();
    auto hits = TakeDamage();
    // A hit whose amount comes to 0 is still queued as an event.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].amount, c.amount, 1e-5f);
    EXPECT_EQ(hits[0].location, 1);
    EXPECT_EQ(hits[0].kind, 0);
    EntityDestroy(r, 1);
  }
}

TEST_F(Rounds, GroundAndAnimals) {
  Aircraft* plane = Plane("P51", 0, 0);
  plane->position[1] = 3000;
  Entity* flak = Make("ALLIEDFLAKGUN", 1, 5000, 0);
  DeerSpawn(100, 0, 100, 60, 0);  // no model in the test data: no group, but the deer is there
  Entity* deer = nullptr;
  for (Entity* e = EntityFirstScenery(); e; e = EntityNextScenery())
    if (e->Subtype() == 0x4015) deer = e;
  ASSERT_NE(deer, nullptr);
  // A flak round never hits a deer; an aircraft's does.
  for (Entity* shooter : {flak, static_cast<Entity*>(plane)}) {
    GunRound* r = Round(shooter, "LIGHTAA", {100, deer->position[1] + 0.5f, 100}, {0, 0, 1});
    CollisionTestRounds();
    // partIndex turns 1 when the deer is hit. The flak round goes first, because after the
    // aircraft's round the mark would already be set.
    EXPECT_EQ(static_cast<BehaviourObject*>(deer)->partIndex, shooter == flak ? 0 : 1);
    EntityDestroy(r, 1);
  }
  DrainTypes();
  // Of these two one may end on the ground: the round at 1601 is far above it, the one at -5 below
  // it.
  GunRound* high = Round(plane, "50CAL", {0, 1601, 0}, {0, -1, 0});
  GunRound* low = Round(plane, "50CAL", {0, -5, 0}, {0, -1, 0});
  CollisionTestRounds();
  auto types = DrainTypes();
  EXPECT_EQ(std::count(types.begin(), types.end(), kEventEntityDestroyed), 1);
  EXPECT_EQ(std::count(types.begin(), types.end(), kEventEffectAt), 1);  // the ricochet of an aircraft's round
  (void)high;
  (void)low;
}

TEST_F(Rounds, InfantryGroupLosesTheFirstFigureInReachAndTheOthersRun) {
  Aircraft* plane = Plane("P51", 0, 0);
  plane->position[1] = 3000;
  auto* group = static_cast<GroundVehicle*>(Make("HUMANGROUP", 1, 100, 200));
  group->side = 2;
  ScatterInfantry(group, 4);
  InfantryMember* m = InfantryMembers(group);
  ASSERT_NE(m, nullptr);
  m[0].state = kFigureDying;                     // dead figures are passed over
  m[1].position[0] = group->position[0] + 500;   // out of reach: it runs
  m[1].state = kFigureWalking;
  m[2].position[0] = group->position[0];         // the one hit
  m[2].position[1] = group->position[1];
  m[2].position[2] = group->position[2];
  m[2].state = kFigureWalking;
  m[3].state = kFigureWalking;                   // after the hit: untouched
  m[3].position[0] = group->position[0] + 500;
  GunRound* r = Round(plane, "50CAL", {m[2].position[0], m[2].position[1] + 1, m[2].position[2]}, {0, 0, 1});
  DrainTypes();
  CollisionTestRounds();
  EXPECT_EQ(m[0].state, kFigureDying);
  EXPECT_EQ(m[1].state, kFigureRunning);
  EXPECT_TRUE(m[2].state == kFigureDying || m[2].state == kFigureDyingOther);
  // Figures 1 and 3 are both 500 away, but the figures are taken in order and the search stops at
  // the hit on 2, so 1 has been set running and 3 is not reached.
  EXPECT_EQ(m[3].state, kFigureWalking);
  EXPECT_EQ(TakeDamage().size(), 1u);  // the group takes the hit as a vehicle
  (void)r;
}

TEST_F(Rounds, AHitParachuteFallsFasterAndCriesOut) {
  Aircraft* plane = Plane("P51", 0, 0);
  plane->position[1] = 3000;
  ParachuteSpawn(500, 800, 500, 0, -5, 0, 0, 0, 0, 60, 0);
  Entity* chute = nullptr;
  for (Entity* e = EntityFirstScenery(); e; e = EntityNextScenery())
    if (e->Subtype() == 0x4014) chute = e;
  ASSERT_NE(chute, nullptr);
  Round(plane, "50CAL", {500, 800.5f, 500}, {0, 0, 1});
  DrainTypes();
  CollisionTestRounds();
  // The hit makes the fall 1.15 times as fast, from -5 to -5.75, and marks the parachute through
  // partIndex.
  EXPECT_FLOAT_EQ(chute->velocity[1], -5 * 1.15f);
  EXPECT_EQ(static_cast<BehaviourObject*>(chute)->partIndex, 1);
  EXPECT_EQ(Effects(80), 1);
}

}  // namespace
