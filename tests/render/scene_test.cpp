// The flight view's frame set-up and world pass: level of detail, far plane, the translucent
// list's order and bound, the view box, the class distance limits and the screenshot names.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/config.h"
#include "draw_fixture.h"
#include "render/scenebounds.h"
#include "render/scenelist.h"
#include "render/sceneview.h"
#include "render/sceneworld.h"
#include "support/tempdir.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

using rendertest::DrawTest;

// Entities hold a pointer to their type, so the returned value must be kept in a variable that
// lives as long as the entity using it.
EntityType Type(uint32_t cls, uint32_t subtype) {
  EntityType t{};
  t.classWord = cls;
  t.subtype = subtype;
  return t;
}

// A model list built in memory: levels with their switch sizes, and an optional damaged model.
class Lod : public DrawTest {
 protected:
  // Level selection reads these globals besides the entity itself, so each test starts from the
  // main view with no viewed entity and no forced level.
  void SetUp() override {
    DrawTest::SetUp();
    ConfigSetDefaults();
    ViewedEntity = nullptr;
    ViewCurrent = 0;
    ViewMain.mode = 0;
    SceneViewState.forcedLevel = 0;
  }
  // ViewedEntity may point at an entity on the finished test's stack, so it must not survive the
  // test.
  void TearDown() override {
    ViewedEntity = nullptr;
    SceneViewState.forcedLevel = 0;
    DrawTest::TearDown();
  }
  // Each call takes one slot per size plus one for the tail from models_, and slots are not given
  // back within a test. At least one size is needed, because the tail is hung on the last level.
  Model* List(std::vector<float> sizes, bool damaged) {
    Model* first = nullptr;
    Model* prev = nullptr;
    for (float s : sizes) {
      Model* m = &models_[count_++];
      *m = Model{};
      std::strcpy(m->listName, "x.LST");
      m->levelCount = static_cast<int16_t>(sizes.size());
      m->switchSize = s;
      if (prev) prev->next = m;
      if (!first) first = m;
      prev = m;
    }
    Model* tail = &models_[count_++];
    *tail = Model{};
    // The tail follows the levels in either case, and this flag is what tells a damaged model from
    // an unrelated one that happens to come next.
    tail->damagedModel = damaged ? 1 : 0;
    prev->next = tail;  // the damaged model, or the next model of the cache
    return first;
  }
  // Places the entity ahead so that the sphere of radius r projects to `size` pixels.
  void PlaceForSize(Entity* e, float size, float r) {
    // Projected size falls in proportion to distance, so one probe at distance 100 is enough. If
    // the sphere is 20 pixels wide there, a wanted size of 10 puts the entity at 200.
    float probe[3] = {0, 0, 100 * forward_}, w = 0, h = 0;
    GXSphereScreenSize(&w, &h, probe, r);
    e->position[0] = e->position[1] = 0;
    e->position[2] = 100 * forward_ * w / size;
  }
  // Levels count from 1, so 4 on a list of three reaches the tail.
  Model* Level(Model* first, int n) {
    for (int i = 1; i < n; i++) first = first->next;
    return first;
  }
  Model models_[32];
  int count_ = 0;
};

