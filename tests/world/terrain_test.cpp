// The tile reader: sample tiles, both index widths, tiles without detail groups, bad tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "datakit/lib/terrain.h"
#include "render/model.h"
#include "session_fixture.h"
#include "world/terrain.h"

namespace {

using datakit::TileBlock;
using datakit::TileDesc;

// Each test starts with an empty tile table and model cache and forgets its tiles and models
// before the base fixture closes, so what one test pages in cannot answer for the next.
class TerrainTest : public worldtest::DataTest {
 protected:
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
};

// Overwrites four bytes in place through memcpy, because the offsets in an encoded tile need not
// be aligned for a float. The caller keeps at + 4 within the vector.
void PutFloat(std::vector<uint8_t>& b, size_t at, float f) { std::memcpy(&b[at], &f, 4); }

// One triangle with heights 10, 20 and 30 and normals straight up. Each vertex is x, y, z, normal,
// u, v: eight floats, so 32 bytes in the file. The texture number indexes the tile's own name
// list, so it must be below the count of names there.
TileBlock Triangle(bool narrow, uint8_t texture) {
  TileBlock b;
  b.texture = texture;
  b.narrowIndices = narrow;
  b.vertices = {{0, 10, 0, 0, 1, 0, 0, 0}, {0, 20, 100, 0, 1, 0, 0, 1}, {100, 30, 0, 0, 1, 0, 1, 0}};
  b.indices = {0, 1, 2};
  return b;
}

TEST_F(TerrainTest, SampleTileAndEdgeModelLoad) {
  ASSERT_NE(TerrainEdgeModel, nullptr);
  EXPECT_EQ(TerrainEdgeModel->nodes[0].groups->vertices[0].ny, 1.0f);
  TerrainTile* t = TerrainTileGet(datakit::kSampleTileX0, datakit::kSampleTileZ0);
  EXPECT_EQ(t->loaded, 1);
  EXPECT_EQ(t->textureCount, 4);
  EXPECT_STREQ(t->textureNames[1], "river");
  int groups = 0, triangles = 0;
  // The triangles are summed over the whole list, so the check on 16 * 16 * 2 = 512 holds however
  // they are split among the groups.
  for (MeshGroup* g = t->groups; g; g = g->next, groups++) triangles += g->faceCount;
  EXPECT_GE(groups, 2);
  EXPECT_EQ(triangles, 16 * 16 * 2);
  EXPECT_EQ(t->groundTriangleCount, 32);
  EXPECT_EQ(t->groundTexture, nullptr);
}

TEST_F(TerrainTest, IndexWidthsReadAlikeAndGroupsMayBeAbsent) {
  TileDesc d;
  d.textures = {"grass", "road"};
  // The same triangle is stored once with narrow and once with wide indices; both must come out as
  // equal uint16_t triples.
  d.groups = {Triangle(true, 0), Triangle(false, 1)};
  d.ground = Triangle(false, 0);
  std::vector<uint8_t> bytes = datakit::EncodeTile(d);
  TerrainTile tile{};
  std::string error;
  ASSERT_TRUE(TerrainTileParse(bytes.data(), bytes.size(), &tile, &error)) << error;
  MeshGroup* a = tile.groups;
  ASSERT_TRUE(a && a->next);
  EXPECT_EQ(a->textureIndex, 0);
  EXPECT_EQ(a->next->textureIndex, 1);
  EXPECT_EQ(0, std::memcmp(a->indices, a->next->indices, 3 * sizeof(uint16_t)));
  EXPECT_EQ(a->vertices[2].x, 100.0f);
  EXPECT_EQ(a->vertices[2].u, 1.0f);

  // The second parse goes into the tile that still holds two groups, so the null list below also
  // shows that old groups do not stay behind.
  d.groups.clear();
  bytes = datakit::EncodeTile(d);
  bytes.push_back(0xEE);  // anything after the ground mesh is ignored
  ASSERT_TRUE(TerrainTileParse(bytes.data(), bytes.size(), &tile, &error)) << error;
  EXPECT_EQ(tile.groups, nullptr);
  EXPECT_EQ(tile.groundTriangleCount, 1);
}

TEST_F(TerrainTest, BadTilesAreRejectedAndLeaveNoGround) {
  TileDesc d;
  d.textures = {"grass"};
  d.groups = {Triangle(false, 0)};
  d.ground = Triangle(true, 0);
  const std::vector<uint8_t> good = datakit::EncodeTile(d);
  // One byte of texture count, one 32-byte name and one byte of group count put the first group at
  // 34. Its vertices begin 5 bytes further on, after the vertex count at + 1 and the texture index
  // at + 4. One byte separates the vertices from the indices, so the "index" case turns the first
  // index into 3, one past the last vertex.
  const size_t group = 1 + 32 + 1;  // first group block
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  } cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"cut in the ground", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); }},
      {"name", [](std::vector<uint8_t>& b) { std::memset(&b[1], 'g', 32); }},
      {"texture count", [](std::vector<uint8_t>& b) { b[0] = 200; }},
      {"group count", [](std::vector<uint8_t>& b) { b[33] = 9; }},
      {"texture index", [&](std::vector<uint8_t>& b) { b[group + 4] = 1; }},
      {"vertex count", [&](std::vector<uint8_t>& b) { b[group + 1] = 0x7F; }},
      {"index", [&](std::vector<uint8_t>& b) { b[group + 5 + 3 * 32 + 1] = 3; }},
      {"NaN height", [&](std::vector<uint8_t>& b) { PutFloat(b, group + 5 + 4, std::nanf("")); }},
      {"infinite x", [&](std::vector<uint8_t>& b) { PutFloat(b, group + 5 + 32, INFINITY); }},
      {"infinite normal", [&](std::vector<uint8_t>& b) { PutFloat(b, group + 5 + 64 + 16, -INFINITY); }},
      {"NaN texture u", [&](std::vector<uint8_t>& b) { PutFloat(b, group + 5 + 24, std::nanf("")); }},
      {"NaN in the ground", [&](std::vector<uint8_t>& b) { PutFloat(b, b.size() - 3 - 1 - 3 * 32 + 4, std::nanf("")); }},
      // Finite, but far past any ground: the height there would read infinite.
      {"huge height in the ground", [&](std::vector<uint8_t>& b) { PutFloat(b, b.size() - 3 - 1 - 3 * 32 + 4, 3e38f); }},
      {"huge z", [&](std::vector<uint8_t>& b) { PutFloat(b, group + 5 + 8, -1e20f); }},
  };
  std::string error;
  // The unspoiled tile has to pass first; otherwise the rejections below would prove nothing about
  // the spoiled bytes.
  ASSERT_TRUE(TerrainTileCheck(good.data(), good.size(), &error)) << error;
  for (const Case& c : cases) {
    // Every case spoils a fresh copy, and the message is cleared so that one left by an earlier
    // case cannot pass for this one's.
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    error.clear();
    EXPECT_FALSE(TerrainTileCheck(bytes.data(), bytes.size(), &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Loaded through the game: the tile answers like uncovered ground.
  std::vector<uint8_t> bytes = good;
  // The tile names one texture, so index 1 is out of range, as in the "texture index" case.
  bytes[group + 4] = 1;
  datakit::WriteFile(dir_ / "DATA" / "x002_y002.q5t", bytes.data(), bytes.size());
  ResMountPattern("DATA\\x002_y002.q5t");
  // Tiles are 4004 wide, so 5996 on both axes lies in the second tile each way, which is
  // TerrainTiles[1][1] and the file x002_y002.
  float p[3] = {4004 + 2002 - 10, 0, 4004 + 2002 - 10};
  EXPECT_EQ(TerrainHeightAt(p, nullptr), 0.0f);
  // A refused tile still counts as loaded; the null groups and ground are what tell it from a good
  // one.
  EXPECT_EQ(TerrainTiles[1][1].loaded, 1);
  EXPECT_EQ(TerrainTiles[1][1].groups, nullptr);
  EXPECT_EQ(TerrainTiles[1][1].groundVertices, nullptr);

  // A ground whose height is huge: refused as well, so the height and the ground's normal
  // there stay finite.
  TerrainForgetAll();
  // The refused tile is dropped here so that the next height query reads the rewritten file.
  TerrainReset();
  TileBlock wide;  // over the whole tile
  // 3e38 is itself a finite float, but the largest is about 3.4e38, so scaling it by a tile's
  // width overflows to infinity.
  wide.vertices = {{-3000, 10, -3000, 0, 1, 0, 0, 0}, {-3000, 3e38f, 3000, 0, 1, 0, 0, 1}, {3000, 30, -3000, 0, 1, 0, 1, 0}};
  wide.indices = {0, 1, 2};
  d.groups = {wide};
  d.ground = wide;
  bytes = datakit::EncodeTile(d);
  datakit::WriteFile(dir_ / "DATA" / "x002_y002.q5t", bytes.data(), bytes.size());
  ResMountPattern("DATA\\x002_y002.q5t");
  // The points are the tile's centre, 6006 on both axes, and one 500 further along each.
  for (float at : {4004.0f + 2002, 4004.0f + 2002 + 500}) {
    float q[3] = {at, 0, at};
    float n[3] = {0, 1, 0};
    float h = TerrainHeightAt(q, n);
    EXPECT_TRUE(std::isfinite(h) && std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2])) << at;
  }
}

}  // namespace

