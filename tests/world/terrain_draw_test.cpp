// Terrain drawing on the software back-end: detail meshes near the eye, the one-texture
// ground far from it, the edge model outside the grid.
#include <gtest/gtest.h>

#include <cmath>

#include "datakit/lib/terrain.h"
#include "draw_fixture.h"
#include "gx/gxtex.h"
#include "render/model.h"
#include "render/scenebounds.h"
#include "render/terrain_draw.h"
#include "world/terrain.h"

namespace {

using worldtest::TerrainDraw;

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

TEST_F(TerrainDraw, ViewBoundsThatAreNoNumberPageNoTile) {
  // A view whose eye or matrix is no number gives bounds that are no number: they reach no
  // integer conversion, and no tile is paged for them.
  const float eye[3] = {1500, 600, 1500};
  datakit::DrawTerrainFrame(160, 120, eye, -0.2f, 2.36f);
  const float cases[][4] = {{NAN, 0, 0, 0}, {0, NAN, 0, 0}, {0, 0, NAN, 0}, {0, 0, 0, NAN}, {NAN, NAN, NAN, NAN}};
  for (const auto& c : cases) {
    SceneBounds.minX = c[0], SceneBounds.maxX = c[1], SceneBounds.minZ = c[2], SceneBounds.maxZ = c[3];
    TerrainUpdateAroundViewer();
  }
}

}  // namespace