// A level is used while the projected size is above its switch size: with 40, 10 and 2, 25 pixels
// gives the second level and 1.5 gives nothing. In pass 1 a large enough size gives the damaged
// model instead, at 15 pixels but not yet at 11.
TEST_F(Lod, LevelsBySizeDamagePassAndForcedLevel) {
  EntityType plane = Type(kClassAircraft, 0x1000);
  Entity e;
  e.type = &plane;
  e.models[0] = List({40, 10, 2}, true);
  // The radius must match the one the selection uses, 11.3 for the viewed entity and nine tenths
  // of that for others, or the sizes in the table would not be the sizes it computes.
  float r = 11.3f * 0.9f;  // not the viewed entity
  struct Case {
    float size;
    int pass;
    int level;  // 0 none, 1..3, 4 the damaged model
  } cases[] = {{50, 0, 1}, {25, 0, 2}, {5, 0, 3}, {1.5f, 0, 0}, {0.7f, 0, 0},
               {1.5f, 1, 0}, {5, 1, 3},  {15, 1, 4}, {11, 1, 2}};
  for (const Case& c : cases) {
    PlaceForSize(&e, c.size, r);
    Model* want = c.level == 0 ? nullptr : Level(e.models[0], c.level);
    EXPECT_EQ(ModelSelectLod(&e, c.pass), want) << c.size << " pass " << c.pass;
  }
  e.models[0] = List({40, 10, 2}, false);  // no damaged model: nothing in the damage pass
  PlaceForSize(&e, 15, r);
  EXPECT_EQ(ModelSelectLod(&e, 1), nullptr);

  ViewedEntity = &e;  // forcing level 5 on three levels draws the third and keeps 3
  SceneViewState.forcedLevel = 5;
  // By size alone 50 pixels would give the first level, so the third can come only from the forced
  // level.
  PlaceForSize(&e, 50, 11.3f);
  EXPECT_EQ(ModelSelectLod(&e, 0), Level(e.models[0], 3));
  EXPECT_EQ(SceneViewState.forcedLevel, 3);
}

// At 100 pixels every switch size is exceeded, so any level but the first comes from the other
// inputs: the object detail, whether the entity is the viewed one, and which view is being drawn.
TEST_F(Lod, FiveLevelModelsByObjectDetailAndStructures) {
  EntityType plane = Type(kClassAircraft, 0x1000);
  Entity viewed, other;
  viewed.type = other.type = &plane;
  viewed.models[0] = other.models[0] = List({40, 30, 20, 10, 5}, false);
  ViewedEntity = &viewed;
  PlaceForSize(&viewed, 100, 11.3f);
  PlaceForSize(&other, 100, 11.3f * 0.9f);
  Model* first = viewed.models[0];
  ConfigValues.objectDetail = 2;
  EXPECT_EQ(ModelSelectLod(&viewed, 0), first);
  EXPECT_EQ(ModelSelectLod(&other, 0), first->next);
  ViewCurrent = 1;  // the pop-up view
  EXPECT_EQ(ModelSelectLod(&viewed, 0), first->next);
  ViewCurrent = 0;
  ConfigValues.objectDetail = 4;
  EXPECT_EQ(ModelSelectLod(&other, 0), first);
  ConfigValues.objectDetail = 1;
  EXPECT_EQ(ModelSelectLod(&viewed, 0), first->next);

  EntityType house = Type(kClassStructure, 0x2010);
  Entity s;
  s.type = &house;
  // A structure with a single level has its own threshold for the damaged model: at 0.25 pixels
  // pass 1 draws nothing, at 0.35 it draws the tail.
  s.models[0] = List({0.1f}, true);
  PlaceForSize(&s, 0.25f, 11.3f * 0.9f);
  EXPECT_EQ(ModelSelectLod(&s, 0), s.models[0]);
  EXPECT_EQ(ModelSelectLod(&s, 1), nullptr);
  PlaceForSize(&s, 0.35f, 11.3f * 0.9f);
  EXPECT_EQ(ModelSelectLod(&s, 1), s.models[0]->next);
}

// The altitude share is 7332 at 12000, or 0.611 per unit, but 8500 at 20000 instead of 12220, so
// it stops growing. The second argument picks the factor, and 9 is held to the last entry, 0.87.
// The third picks the base of 16900 or 18100.
TEST(SceneView, FarPlaneByAltitudeDetailAndResolution) {
  EXPECT_NEAR(SceneFarPlane(12000, 1, 1), (7332 + 18100) * 0.71f, 0.01f);
  EXPECT_NEAR(SceneFarPlane(12000, 1, 1), 18056.72f, 0.01f);
  EXPECT_NEAR(SceneFarPlane(20000, 1, 1), (8500 + 18100) * 0.71f, 0.01f);
  EXPECT_NEAR(SceneFarPlane(1000, 0, 0), 16900 * 0.66f, 0.01f);
  EXPECT_NEAR(SceneFarPlane(1000, 9, 0), 16900 * 0.87f, 0.01f);  // held to the table
}

