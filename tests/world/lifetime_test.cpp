// What outlives the end of a mission's world: route markers named by their points, the edit
// mark and the fixture it holds, and the ground caches, across EntityDestroyAll,
// SessionTeardown and SessionReset.
#include <gtest/gtest.h>

#include "render/ambient.h"
#include "session_fixture.h"
#include "world/terrain.h"
#include "world/waypoints.h"

namespace {

using worldtest::SessionTest;
class Lifetimes : public SessionTest {
 protected:
  Entity* NewPlane() {
    auto* a = EntityNew<Aircraft>();
    a->type = EntityTypeGet("P51");
    EntityAdd(a, 1, -1);
    return a;
  }
};

enum class End { DestroyAll, Teardown, Reset };

TEST_F(Lifetimes, WhatTheWorldsEndLeavesBehind) {
  struct Case {
    const char* what;
    End end;
    bool pointsStay;   // the route points outlive the end (their markers do not)
    bool groundStays;  // the sample ground still answers its heights
  } cases[] = {
      {"EntityDestroyAll", End::DestroyAll, true, true},
      {"SessionTeardown", End::Teardown, false, false},
      {"SessionReset", End::Reset, false, true},
  };
  const float point[3] = {80000, 0, 95000};
  float ground = TerrainHeightAt(point, nullptr);
  ASSERT_GT(ground, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!SessionIsLive()) SessionReset();
    const float at[3] = {80000, 0, 95000};
    ASSERT_EQ(RoutePointAdd(2, at, nullptr, 7), 0);
    ASSERT_NE(RouteTable[2][0]->marker, nullptr);
    Entity* fixture = EntityFirstStructure();
    ASSERT_NE(fixture, nullptr);
    ASSERT_TRUE(fixture->flags & kEntityKeep);
    uint32_t fixtureId = fixture->id;
    ASSERT_NE(EditorMarkerSpawn(fixture, 0), nullptr);
    ASSERT_EQ(EditorMarkedEntity, fixture);
    float normal[3];
    EXPECT_FLOAT_EQ(TerrainHeightAt(point, normal), ground);  // the cache now names a triangle

    switch (c.end) {
      case End::DestroyAll: EntityDestroyAll(); break;
      case End::Teardown: SessionTeardown(); break;
      case End::Reset: SessionReset(); break;
    }

    EXPECT_EQ(EditorMarkedEntity, nullptr);
    if (c.pointsStay) {
      ASSERT_NE(RouteTable[2][0], nullptr);
      EXPECT_EQ(RouteTable[2][0]->marker, nullptr);
      // The fixture the mark held is back in the world under its id.
      EXPECT_EQ(EntityFindById(fixtureId), fixture);
      EXPECT_EQ(fixture->held, 0u);
      EXPECT_EQ(EntityFindHeld(fixtureId), nullptr);
      // Freeing the points leaves whatever entity took the marker's block alone.
      Entity* a = NewPlane();
      Entity* b = NewPlane();
      int before = CountEntities([](Entity*) { return true; });
      RoutePointsFreeAll();
      EXPECT_EQ(CountEntities([](Entity*) { return true; }), before);
      EXPECT_EQ(EntityFindById(a->id), a);
      EXPECT_EQ(EntityFindById(b->id), b);
    } else {
      EXPECT_EQ(RouteTable[2][0], nullptr);
      RoutePointsFreeAll();  // nothing left to free
    }
    normal[0] = normal[2] = 5;
    float h = TerrainHeightAt(point, normal);
    if (c.groundStays) {
      EXPECT_FLOAT_EQ(h, ground);
    } else {
      EXPECT_EQ(h, 0.0f);
      EXPECT_EQ(normal[0], 0.0f);
      EXPECT_EQ(normal[1], 1.0f);
      EXPECT_EQ(normal[2], 0.0f);
      float hit[4];
      const float v[3] = {0, 1000, 0};
      EXPECT_EQ(TerrainSegmentHit(hit, nullptr, point, v, 3), 0);
    }
  }
}

}  // namespace
