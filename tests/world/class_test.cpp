// The moving classes, debris, explosions, the edit marker and aggregates.
#include <cmath>

#include "ai/controllers.h"
#include "class_support.h"
#include "flight/infantry.h"
#include "flight/vehicles.h"
#include "render/ambient.h"
#include "render/behaviour.h"

namespace {
int SubSteps;
float LastSubStep;
void CountingStep(Aircraft*, float step) {
  SubSteps++;
  LastSubStep = step;
}
// Counts calls across all objects that share CountingRoutine, so one number tells how many members
// an aggregate updated.
int Updates;
void CountingRoutine(BehaviourObject*, float) { Updates++; }
}  // namespace

using Classes = ClassTest;

TEST_F(Classes, AircraftStepsItsFlightModelInSubSteps) {
  auto* a = static_cast<Aircraft*>(Make("P51"));
  struct Case {
    float step;
    int subSteps;
  } cases[] = {{0.1f, 4}, {0.0333f, 1}, {0.2f, 7}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    a->flightStep = CountingStep;
    SubSteps = 0;
    // Fills the ground cache first, since the later check that Update cleared it would prove
    // nothing on an empty cache.
    a->GroundHeight(a->groundCacheNormal);
    EXPECT_EQ(a->groundCacheValid, 1u);
    a->Update(c.step);
    EXPECT_EQ(SubSteps, c.subSteps);
    // Skipped for a zero step, where the routine is not called and LastSubStep still holds the
    // previous case's value.
    if (c.subSteps) EXPECT_FLOAT_EQ(LastSubStep, c.step / c.subSteps);
    EXPECT_EQ(a->groundCacheValid, 0u);  // cleared even without a sub-step
  }
  // A replica has no flight-model routine: the update only clears the cache.
  a->flightStep = nullptr;
  a->position[0] = 5;
  a->GroundHeight(a->groundCacheNormal);
  a->Update(0.1f);
  EXPECT_EQ(a->groundCacheValid, 0u);
  EXPECT_EQ(a->position[0], 5);
}

TEST_F(Classes, ControllersAndSoldierKinds) {
  auto* a = static_cast<Aircraft*>(Make("P51"));
  AircraftSetAI(a, 0);
  ASSERT_NE(a->ai, nullptr);
  // The controller must point back at the vehicle it was attached to, for aircraft and ground
  // vehicles alike.
  EXPECT_EQ(a->ai->owner, a);
  auto* tank = static_cast<GroundVehicle*>(Make("KINGTIGER"));
  GroundVehicleSetAI(tank, 1);
  EXPECT_EQ(tank->ai->owner, tank);

  // The visual binding gives the soldier kinds their defaults.
  auto* group = static_cast<GroundVehicle*>(Make("HUMANGROUP"));
  EXPECT_EQ(group->drive, InfantryGroupMove);
  EXPECT_EQ(group->soldierWords[1], 10);
  EXPECT_EQ(group->soldierWords[2], 5);
  // The first word may vary from group to group, so only its range of 1 to 10 is checked, while
  // the other two are fixed.
  EXPECT_GE(group->soldierWords[0], 1);
  EXPECT_LE(group->soldierWords[0], 10);
  EXPECT_EQ(group->draw, InfantryGroupDraw);
  ASSERT_NE(InfantryMembers(group), nullptr);
  // The member table exists as soon as the group does, but every figure starts out absent.
  for (int i = 0; i < kInfantryMembers; i++) EXPECT_EQ(InfantryMembers(group)[i].state, kFigureAbsent);
  EXPECT_NE(group->ai, nullptr);
  auto* soldier = static_cast<GroundVehicle*>(Make("HUMANRUN"));
  // A lone soldier has a movement routine of its own and no member table, so code that walks the
  // members must allow for null.
  EXPECT_NE(soldier->drive, InfantryGroupMove);
  EXPECT_NE(soldier->drive, nullptr);
  EXPECT_EQ(InfantryMembers(soldier), nullptr);
  EXPECT_EQ(soldier->velocity[2], 6.0f);
  EXPECT_EQ(GroundVehicleReturnTrue(), 1);
}

