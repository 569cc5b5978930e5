// Forests and deer scattered on tiles, parachutes and the edit marker.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "datakit/lib/terrain.h"
#include "render/ambient.h"
#include "render/terrain_draw.h"
#include "session_fixture.h"
#include "world/terrain.h"

namespace {

using worldtest::SessionTest;
using Ambient = SessionTest;

// One tile further than the sample's first tile on both axes. Tile n covers (n - 1) * 4004 to n *
// 4004, which the tests below use to place points inside it.
constexpr int kTx = datakit::kSampleTileX0 + 1, kTz = datakit::kSampleTileZ0 + 1;

// Flattens the scattered world into floats that can be compared whole: for each forest its centre
// and then its trees, three floats apiece, and for each deer x and z only. Pass null when the deer
// do not matter.
std::vector<float> ScatteredTrees(std::vector<float>* deer) {
  std::vector<float> trees;
  for (Entity* e = EntityFirst(); e; e = EntityNext()) {
    if (!e->type) continue;
    if (std::string(e->type->name) == "LARGEPINE") {
      int n = 0;
      float* t = ForestTrees(static_cast<BehaviourObject*>(e), &n);
      trees.insert(trees.end(), e->position, e->position + 3);
      if (t) trees.insert(trees.end(), t, t + 3 * n);
    } else if (deer && std::string(e->type->name) == "DEER") {
      deer->insert(deer->end(), {e->position[0], e->position[2]});
    }
  }
  return trees;
}

TEST_F(Ambient, ForestsAndDeerAreTheSameOnEveryVisit) {
  ConfigValues.culturalDetail = 2;
  ConfigValues.numDeer = 1;
  TerrainScatter(kTx, kTz);
  std::vector<float> deer;
  std::vector<float> first = ScatteredTrees(&deer);
  // Detail 2 gives 2 * 2 + 7 = 11 forests of 2 + 7 = 9 trees. With the centre counted as a point
  // that is 11 * 10 * 3 = 330 floats.
  ASSERT_EQ(first.size(), 11u * (1 + 9) * 3);  // 11 forests of 9 trees
  ASSERT_EQ(deer.size(), 11u * 2);
  EXPECT_EQ(deer[0], first[0]);  // the first deer stands where the first forest's centre lies
  EXPECT_EQ(deer[1], first[2]);
  // Starting at 1 and stepping by 3 visits the heights, and the float before each one is the x at
  // which its point begins.
  for (size_t i = 1; i < first.size(); i += 3)
    EXPECT_NEAR(first[i], TerrainHeightAt(&first[i - 1], nullptr), 0.01f);
  TerrainScatter(kTx, kTz);  // once per tile and mission
  EXPECT_EQ(ScatteredTrees(nullptr).size(), first.size());
  SessionReset();  // the next mission scatters the tile again, alike
  TerrainScatter(kTx, kTz);
  // Compared exactly, float by float: the scatter must depend on the tile and settings and not on
  // what was drawn from chance before.
  EXPECT_EQ(ScatteredTrees(nullptr), first);
}

TEST_F(Ambient, HugeDetailSettingIsHeld) {
  // Unclamped, doubling this value for the forest count would overflow, so the setting must be cut
  // to kCulturalDetailMax before it is used.
  ConfigValues.culturalDetail = INT32_MAX;
  ConfigValues.numDeer = 0;
  TerrainScatter(kTx, kTz);
  constexpr size_t forests = 2 * kCulturalDetailMax + 7, trees = kCulturalDetailMax + 7;
  EXPECT_EQ(ScatteredTrees(nullptr).size(), forests * (1 + trees) * 3);
}

TEST_F(Ambient, NoForestsOrDeerWhenSwitchedOff) {
  // Zero is a case of its own and not the low end of the formula, which would still give 2 * 0 + 7
  // = 7 forests.
  ConfigValues.culturalDetail = 0;
  ConfigValues.numDeer = 0;
  TerrainScatter(kTx, kTz);
  std::vector<float> deer;
  EXPECT_TRUE(ScatteredTrees(&deer).empty());
  EXPECT_TRUE(deer.empty());
}

TEST_F(Ambient, DeerStandOnTheGround) {
  float x = (kTx - 1) * 4004.0f + 1000, z = (kTz - 1) * 4004.0f + 1000;
  DeerSpawn(x, 700, z, 9000, 0);
  BehaviourObject* d = nullptr;
  for (Entity* e = EntityFirst(); e; e = EntityNext())
    if (e->type && std::string(e->type->name) == "DEER") d = static_cast<BehaviourObject*>(e);
  ASSERT_NE(d, nullptr);
  // The 700 passed in is not kept. The deer starts at height 0, and its first Update lifts it to
  // 0.2 above the terrain.
  EXPECT_EQ(d->position[1], 0.0f);
  d->Update(0.05f);
  EXPECT_NEAR(d->position[1], TerrainHeightAt(d->position, nullptr) + 0.2f, 0.05f);
  EXPECT_GT(d->position[2], z);  // walking toward +z
}

TEST_F(Ambient, ParachuteTooLowToOpenCountsAsKilled) {
  float x = (kTx - 1) * 4004.0f + 1500, z = (kTz - 1) * 4004.0f + 1500;
  float p[3] = {x, 0, z};
  float ground = TerrainHeightAt(p, nullptr);
  // Only 30 above the ground at this very spot, so the height is taken from the terrain first and
  // does not depend on the sample's relief.
  ParachuteSpawn(x, ground + 30, z, 0, -5, 0, 0, 0, 0, 60, 0);
  BehaviourObject* chute = nullptr;
  for (Entity* e = EntityFirst(); e; e = EntityNext())
    if (e->type && std::string(e->type->name) == "PARACHUTE") chute = static_cast<BehaviourObject*>(e);
  ASSERT_NE(chute, nullptr);
  chute->Update(0.05f);
  // The same partIndex of 1 marks a parachutist as killed when it is drawn.
  EXPECT_EQ(chute->partIndex, 1);
}

TEST_F(Ambient, OneEditMarkerAtATime) {
  Entity* target = MakeAircraft("P51", 1, 80000, 500, 95000);
  Entity* marker = EditorMarkerSpawn(target, 0);
  ASSERT_NE(marker, nullptr);
  EXPECT_NE(marker, target);
  // The marker appears 1000 above its target, which is at 500.
  EXPECT_FLOAT_EQ(marker->position[1], 1500);
  EXPECT_EQ(EditorMarkerSpawn(target, 1), target);  // a second request answers the held entity
  int markers = CountEntities([](Entity* e) { return e->type && std::string(e->type->name).rfind("UFO", 0) == 0; });
  EXPECT_EQ(markers, 1);
  // A single step of 16 outlasts the marker's life, so the release happens within this one call.
  static_cast<BehaviourObject*>(marker)->Update(16);  // its life ends: the entity is released
  EXPECT_EQ(EditorMarkedEntity, nullptr);
}

}  // namespace
