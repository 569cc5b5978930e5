// Ground height, normal, segment and sight-line queries over tiles with known triangles.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "support/world_copy.h"
#include "app/clock.h"
#include "datakit/lib/terrain.h"
#include "render/model.h"
#include "session_fixture.h"
#include "world/terrain.h"

namespace {

using datakit::TileBlock;
using datakit::TileDesc;

// Tile (1, 1), centre (2002, 2002). In the tile-local frame (x and z turned), two triangles
// share the edge from (0, 0) to (1000, 1000): a level one at 100 and one rising toward -x; a
// third triangle is a sliver whose corners lie on one line seen from above.
TileDesc KnownTile() {
  TileDesc t;
  t.textures = {"grass"};
  TileBlock b;
  b.vertices = {
      {0, 100, 0, 0, 1, 0, 0, 0},     {0, 100, 1000, 0, 1, 0, 0, 1}, {1000, 100, 1000, 0, 1, 0, 1, 1},
      {0, 100, 0, 0, 1, 0, 0, 0},     {1000, 100, 1000, 0, 1, 0, 1, 1}, {1000, 300, 0, 0, 1, 0, 1, 0},
      {-500, 50, -500, 0, 1, 0, 0, 0}, {-400, 80, -400, 0, 1, 0, 0, 0}, {-300, 90, -300, 0, 1, 0, 0, 0},
      {-1000, -400, -1000, 0, 1, 0, 0, 0}, {-1000, -400, -600, 0, 1, 0, 0, 0}, {-600, 200, -1000, 0, 1, 0, 0, 0},
  };
  b.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  b.narrowIndices = true;
  t.groups.push_back(b);
  t.ground = b;
  return t;
}

// Tile (2, 1): a soup of triangles of every size and both windings, some of them slivers,
// and right triangles whose sides lie on the ground grid's cell lines (cells of 125.125).
TileDesc SoupTile() {
  TileDesc t;
  t.textures = {"grass"};
  TileBlock b;
  uint32_t s = 7;
  auto next = [&](float lo, float hi) {
    s = s * 1103515245u + 12345u;
    return lo + (hi - lo) * static_cast<float>((s >> 8) & 0xFFFF) / 65535.0f;
  };
  auto add = [&](float x0, float z0, float x1, float z1, float x2, float z2) {
    for (auto [x, z] : {std::pair{x0, z0}, std::pair{x1, z1}, std::pair{x2, z2}})
      b.vertices.push_back({x, next(0, 300), z, 0, 1, 0, 0, 0});
  };
  for (int i = 0; i < 120; i++) {
    float cx = next(-1950, 1950), cz = next(-1950, 1950), r = i % 4 == 0 ? next(0.5f, 20) : next(40, 600);
    add(cx + next(-r, r), cz + next(-r, r), cx + next(-r, r), cz + next(-r, r), cx + next(-r, r), cz + next(-r, r));
  }
  for (int i = 0; i < 6; i++) {  // slivers: corners on one line, or nearly
    float cx = next(-1500, 1500), cz = next(-1500, 1500), dx = next(-300, 300), dz = next(-300, 300);
    add(cx, cz, cx + dx, cz + dz, cx + 0.5f * dx, cz + 0.5f * dz + (i % 2) * 0.001f);
  }
  for (int i = 0; i < 40; i++) {
    float x0 = 125.125f * static_cast<float>(static_cast<int>(next(0, 29))) - 2002.0f;
    float z0 = 125.125f * static_cast<float>(static_cast<int>(next(0, 29))) - 2002.0f;
    float x1 = x0 + 125.125f * (1 + i % 3), z1 = z0 + 125.125f * (1 + i % 2);
    if (i % 2)
      add(x0, z0, x0, z1, x1, z0), add(x0, z1, x1, z1, x1, z0);
    else
      add(x0, z0, x1, z0, x0, z1), add(x0, z1, x1, z0, x1, z1);
  }
  for (size_t i = 0; i < b.vertices.size(); i++) b.indices.push_back(static_cast<uint16_t>(i));
  t.groups.push_back(b);
  t.ground = b;
  return t;
}

class GroundTest : public worldtest::DataTest {
 protected:
  void Prepare() override {
    testsupport::WriteSampleWorld(dir_);
    std::vector<uint8_t> bytes = datakit::EncodeTile(KnownTile());
    datakit::WriteFile(dir_ / "DATA" / "x001_y001.q5t", bytes.data(), bytes.size());
    bytes = datakit::EncodeTile(SoupTile());
    datakit::WriteFile(dir_ / "DATA" / "x002_y001.q5t", bytes.data(), bytes.size());
  }
  void SetUp() override {
    worldtest::DataTest::SetUp();
    MakeShapePools();
    ModelCacheForget();
    TerrainReset();
  }
  void TearDown() override {
    TerrainForgetAll();
    ModelCacheForget();
    worldtest::DataTest::TearDown();
  }
  // World point of a tile-local point of tile (1, 1).
  static float W(float local) { return 2002.0f - local; }
};

TEST_F(GroundTest, HeightAndNormalOnKnownTriangles) {
  struct Case {
    float lx, lz, height;
  } cases[] = {
      {100, 500, 100},   // level triangle
      {500, 500, 100},   // on the shared edge: the first triangle in order wins
      {900, 100, 100 + 200 * 0.9f - 200 * 0.1f},  // rising triangle: y = 100 + 0.2 (x - z)
      {-400, -400, 50},  // on the sliver's line: its first vertex's height
      {-950, -850, 0},   // interpolated below 0 comes back as 0
      {1900, 1500, 0},   // on no triangle
  };
  for (const Case& c : cases) {
    float p[3] = {W(c.lx), 5000, W(c.lz)}, n[3] = {9, 9, 9};
    EXPECT_NEAR(TerrainHeightAt(p, n), c.height, 0.01f) << c.lx << "," << c.lz;
  }
  float p[3] = {W(900), 0, W(100)}, n[3];
  TerrainHeightAt(p, n);
  // The rising triangle's local normal (-0.192, 0.962, 0.192) comes back with x and z negated.
  EXPECT_NEAR(n[0], 0.192f, 0.01f);
  EXPECT_NEAR(n[1], 0.962f, 0.01f);
  EXPECT_NEAR(n[2], -0.192f, 0.01f);
  float off[3] = {-100, 0, 500}, n2[3] = {9, 9, 9};
  EXPECT_EQ(TerrainHeightAt(off, n2), 0.0f);  // tile 1 by truncation, but no triangle there
  EXPECT_EQ(n2[1], 1.0f);
  float outside[3] = {58 * 4004.0f + 10, 0, 100};
  EXPECT_EQ(TerrainHeightAt(outside, nullptr), 0.0f);
}

TEST_F(GroundTest, CachedTriangleWinsOnASharedEdgeAndAltitudeDoesNotMatter) {
  // Two points at the same distance from the origin share a cache slot: one inside the
  // rising triangle, one on the edge it shares with the level triangle (which comes first).
  float edge[3] = {W(575), 0, W(575)};
  float r = std::sqrt(edge[0] * edge[0] + edge[2] * edge[2]);
  float inRising[3] = {1300, 0, std::sqrt(r * r - 1300 * 1300)};
  float n[3];
  TerrainHeightAt(edge, n);
  EXPECT_EQ(n[0], 0.0f);  // searched: the level triangle
  TerrainHeightAt(inRising, n);
  EXPECT_GT(n[0], 0.1f);
  TerrainHeightAt(edge, n);
  EXPECT_GT(n[0], 0.1f);  // cached: the rising triangle
  // The same point at two altitudes reads the same entry and the same height.
  float high[3] = {W(300), 9000, W(600)}, low[3] = {W(300), 0, W(600)};
  EXPECT_EQ(TerrainHeightAt(high, nullptr), TerrainHeightAt(low, nullptr));
}

TEST_F(GroundTest, SampleWorldFollowsItsHeightField) {
  for (float x : {76100.0f, 78500.5f, 81000.0f, 87000.0f})
    for (float z : {89000.0f, 95500.0f, 99800.2f, 103000.0f}) {
      float p[3] = {x, 0, z};
      // Flat cells between the sampled corners: within a few metres of the field.
      EXPECT_NEAR(TerrainHeightAt(p, nullptr), datakit::SampleHeight(x, z), 8.0f) << x << "," << z;
    }
}

TEST_F(GroundTest, GridAnswersAsAScanOfEveryTriangle) {
  // Scattered points, points on triangle corners and edges, and the sliver: the height and
  // normal are those of the first triangle in file order that holds the point.
  auto scan = [](const float p[3], float normal[3]) -> float {
    int tx = TerrainTileNumber(p[0]), tz = TerrainTileNumber(p[2]);
    TerrainTile* tile = TerrainTileGet(tx, tz);
    float lx = (tx - 1) * TerrainTileSize + kTerrainHalfTile - p[0];
    float lz = (tz - 1) * TerrainTileSize + kTerrainHalfTile - p[2];
    normal[0] = 0, normal[1] = 1, normal[2] = 0;
    for (MeshGroup* g = tile->groups; g; g = g->next)
      for (int f = 0; f < g->faceCount; f++) {
        const GXVertex *a = &g->vertices[g->indices[f * 3]], *b = &g->vertices[g->indices[f * 3 + 1]],
                       *c = &g->vertices[g->indices[f * 3 + 2]];
        if (TerrainPointInTriangle(lx, lz, a, b, c)) {
          const float* plane = g->planes + f * 4;
          normal[0] = -plane[0], normal[1] = plane[1], normal[2] = -plane[2];
          return TerrainTriangleHeight(lx, lz, a, b, c);
        }
      }
    return 0;
  };
  std::vector<std::array<float, 3>> points;
  uint32_t x = 99;
  auto next = [&] { return (x = x * 1103515245u + 12345u) >> 8 & 0xFFFF; };
  for (int i = 0; i < 3000; i++)
    points.push_back({76100.0f + next() * (12000.0f / 65536), 0, 89000.0f + next() * (14000.0f / 65536)});
  for (int i = 0; i < 3000; i++)  // the soup tile
    points.push_back({4004.0f + next() * (4004.0f / 65536), 0, next() * (4004.0f / 65536)});
  for (float local : {0.0f, 1000.0f, 500.0f, -400.0f, -1000.0f, -600.0f, 125.125f, 2001.9f, -2001.9f})
    for (float other : {0.0f, 1000.0f, 250.0f, -300.0f, -800.0f})
      points.push_back({W(local), 0, W(other)});
  // Points one step of float beside every corner of the known tile, the soup tile and a
  // sample tile, where the grid's lists end: on the lines of the triangles' edges and just
  // beyond them.
  for (auto [tx, tz] :
       {std::pair{1, 1}, std::pair{2, 1}, std::pair{datakit::kSampleTileX0 + 1, datakit::kSampleTileZ0 + 1}}) {
    float cx = (tx - 1) * TerrainTileSize + kTerrainHalfTile, cz = (tz - 1) * TerrainTileSize + kTerrainHalfTile;
    for (MeshGroup* g = TerrainTileGet(tx, tz)->groups; g; g = g->next)
      for (int i = 0; i < g->vertexCount; i++) {
        float wx = cx - g->vertices[i].x, wz = cz - g->vertices[i].z;
        for (int sx = -1; sx <= 1; sx++)
          for (int sz = -1; sz <= 1; sz++)
            points.push_back({std::nextafter(wx, wx + sx), 0, std::nextafter(wz, wz + sz)});
      }
  }
  for (const auto& p : points) {
    for (TerrainTriangleRef& e : TerrainHeightCache) e.valid = 0;
    float want[3], got[3];
    float h = scan(p.data(), want);
    ASSERT_EQ(TerrainHeightAt(p.data(), got), h) << p[0] << "," << p[2];
    for (int k = 0; k < 3; k++) ASSERT_EQ(got[k], want[k]);
  }
}

TEST_F(GroundTest, SegmentHitsOnlyGroundThatHasBeenDrawn) {
  SimClock.scaledStep = 0.1f;
  float pos[3] = {W(100), 150, W(500)}, vel[3] = {0, 100, 0};  // from 150 down to 50
  float hit[4];
  EXPECT_EQ(TerrainSegmentHit(hit, nullptr, pos, vel, 7), 0);
  static GXTexture drawn;  // stands for a texture bound by a first draw
  for (MeshGroup* g = TerrainTiles[0][0].groups; g; g = g->next) g->texture = &drawn;
  ASSERT_EQ(TerrainSegmentHit(hit, nullptr, pos, vel, 7), 1);
  EXPECT_NEAR(hit[0], pos[0], 0.01f);
  EXPECT_NEAR(hit[1], 100, 0.01f);
  EXPECT_NEAR(hit[2], pos[2], 0.01f);
  EXPECT_TRUE(TerrainSegmentCache[7].valid);
  float high[3] = {W(100), 400, W(500)};
  EXPECT_EQ(TerrainSegmentHit(hit, nullptr, high, vel, 7 + 200), 0);  // slot 207 is slot 7
  float outside[3] = {-5000, 10, -5000};
  EXPECT_EQ(TerrainSegmentHit(hit, nullptr, outside, vel, 3), 0);
}

TEST_F(GroundTest, SightLineOverTheRidgeFromEitherSide) {
  // Along local z = 600 the ground is level at 100 for local x 0..600, then rises to 180 at
  // local x 1000 (world x falls as local x grows); beyond it there is no ground.
  float z = W(600);
  struct Case {
    float pointLx, pointY, cameraLx, cameraY;
    int visible;
  } cases[] = {
      {550, 105, 1000, 400, 1},  // camera on the low-x side, high above the rise: seen
      {550, 101, 1000, 150, 0},  // the rise hides it
      {950, 171, 300, 400, 1},   // camera on the high-x side, over falling ground
      {1100, 10, 0, 120, 0},     // the rise hides it from the high-x side
  };
  for (const Case& c : cases) {
    TerrainViewer[0] = W(c.cameraLx), TerrainViewer[1] = c.cameraY, TerrainViewer[2] = z;
    EXPECT_EQ(TerrainVisibleFromViewer(W(c.pointLx), c.pointY, z, 0.1f, 5000), c.visible)
        << c.pointLx << " from " << c.cameraLx;
  }
  TerrainViewer[0] = W(0), TerrainViewer[1] = 500, TerrainViewer[2] = z;
  EXPECT_EQ(TerrainVisibleFromViewer(W(0) + 3000, 110, z, 0.1f, 2000), 0);  // too far
}

}  // namespace