TEST_F(Classes, DebrisFallsBouncesAndExpires) {
  auto* plane = static_cast<Aircraft*>(Make("P51"));
  // Just above the flat ground at height 0, so that the first update already reaches the bounce.
  plane->position[1] = 0.1f;
  BehaviourObject* d = FragmentsSpawn(plane, 3);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->type->name, "P51FRAG");
  EXPECT_EQ(d->routine, FragmentMotion);
  EXPECT_FLOAT_EQ(d->life, 23.0f);
  EXPECT_EQ(d->source, plane->id);
  EXPECT_FLOAT_EQ(d->position[1], 0.1f);  // at rest: no scatter

  // Dropped at rest 0.1 above the ground: one bounce, vy reversed at a fifth, then the slow
  // bounce damping of 0.6.
  d->Update(0.1f);
  EXPECT_FLOAT_EQ(d->position[1], 0.2f);
  // Falling 0.1 s at 9.8 gives 0.98 downward. A fifth of that reversed is 0.196, and the damping
  // of 0.6 leaves about 0.118 upward.
  EXPECT_NEAR(d->velocity[1], 0.98f * 0.2f * 0.6f, 1e-5);
  d->life = 0.25f;
  float lived = RunUntilGone(d, 0.1f, 5);
  // With 0.25 of life and steps of 0.1, the third update is the first to use it up, so the time
  // counted is 0.3 and not 0.25.
  EXPECT_NEAR(lived, 0.3f, 1e-4);

  struct End {
    const char* what;
    float altitude;
    int frame;
  } ends[] = {{"frame at its limit", 50, 11}, {"below altitude 0", -1, 0}};
  for (const End& e : ends) {
    SCOPED_TRACE(e.what);
    BehaviourObject* b = FragmentsSpawn(plane, 2);
    b->position[1] = e.altitude;
    b->frame = e.frame;
    // Each condition must end the fragment on its first update, so the life left over plays no
    // part.
    EXPECT_NEAR(RunUntilGone(b, 0.1f, 5), 0.1f, 1e-5);
  }
}

TEST_F(Classes, DebrisKindsAndExplosions) {
  struct Kind {
    const char* aircraft;
    const char* debris;
  } kinds[] = {{"B24", "P47FRAG"}, {"B17", "B17FRAG"}, {"FW190", "FW190FRAG"}};
  // The B24 sheds the P47's fragments, while the other two have their own, so the debris name
  // cannot be built from the aircraft's name alone.
  for (const Kind& k : kinds) {
    auto* plane = static_cast<Aircraft*>(Make(k.aircraft));
    plane->velocity[2] = 100;
    // Cleared for each aircraft, so that the sound check cannot be decided by a note from an
    // earlier one.
    CallNotes().clear();
    BehaviourObject* d = FragmentsSpawn(plane, 15);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->type->name, k.debris);
    EXPECT_FALSE(Called("SfxPlayEffect 31"));  // the last part makes no sound
    EXPECT_NEAR(d->velocity[2], 100, 25.0f);  // scattered by up to a quarter of the speed
    EXPECT_EQ(d->partIndex, 15);
  }
  auto* plane = static_cast<Aircraft*>(Make("P51"));
  // Part numbers run up to 15. One past that, or a negative one, spawns nothing and gives null.
  EXPECT_EQ(FragmentsSpawn(plane, 16), nullptr);
  EXPECT_EQ(FragmentsSpawn(plane, -1), nullptr);
  plane->gearCommand = 0;
  // Damage is set before the spawn because the fragment takes its flags from the aircraft's state
  // at that moment.
  plane->damage.leftAileron = 100;
  BehaviourObject* wing = FragmentsSpawn(plane, 1);
  EXPECT_EQ(wing->debrisFlags, kDebrisBurning | kDebrisSecond);
  EXPECT_TRUE(Called("SfxPlayEffect 31"));

  const float p[3] = {10, 20, 30}, v[3] = {0, 1, 0}, att[3] = {};
  // Lowers the 8 set up by the fixture before the explosion is spawned, so the frame range checked
  // below is the one for this setting.
  ConfigValues.megsOfTextureMem = 2;
  ExplosionSpawn(p, v, att, 2.0f, 77);
  Entity* boom = EntityFirstScenery();
  while (boom && std::strcmp(boom->type->name, "BOOM") != 0) boom = EntityNextScenery();
  ASSERT_NE(boom, nullptr);
  auto* b = static_cast<BehaviourObject*>(boom);
  EXPECT_EQ(b->frame, 8);
  EXPECT_EQ(b->frameLimit, 34);
  EXPECT_EQ(b->source, 77u);
  EXPECT_FLOAT_EQ(b->position[2], 30);
  // Four updates of half a second end the explosion at 2.0 seconds.
  EXPECT_NEAR(RunUntilGone(b, 0.5f, 10), 2.0f, 1e-5);
}

