// Terrain drawing on the software back-end: detail meshes near the eye, the one-texture
// ground far from it, the edge model outside the grid; and the deer's frames.
#include <gtest/gtest.h>

#include "datakit/lib/terrain.h"
#include "datakit/lib/terrain_scene.h"
#include "gx/gxtex.h"
#include "render/model.h"
#include "session_fixture.h"
#include "world/ambient.h"
#include "world/events.h"
#include "world/terrain.h"

namespace {

class TerrainDraw : public worldtest::SessionTest {
 protected:
  void SetUp() override {
    worldtest::SessionTest::SetUp();
    std::string error;
    ASSERT_TRUE(datakit::OpenTerrainContext(&context_, 0, 160, 120, &error)) << error;
  }
  void TearDown() override {
    GXDestroyContext(&context_);
    worldtest::SessionTest::TearDown();
  }
  static bool GroupsBound(const TerrainTile& t) {
    for (MeshGroup* g = t.groups; g; g = g->next)
      if (!g->texture) return false;
    return t.groups != nullptr;
  }
  GXC context_{};
};

TEST_F(TerrainDraw, NearTilesDrawDetailAndFarTilesTheirGround) {
  const int tx = datakit::kSampleTileX0 + 1;
  const float eye[3] = {(tx - 0.5f) * 4004.0f, 800, (datakit::kSampleTileZ0 - 3) * 4004.0f};
  datakit::DrawTerrainFrame(160, 120, eye, -0.15f, 0);
  const TerrainTile& nearTile = TerrainTiles[tx - 1][datakit::kSampleTileZ0 - 1];
  const TerrainTile& farTile = TerrainTiles[tx - 1][datakit::kSampleTileZ1 - 1];
  ASSERT_TRUE(nearTile.loaded);
  ASSERT_TRUE(farTile.loaded);
  EXPECT_TRUE(GroupsBound(nearTile));
  EXPECT_EQ(nearTile.groundTexture, nullptr);
  EXPECT_NE(farTile.groundTexture, nullptr);
  for (MeshGroup* g = farTile.groups; g; g = g->next) EXPECT_EQ(g->texture, nullptr);
}

TEST_F(TerrainDraw, EdgeModelAroundTheGrid) {
  // In the grid's corner, where the sample has no tiles, looking out of the grid: only the
  // edge model brings its texture.
  const float eye[3] = {1500, 600, 1500};
  datakit::DrawTerrainFrame(160, 120, eye, -0.2f, 2.36f);
  EXPECT_NE(GXFindTexture("forest"), nullptr);
}

TEST_F(TerrainDraw, LivingDeerLoopTheirWalkAndDyingDeerEnd) {
  const float x = (datakit::kSampleTileX0 - 0.5f) * 4004.0f, z = (datakit::kSampleTileZ0 - 0.5f) * 4004.0f;
  DeerSpawn(x, 0, z, 9000, 0);
  BehaviourObject* deer = nullptr;
  for (Entity* e = EntityFirst(); e; e = EntityNext())
    if (e->type && std::string(e->type->name) == "DEER") deer = static_cast<BehaviourObject*>(e);
  ASSERT_NE(deer, nullptr);
  std::vector<int> frames;
  for (int i = 0; i < 8; i++) {
    DeerDraw(deer, 0);  // every frame is a 1/7 s tick while the frame timers are stand-ins
    frames.push_back(deer->frame);
  }
  EXPECT_EQ(frames, std::vector<int>({1, 2, 3, 4, 5, 6, 1, 2}));
  deer->partIndex = 1;  // killed
  frames.clear();
  for (int i = 0; i < 7; i++) {
    DeerDraw(deer, 0);
    frames.push_back(deer->frame);
  }
  EXPECT_EQ(frames, std::vector<int>({9, 10, 11, 12, 13, 14, 15}));
  while (EventNext(EventGameQueue)) {
  }
  deer->Update(0.05f);
  const GameEvent* e = EventNext(EventGameQueue);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Type(), kEventEntityDestroyed);
}

}  // namespace
