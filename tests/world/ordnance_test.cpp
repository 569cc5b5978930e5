// Stores released, flying and hitting on flat ground.
#include <cmath>

#include "class_support.h"
#include "support/radio_log.h"
#include "flight/collide.h"
#include "flight/driving.h"
#include "flight/ordnance.h"

using Stores = ClassTest;

namespace {
const float kZero[3] = {};
}

TEST_F(Stores, BombsFallToTheirImpact) {
  Entity* plane = Make("P51");
  // The 1000 kg bomb flies as a bomb, as its impact table entry expects.
  for (uint32_t subtype = 0x5000; subtype <= 0x5005; subtype++) {
    SCOPED_TRACE(subtype);
    impacts.clear();
    CallNotes().clear();
    RadioClearLogs();
    const float at[3] = {0, 100, 0}, v[3] = {0, 0, 100};
    Ordnance* bomb = OrdnanceRelease(subtype, at, v, kZero, plane, 0, 1);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->routine, OrdnanceFlyBomb);
    // A fighter's release, from its place in the player's flight (none here: -1), argument 1.
    EXPECT_EQ(radiolog::Requests(), std::vector<std::string>{"3 -1 1 1"});
    EXPECT_TRUE(Called("SfxPlayEffect 120 " + std::to_string(plane->id)));
    EXPECT_TRUE(Called("SfxPlayEffect 47"));  // looped on the bomb
    float lived = RunUntilGone(bomb, 0.02f, 60);
    EXPECT_NEAR(lived, std::sqrt(2 * 100 / 9.8f), 0.05f);  // the fall from 100 m
    ASSERT_EQ(impacts.size(), 1u);
    const ImpactEvent& i = impacts[0];
    EXPECT_EQ(i.subtype, subtype);
    EXPECT_EQ(i.source, plane->id);
    EXPECT_FLOAT_EQ(i.size, 500);
    EXPECT_LE(i.position[1], 0);
    EXPECT_NEAR(i.position[2], 100 * lived, 15);  // carried along, turned a little by its wobble
    EXPECT_LT(i.velocity[1], -40);
  }
}

TEST_F(Stores, JettisonedAndInertStoresMakeNoImpact) {
  Entity* plane = Make("P51");
  struct Case {
    uint32_t subtype;
    int armed;
    float life;
    bool tankSound;
  } cases[] = {{0x5001, 0, 60, true}, {0x5009, 1, 60, true}, {0x500c, 0, 60, true}, {0x5007, 0, 60, true},
               {0x5014, 1, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtype);
    impacts.clear();
    CallNotes().clear();
    const float at[3] = {0, 200, 0}, v[3] = {0, 0, 50};
    Ordnance* s = OrdnanceRelease(c.subtype, at, v, kZero, plane, 0, c.armed);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->life, c.life);
    EXPECT_EQ(Called("SfxPlayEffect 107"), c.tankSound);
    if (!c.armed) {  // tumbles away from the station
      EXPECT_EQ(s->rates[2], 0);
      EXPECT_LE(std::fabs(s->rates[1]), 0.2618f);
      EXPECT_NE(s->velocity[0], 0);
    }
    RunUntilGone(s, 0.05f, 70);
    EXPECT_TRUE(Gone(s->id));
    EXPECT_TRUE(impacts.empty());
  }
  // Drag 0.22 on the drop tank's fall.
  const float at[3] = {0, 500, 0}, v[3] = {0, 0, 100};
  Ordnance* tank = OrdnanceRelease(0x5009, at, v, kZero, plane, 0, 1);
  tank->Update(0.1f);
  EXPECT_NEAR(tank->velocity[2], 100 * (1 - 0.022f), 1e-3);

  // A store whose life runs out in the air only removes itself.
  Ordnance* bomb = OrdnanceRelease(0x5000, at, v, kZero, plane, 0, 1);
  bomb->life = 0.1f;
  impacts.clear();
  RunUntilGone(bomb, 0.05f, 1);
  EXPECT_TRUE(Gone(bomb->id));
  EXPECT_TRUE(impacts.empty());

  EXPECT_EQ(OrdnanceRelease(0x5100, at, v, kZero, plane, 0, 1), nullptr);
}

TEST_F(Stores, RocketBurnsThenCoastsToItsImpact) {
  Entity* plane = Make("P51");
  const float at[3] = {0, 300, 0}, v[3] = {0, 0, 250}, att[3] = {0, -0.2f, 0};
  CallNotes().clear();
  Ordnance* r = OrdnanceRelease(0x5007, at, v, att, plane, 0, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->routine, OrdnanceFlyRocket);
  EXPECT_NEAR(r->attitude[1], -0.2f, 0.0034f);  // disturbed a little
  EXPECT_NEAR(r->attitude[0], 0, 0.0034f);
  EXPECT_TRUE(Called("SfxPlayEffect 117"));
  EXPECT_TRUE(Called("SfxPlayEffect 91"));
  SimClock.scaledStep = 0.05f;
  float speed0 = 250;
  r->Update(0.05f);
  EXPECT_EQ(r->motor, 1u);
  // Thrust at release 137.5 .. 147.5 along a pitch of -0.2, plus gravity.
  float gain = r->airspeed - speed0;
  EXPECT_GT(gain, 0.05f * 137.5f * 0.9f);
  EXPECT_LT(gain, 0.05f * 147.5f * 1.1f);
  // Fast enough for k dt to reach 1: the pitch is the path's.
  float path = std::atan2(r->velocity[1], std::hypot(r->velocity[0], r->velocity[2]));
  EXPECT_FLOAT_EQ(r->attitude[1], path);
  while (r->life > 56.5f) r->Update(0.05f);
  r->Update(0.05f);
  EXPECT_EQ(r->motor, 0u);
  float lived = 3.6f + RunUntilGone(r, 0.05f, 60);
  EXPECT_LT(lived, 10);
  ASSERT_EQ(impacts.size(), 1u);
  EXPECT_FLOAT_EQ(impacts[0].size, 80);
  EXPECT_EQ(impacts[0].subtype, 0x5007u);
  EXPECT_LE(impacts[0].position[1], 0);
}