TEST(SceneList, SortsByBandThenKeyAndDropsWhatItCannotHold) {
  SceneDrawListClear();
  SceneDrawListSort();  // nothing to sort
  EXPECT_EQ(SceneDrawList.count, 0);
  SceneDrawListAppend(0, 5, 0, nullptr);
  SceneDrawListSort();
  // The sorted order is an array of pointers into items, so the items themselves stay where they
  // were appended.
  EXPECT_EQ(SceneDrawList.order[0], &SceneDrawList.items[0]);

  SceneDrawListClear();
  // The keys 5, 5.5 and 6 in one band would come out wrong if they were compared as whole numbers.
  const struct {
    int band;
    float key;
  } items[13] = {{1, 5}, {0, 900}, {2, 1}, {1, 50}, {0, 3}, {2, 7}, {1, 5.5f}, {0, 4}, {3, 0}, {1, 49}, {0, 1000}, {2, 2}, {1, 6}};
  for (const auto& i : items) SceneDrawListAppend(0, i.key, i.band, nullptr);
  SceneDrawListSort();
  for (int i = 0; i + 1 < 13; i++) {
    const SceneDrawItem* a = SceneDrawList.order[i];
    const SceneDrawItem* b = SceneDrawList.order[i + 1];
    EXPECT_TRUE(a->band > b->band || (a->band == b->band && a->key >= b->key)) << i;
  }
  // Band outranks key: the item in band 3 comes first although its key is 0, and the smallest key
  // of band 0 comes last.
  EXPECT_EQ(SceneDrawList.order[0]->band, 3);
  EXPECT_FLOAT_EQ(SceneDrawList.order[12]->key, 3);

  SceneDrawListClear();
  // Once the list is full, an append returns null, leaves count alone and adds to dropped, so a
  // caller has to check the result before filling in the item.
  for (int i = 0; i < kSceneDrawListSize; i++) ASSERT_NE(SceneDrawListAppend(0, 1, 0, nullptr), nullptr);
  EXPECT_EQ(SceneDrawListAppend(1, 1, 0, nullptr), nullptr);
  EXPECT_EQ(SceneDrawListAppend(3, 1, 0, nullptr), nullptr);
  EXPECT_EQ(SceneDrawList.count, kSceneDrawListSize);
  EXPECT_EQ(SceneDrawList.dropped, 2);
  SceneDrawListClear();
  EXPECT_EQ(SceneDrawList.dropped, 0);
}

TEST(SceneList, ApproximateSquareRoot) {
  // The tolerance is relative, 4 percent of the true root: for 3.6e7 the root is 6000 and the
  // result may be off by 240.
  for (float d2 : {1.0f, 2.0f, 100.0f, 1.44e6f, 3.6e7f}) EXPECT_NEAR(SceneApproxSqrt(d2), std::sqrt(d2), std::sqrt(d2) * 0.04f) << d2;
}

// The pairs close in on each limit from both sides, such as 5999 and 6001 for an aircraft. The
// subtype matters too: at 1200 vehicle 0x301d is hidden while 0x3000 is still drawn.
TEST(SceneWorld, ClassDistanceLimits) {
  const float eye[3] = {0, 0, 0};
  struct Case {
    uint32_t cls, subtype;
    float distance;
    int drawn;
  } cases[] = {{kClassVehicle, 0x301d, 1200, 0}, {kClassVehicle, 0x3025, 999, 1}, {kClassVehicle, 0x3000, 1200, 1},
               {kClassVehicle, 0x3000, 3501, 0}, {kClassStructure, 0x2010, 9999, 1}, {kClassStructure, 0x2010, 10001, 0},
               {kClassScenery, 0x4005, 3500, 1}, {kClassStore, 0x5000, 3501, 0},    {kClassAircraft, 0x1000, 5999, 1},
               {kClassAircraft, 0x1000, 6001, 0}};
  for (const Case& c : cases) {
    EntityType t = Type(c.cls, c.subtype);
    Entity e;
    e.type = &t;
    e.position[0] = c.distance;
    EXPECT_EQ(SceneWithinClassRange(&e, eye), c.drawn) << std::hex << c.subtype << std::dec << " at " << c.distance;
  }
}