// The marker's frameLimit serves as its stage number here: 1 once it has come down to hover and 2
// once it leaves. The loop notes the first update at which each stage is seen, and the order of
// the two is checked at the end.
TEST_F(Classes, EditMarkerDescendsHoversLeavesAndReleases) {
  Entity* tank = Make("KINGTIGER", 1, 500, 500);
  auto* m = static_cast<BehaviourObject*>(EditorMarkerSpawn(tank, 0));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(EntityFindById(tank->id), nullptr);  // held while marked
  int state1At = -1, state2At = -1;
  // Ends when the marker is gone from the registry; 200 updates, or 20 seconds, is the cap if it
  // never leaves.
  for (int i = 0; i < 200 && EntityFindById(m->id); i++) {
    m->Update(0.1f);
    if (m->frameLimit == 1 && state1At < 0) {
      state1At = i;
      // 100 ahead along heading 0 (the bearing rule's 1.571 is a hair off a right angle), 20 above
      EXPECT_NEAR(m->position[0], 500, 0.05f);
      EXPECT_FLOAT_EQ(m->position[1], 20);
      EXPECT_NEAR(m->position[2], 600, 0.05f);
    }
    if (m->frameLimit == 2 && state2At < 0) {
      state2At = i;
      EXPECT_LE(m->life, 5.0f);
    }
    // The marker only posts its own destroy event. Without this call it would stay in the registry
    // and the loop would run to its cap.
    Dispatch();
  }
  EXPECT_GT(state1At, 0);
  EXPECT_GT(state2At, state1At);
  // The same pointer is expected, not just the same id: the tank was set aside and put back, not
  // destroyed and made anew.
  EXPECT_EQ(EntityFindById(tank->id), tank);  // released at the end
  EXPECT_EQ(EditorMarkedEntity, nullptr);
}

TEST_F(Classes, AggregateUpdatesItsMembersAndForgetsDestroyedOnes) {
  auto* g = static_cast<Aggregate*>(Make("ArmyGroup"));
  // The aggregate works on this array directly, so the array must live until the aggregate is
  // destroyed at the end of the test.
  Entity* slots[40] = {};
  g->members = slots;
  g->capacity = 40;
  BehaviourObject* m[4];
  for (int i = 0; i < 4; i++) {
    m[i] = static_cast<BehaviourObject*>(Make("BOOM"));
    m[i]->routine = CountingRoutine;
    m[i]->parent = g;
    slots[i] = m[i];
  }
  // The fourth slot is filled but lies past the count, so three updates are expected from four
  // members.
  g->count = 3;
  Updates = 0;
  g->Update(0.1f);
  EXPECT_EQ(Updates, 3);
  // A destroyed member leaves an empty slot, which the update skips.
  EntityDestroy(m[1], 1);
  // Destroying a member clears its slot through the parent pointer set above. The count stays
  // usable because the slots are not closed up.
  EXPECT_EQ(slots[1], nullptr);
  Updates = 0;
  g->Update(0.1f);
  // Slots 0 and 2 are left within the count of three.
  EXPECT_EQ(Updates, 2);
  EntityDestroy(g, 1);
  // Destroying the aggregate does not destroy its members. It clears their parent pointers, which
  // would otherwise lead to a freed object.
  EXPECT_EQ(m[0]->parent, nullptr);
}
