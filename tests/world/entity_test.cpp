/*
 * Checks what an entity holds straight after construction, how the base class answers its queries,
 * and at which damage the derived classes count as heavily damaged or destroyed. The entities are
 * made with EntityNew and never entered in the registry, so each test ends them itself through
 * Destroy.
 */
#include "app/clock.h"
#include "fixture.h"

using EntityRecord = WorldTest;

TEST_F(EntityRecord, ConstructionDefaultsAndBaseOperations) {
  // Set before the entity is made, because effectTime is taken from the clock during construction.
  SimClock.simTime = 12.5f;
  Entity* e = EntityNew<Entity>();
  EXPECT_EQ(e->missionKey, -1);
  EXPECT_EQ(e->hidden, 0u);
  EXPECT_EQ(e->held, 0u);
  EXPECT_EQ(e->soundVoices, 0u);
  EXPECT_EQ(e->motion, nullptr);
  EXPECT_FLOAT_EQ(e->effectTime, 12.5f);
  EXPECT_FALSE(e->IsDestroyed());
  EXPECT_TRUE(e->IsAlive());
  EXPECT_FALSE(e->IsHeavilyDamaged());
  EXPECT_EQ(e->GetWeapons(), nullptr);
  float normal[3] = {9, 9, 9};
  e->position[0] = -1e7f;  // outside the terrain grid
  EXPECT_EQ(e->GroundHeight(normal), 0.0f);
  // The normal starts as 9, 9, 9, so a 1 here shows that the upward default was written even off
  // the grid.
  EXPECT_EQ(normal[1], 1.0f);
  e->damageEffects(e);
  EXPECT_FLOAT_EQ(e->effectTime, 12.5f);
  SimClock.simTime = 0;

  // Deleting stops the entity's voices only when it owns some.
  e->id = 5;
  e->Destroy(1);
  EXPECT_FALSE(Called("SfxStopOwner"));
  Entity* loud = EntityNew<Structure>();
  loud->id = 6;
  loud->soundVoices = 2;
  loud->Destroy(1);
  EXPECT_TRUE(Called("SfxStopOwner 6"));
}

TEST_F(EntityRecord, ClassDamageTests) {
  auto* a = EntityNew<Aircraft>();
  auto* v = EntityNew<GroundVehicle>();
  auto* s = EntityNew<Structure>();
  EXPECT_STREQ(a->mpCallSign, "none");
  EXPECT_EQ(a->lastAttacker, -1);
  // The limit of 80 is included and 79.9 falls short, but a crippled aircraft counts as heavily
  // damaged at any percentage.
  a->damagePercent = 80;
  EXPECT_TRUE(a->IsHeavilyDamaged());
  a->damagePercent = 79.9f;
  EXPECT_FALSE(a->IsHeavilyDamaged());
  a->crippled = 1;
  EXPECT_TRUE(a->IsHeavilyDamaged());
  v->damagePercent = 100;
  EXPECT_TRUE(v->IsDestroyed());
  EXPECT_FALSE(v->IsAlive());
  s->damagePercent = 80;
  EXPECT_TRUE(s->IsHeavilyDamaged());
  EXPECT_TRUE(s->IsAlive());
  for (Entity* e : {static_cast<Entity*>(a), static_cast<Entity*>(v), static_cast<Entity*>(s)}) e->Destroy(1);
}