TEST(SceneView, ScreenshotsTakeTheFirstFreeName) {
  auto dir = testsupport::UniqueTempDir("screens");
  auto saved = std::filesystem::current_path();
  // The names are relative, so the search for a free one looks in the current directory. That
  // setting belongs to the whole process and is put back before the folder is removed.
  std::filesystem::current_path(dir);
  std::ofstream("screen000.bmp") << "x";
  std::ofstream("screen001.bmp") << "x";
  SceneViewState.screenshotCounter = 0;
  char name[32];
  SceneScreenshotName(name, sizeof name);
  EXPECT_STREQ(name, "screen002");
  // No file was written for screen002, yet the next call gives screen003: the counter moves past
  // each name it hands out.
  SceneScreenshotName(name, sizeof name);
  EXPECT_STREQ(name, "screen003");
  std::filesystem::current_path(saved);
  std::filesystem::remove_all(dir);
}

// The entity pass over a registry: the view box widened by 40 and the player's own aircraft.
class EntityPass : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    ConfigSetDefaults();
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    EntityIdBase = 0;
    EntityRegistry();
    EventBusInit();
    SceneFrustumBounds();
    Drawn.clear();
    ViewMain.mode = 0;
  }
  // Shuts down in the reverse order of SetUp, with the pool destroyed last, after the registry
  // that was started on top of it.
  void TearDown() override {
    EventBusShutdown();
    EntityRegistryShutdown();
    PoolDestroy(PoolSimNoFree);
    PoolSimNoFree = nullptr;
    ViewMain.mode = 0;
    DrawTest::TearDown();
  }
  // Stands in for an entity's draw function, so a test sees which entities the pass chose without
  // drawing anything. It is a plain function pointer with no object behind it, which is why Drawn
  // is static and SetUp has to clear it.
  static void Record(Entity* e, int pass) { Drawn.push_back({e, pass}); }
  Entity* Add(EntityType* type, float x, float y, float z) {
    auto* e = EntityNew<Structure>();
    e->type = type;
    e->draw = Record;
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
    EntityAdd(e, 0, -1);
    return e;
  }
  static inline std::vector<std::pair<Entity*, int>> Drawn;
};

TEST_F(EntityPass, ViewBoxEdgeAndThePlayersOwnAircraft) {
  static EntityType house = Type(kClassScenery, 0x4001);  // outlives the registry
  float z = 200 * forward_;
  // Sets the top of the view box by hand. With the margin of 40 the edge lies at 50, so the entity
  // at 49.5 is drawn and the one at 50.5 is not.
  SceneBounds.maxY = 10;
  Entity* near = Add(&house, 0, 10 + 39.5f, z);
  Entity* far = Add(&house, 5, 10 + 40.5f, z);
  SceneDrawEntities();
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_EQ(Drawn[0].first, near);
  (void)far;

  Drawn.clear();
  // The same entity now counts as the player's own, so whether it is drawn depends on the view
  // mode alone. The other one stays outside the box throughout.
  near->flags |= kEntityLocalPlayer;
  ViewMain.mode = 2;  // front cockpit: the player's aircraft is not drawn
  SceneDrawEntities();
  EXPECT_TRUE(Drawn.empty());
  ViewMain.mode = 1;  // chase view
  SceneDrawEntities();
  EXPECT_EQ(Drawn.size(), 1u);
}

}  // namespace