TEST_F(Stores, RocketStrikesTheVehicleWhoseBoxItsLastStepCrossed) {
  Entity* plane = Make("P51");
  Entity* tank = Make("KINGTIGER", 1, 0, 10);
  Make("PANZER", 1, 400, 400);
  const float at[3] = {0, 5, 0}, v[3] = {0, -20, 200};
  Ordnance* r = OrdnanceRelease(0x5007, at, v, kZero, plane, 0, 1);
  SimClock.scaledStep = 0.1f;
  // Already past the box and below the ground: the hit is the point in the box nearest to it.
  r->position[1] = -0.1f;
  r->position[2] = 30;
  r->velocity[0] = 0, r->velocity[1] = -20, r->velocity[2] = 200;
  float point[3];
  ASSERT_EQ(OrdnanceHitVehicle(r, tank, point), 1);
  r->Update(0.1f);
  Dispatch();
  ASSERT_EQ(impacts.size(), 1u);
  float half = CollisionVehicleShapes[CollisionVehicleRecord(tank->Subtype())].radius;
  EXPECT_LT(impacts[0].position[2], 10 + half);
  // The sweep steps back along the last 20 m of the path in trunc(20.1 / (r - 1)) + 1 steps.
  float stride = 20.0f / (static_cast<int>(std::hypot(20.0f, 2.0f) / (half - 1)) + 1);
  EXPECT_GT(impacts[0].position[2], 10 + half - stride);
  EXPECT_FLOAT_EQ(impacts[0].position[0], 0);

  struct Miss {
    const char* what;
    float position[3];
  } misses[] = {{"far to the side", {40, -0.1f, 30}}, {"far ahead", {0, -0.1f, 200}}};
  for (const Miss& m : misses) {
    SCOPED_TRACE(m.what);
    for (int i = 0; i < 3; i++) r->position[i] = m.position[i];
    EXPECT_EQ(OrdnanceHitVehicle(r, tank, point), 0);
  }
}

TEST_F(Stores, CartridgesReplicasAndRemoteCases) {
  Entity* plane = Make("P51");
  struct Case {
    float altitude;
    float lived;
  } cases[] = {{1000, 1.5f}, {0.5f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.altitude);
    const float at[3] = {0, c.altitude, 0};
    Ordnance* s = OrdnanceRelease(0x5006, at, kZero, kZero, plane, 0, 1);
    EXPECT_EQ(s->armed, 1u);
    float lived = RunUntilGone(s, 0.05f, 5);
    if (c.lived > 0)
      EXPECT_NEAR(lived, c.lived + 0.05f, 1e-3);
    else
      EXPECT_LT(lived, 1.0f);  // ends at altitude 0
  }
  // A case released for a replica's gun is a local-id remote entity, never announced.
  const float at[3] = {0, 10, 0};
  DrainTypes();
  Ordnance* remote = OrdnanceRelease(0x5006, at, kZero, kZero, plane, 1, 0);
  EXPECT_NE(remote->id, 0u);
  EXPECT_EQ(EntityFirstLocalStore(), nullptr);
  EXPECT_TRUE(DrainTypes().empty());
  // A replica of another player's store has no flight routine: its update does nothing.
  auto* replica = EntityNew<Ordnance>();
  replica->type = EntityTypeGet("BOMB_500LBS");
  replica->position[1] = 100;
  replica->Update(0.1f);
  EXPECT_EQ(replica->position[1], 100);
  replica->Destroy(1);
}

TEST_F(Stores, StoresReleasedForAReplicaEachTakeALocalId) {
  auto* theirs = EntityNew<Aircraft>();
  theirs->type = EntityTypeGet("P51");
  theirs->id = 0x01000004;
  theirs->flags = kEntityReplica;
  EntityAddRemote(theirs);
  DrainTypes();
  const float at[3] = {0, 500, 0};
  Ordnance* first = OrdnanceRelease(0x5001, at, kZero, kZero, theirs, 1, 1);
  Ordnance* second = OrdnanceRelease(0x5009, at, kZero, kZero, theirs, 1, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->id, 0u);
  EXPECT_NE(second->id, first->id);
  EXPECT_EQ(first->id >> 24, 0u);  // local ids
  EXPECT_EQ(EntityFindById(first->id), first);
  EXPECT_EQ(EntityFindById(second->id), second);
  int stores = 0;
  for (Entity* e = EntityFirstStore(); e; e = EntityNextStore()) stores++;
  EXPECT_EQ(stores, 2);
  EXPECT_EQ(EntityFirstLocalStore(), nullptr);  // both in the remote half
  for (uint32_t type : DrainTypes()) EXPECT_NE(type, kEventEntityCreated);  // and never announced
}
