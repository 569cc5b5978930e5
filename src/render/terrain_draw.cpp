// Terrain drawing around the viewer (detail meshes near, one-texture ground far, the edge model
// outside the grid) and the forests and deer scattered on tiles near the eye.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "app/config.h"
#include "app/mem.h"
#include "gx/gxtex.h"
#include "render/ambient.h"
#include "render/model.h"
#include "render/scenebounds.h"
#include "render/terrain_draw.h"
#include "render/visual.h"
#include "sky/skybright.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

// Draws the terrain tiles inside the scene bounds and fills the near ones with forests and deer.
// TerrainUpdateAroundViewer drives it: tiles that do not exist get the edge model, and visible
// ones get either their detailed groups or a single-texture ground, by distance. TerrainScatter
// then populates close tiles, with ForestCreate and ForestTrees keeping the tree positions in a
// map beside the entities. SceneBounds has to be filled for the frame before the update runs.
float TerrainMaterial[17] = {0.28f, 0.28f, 0.23f, 1.0f, 0.8f, 0.8f, 0.7f, 1.0f, 0.12f,
                             0.12f, 0.12f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f};

namespace {

constexpr float kPi = 3.14159265358979f;

enum : int { kStateAddressV = 1, kStateAddressU = 0, kStateDetail = 14, kStateMinFilter = 9, kStateMagFilter = 8 };

// Tiles count from 1, so tile 1 begins at coordinate 0; the tile array is indexed with t - 1 for
// the same reason.
float TileCentre(int t) { return static_cast<float>(t - 1) * TerrainTileSize + kTerrainHalfTile; }

int TextureKind() { return ConfigValues.megsOfTextureMem < 4 ? 18 : 6; }

// The scatter's own generator: every tile starts from tx * tz, so it gets the same forests and
// deer on every visit.
struct Lcg {
  uint32_t state;
  // The state wraps at 32 bits and the result lies in 0..n-1, so n must not be 0. Tile (2, 3)
  // starts from 6 and its first Next(4004) gives 505; tile (3, 2) has the same product and so the
  // same sequence.
  uint32_t Next(uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return state % n;
  }
};

// `trees` holds x, y, z triples in pool memory. The id is kept beside it so that another object at
// the same address is not taken for the old forest.
struct ForestRecord {
  uint32_t id;
  float* trees;
  int count;
};
std::unordered_map<const BehaviourObject*, ForestRecord>& Forests() {
  static std::unordered_map<const BehaviourObject*, ForestRecord> forests;
  return forests;
}

}  // namespace

// Writes the ground height into the caller's `centre`. The tree slots are only reserved here; the
// caller fills them through ForestTrees. Returns null, with nothing allocated, when the entity
// type is missing.
BehaviourObject* ForestCreate(float centre[3], int count) {
  centre[1] = TerrainHeightAt(centre, nullptr);
  EntityType* type = EntityTypeGet("LARGEPINE");
  if (!type) return nullptr;
  auto* forest = EntityNew<BehaviourObject>();
  forest->type = type;
  auto* trees = static_cast<float*>(PoolAlloc(PoolSimHeavyUsage, sizeof(float) * 3 * std::max(count, 1), 1));
  // This clears position, velocity and attitude among others, so the forest's own values must be
  // set after it.
  EntitySetupVisual(forest, 0);
  forest->flags = 0;
  forest->id = 0;
  for (int i = 0; i < 3; i++) forest->position[i] = centre[i], forest->velocity[i] = 0, forest->attitude[i] = 0;
  forest->life = 9000;
  forest->source = 0;
  EntityAdd(forest, 1, -1);
  forest->flags |= kEntityForest;
  // Recorded after EntityAdd, so that the stored id is the one the forest carries once registered.
  Forests()[forest] = ForestRecord{forest->id, trees, count};
  return forest;
}

float* ForestTrees(BehaviourObject* forest, int* count) {
  auto it = Forests().find(forest);
  if (it == Forests().end() || it->second.id != forest->id) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = it->second.count;
  return it->second.trees;
}

// Drops only the records, not the pool memory; ForestTrees then answers null for the forests made
// before.
void TerrainForgetForests() { Forests().clear(); }

void TerrainScatter(int tx, int tz) {
  TerrainTile& tile = TerrainTiles[tx - 1][tz - 1];
  // The setting comes from the settings file: a huge value would overflow the counts (and ask
  // for billions of trees), so it is held far above anything the options page sets.
  int detail = std::clamp(ConfigValues.culturalDetail, -1000, kCulturalDetailMax);
  // Detail 1 gives 9 forests of 8 trees, detail -3 gives 1 of 4. From -4 down n is negative, and a
  // tile whose counts start at 0 gets nothing.
  int n = 2 * detail + 7, m = detail + 7;
  float cx = TileCentre(tx), cz = TileCentre(tz);
  // The count stored at the end is compared with n, so a filled tile is left alone until a higher
  // detail raises n.
  if (tile.forestCount < n && detail != 0) {
    Lcg r{static_cast<uint32_t>(tx * tz)};
    for (int i = 0; i < n; i++) {
      float centre[3];
      centre[0] = cx - kTerrainHalfTile + static_cast<float>(r.Next(4004));
      centre[2] = cz - kTerrainHalfTile + static_cast<float>(r.Next(4004));
      centre[1] = 0;
      BehaviourObject* forest = ForestCreate(centre, m);
      int count = 0;
      float* trees = forest ? ForestTrees(forest, &count) : nullptr;
      // The numbers are drawn even when the forest could not be made, so the forests after it
      // still land in the same places.
      for (int t = 0; t < m; t++) {
        float p[3];
        p[0] = centre[0] - 200 + static_cast<float>(r.Next(400));
        p[2] = centre[2] - 200 + static_cast<float>(r.Next(400));
        p[1] = TerrainHeightAt(p, nullptr);
        if (trees && t < count) std::memcpy(trees + t * 3, p, sizeof p);
      }
    }
    tile.forestCount = n;
  }
  if (tile.deerCount < n && ConfigValues.numDeer != 0) {
    // Starting the generator again keeps the deer independent of whether the forests were made on
    // this visit.
    Lcg r{static_cast<uint32_t>(tx * tz)};
    for (int i = 0; i < n; i++) {
      float x = cx - kTerrainHalfTile + static_cast<float>(r.Next(4004));
      float z = cz - kTerrainHalfTile + static_cast<float>(r.Next(4004));
      DeerSpawn(x, 0, z, 9000, 0);
    }
    tile.deerCount = n;
  }
}

void TerrainDrawTileGroups(int tx, int tz, float distance, const float centre[3], int clipCodes) {
  TerrainTile& tile = TerrainTiles[tx - 1][tz - 1];
  GXC* c = GXCurrentContext;
  GXPushMatrix();
  GXTranslate(centre[0], 0, centre[2]);
  GXRotateY(kPi);
  uint32_t minFilter = GXGetState(kStateMinFilter), magFilter = GXGetState(kStateMagFilter);
  GXSetState(kStateMinFilter, static_cast<uint32_t>(c->bestMinFilter));
  GXSetState(kStateMagFilter, static_cast<uint32_t>(c->bestMagFilter));
  // Picks the detail state below. At distance 4500 this is 6300, giving 9, but in view mode 6 it
  // is 7200, giving 8.
  float m = distance * (ViewMain.mode == 6 ? 1.6f : 1.4f);
  int pushed = 0, last = -1;
  for (MeshGroup* g = tile.groups; g; g = g->next) {
    // The texture changes only where the index does, so neighbouring groups share one push; the
    // old texture is popped first, which keeps at most one on the stack.
    if (g->textureIndex != last) {
      if (pushed) GXPopTexture(), pushed--;
      GXSetState(kStateDetail, m < 6600 ? 9 : m < 9800 ? 8 : 7);
      if (!g->texture && g->textureIndex >= 0 && g->textureIndex < tile.textureCount)
        g->texture = GXLoadTexture(tile.textureNames[g->textureIndex], TextureKind(), 515);
      GXPushTexture(g->texture);
      pushed++;
      last = g->textureIndex;
    }
    GXTLR_TriList(g->vertices, g->vertexCount, g->indices, g->faceCount * 3, g->planes, clipCodes);
  }
  while (pushed--) GXPopTexture();
  GXSetState(kStateMinFilter, minFilter);
  GXSetState(kStateMagFilter, magFilter);
  GXPopMatrix();
}

void TerrainDrawTileGround(int tx, int tz, const float centre[3], int clipCodes) {
  TerrainTile& tile = TerrainTiles[tx - 1][tz - 1];
  if (!tile.groundTriangleCount) return;  // a tile without a file has no ground to draw
  GXPushMatrix();
  GXTranslate(centre[0], 0, centre[2]);
  GXRotateY(kPi);
  if (!tile.groundTexture) {
    // Tile (3, 12) loads "x003_y012", once, on its first drawing.
    char name[16];
    std::snprintf(name, sizeof name, "x%.3d_y%.3d", tx, tz);
    tile.groundTexture = GXLoadTexture(name, 6, 3);
  }
  GXPushTexture(tile.groundTexture);
  GXSetState(kStateAddressV, 3);
  GXSetState(kStateAddressU, 3);
  GXTLR_TriList(tile.groundVertices, tile.groundVertexCount, tile.groundIndices, tile.groundTriangleCount * 3,
                tile.groundPlanes, clipCodes);
  // Both address states are set to 1, not back to what they were before the call.
  GXSetState(kStateAddressV, 1);
  GXSetState(kStateAddressU, 1);
  GXPopTexture();
  GXPopMatrix();
}

void TerrainDrawEdge(int tx, int tz) {
  if (!TerrainEdgeModel || !TerrainEdgeModel->nodes || !TerrainEdgeModel->nodes[0].groups) return;
  GXC* c = GXCurrentContext;
  GXPushMatrix();
  GXTranslate(TileCentre(tx), 0, TileCentre(tz));
  GXRotateY(kPi);
  uint32_t minFilter = GXGetState(kStateMinFilter), magFilter = GXGetState(kStateMagFilter);
  GXSetState(kStateMinFilter, static_cast<uint32_t>(c->bestMinFilter));
  GXSetState(kStateMagFilter, static_cast<uint32_t>(c->bestMagFilter));
  GXSetState(kStateDetail, 9);
  GXPushTextureByName("forest", TextureKind(), 515);
  MeshGroup* g = TerrainEdgeModel->nodes[0].groups;
  GXTLR_TriList(g->vertices, g->vertexCount, g->indices, g->faceCount * 3, g->planes, 1);
  GXPopTexture();
  GXSetState(kStateMinFilter, minFilter);
  GXSetState(kStateMagFilter, magFilter);
  GXPopMatrix();
}

void TerrainUpdateAroundViewer() {
  GXC* c = GXCurrentContext;
  if (!c) return;
  float eye[3];
  ViewGetEye(eye);
  bool popUp = ViewCurrent != 0;
  float e = 0.3f * SkySceneBrightness();
  TerrainMaterial[12] = TerrainMaterial[13] = TerrainMaterial[14] = e;
  // Overwrites the current material in place, with no push, so there is nothing to pop and later
  // drawing with that material sees these values.
  if (c->currentMaterial) std::memcpy(c->currentMaterial, TerrainMaterial, sizeof TerrainMaterial);
  // Mended: bounds that are no number (a view eye that is none) went through the clamp as they
  // were, into the integer conversion; such a view pages and draws no tile.
  const SceneBoundsRecord& b = SceneBounds;
  if (std::isnan(b.minX) || std::isnan(b.maxX) || std::isnan(b.minZ) || std::isnan(b.maxZ)) return;
  // The clamp keeps the conversion in range and the loops short for far-off bounds. The cast cuts
  // toward zero, so a point half a tile below 0 still gives tile 1.
  auto tileOf = [](float v) {
    float t = std::clamp(v / TerrainTileSize, -1000.0f, 1000.0f);
    return static_cast<int>(t) + 1;
  };
  int x0 = tileOf(SceneBounds.minX), x1 = tileOf(SceneBounds.maxX);
  int z0 = tileOf(SceneBounds.minZ), z1 = tileOf(SceneBounds.maxZ);
  // Goes two tiles past the bounds and must run before they are cut to the grid, because the edge
  // model belongs outside it.
  for (int x = x0 - 2; x <= x1 + 2; x++)
    for (int z = z0 - 2; z <= z1 + 2; z++)
      if (!TerrainTileExists(x, z)) TerrainDrawEdge(x, z);
  x0 = std::max(x0, 1), x1 = std::min(x1, kTerrainTilesX);
  z0 = std::max(z0, 1), z1 = std::min(z1, kTerrainTilesZ);
  for (int x = x0; x <= x1; x++)
    for (int z = z0; z <= z1; z++) {
      float centre[3] = {TileCentre(x), 0, TileCentre(z)};
      float lo[3] = {centre[0] - 2012, 0, centre[2] - 2012}, hi[3] = {centre[0] + 2012, 1100, centre[2] + 2012};
      int clip = 0;
      if (!GXBoxOutcodes(&clip, lo, hi)) continue;
      // Has to come before the drawing and scattering, which read the tile straight from the
      // array.
      TerrainTileGet(x, z);
      float dx = eye[0] - centre[0], dz = eye[2] - centre[2];
      float d = std::sqrt(dx * dx + dz * dz);
      // Eye height counts for a fifth in choosing the look, while `d` stays horizontal for the
      // scatter. With d 12000 and the eye at 1000, m is 12200 and the detailed groups draw; the
      // 1.9 of the other views makes it 23180, which takes the plain ground.
      float m = d + 0.2f * std::fabs(eye[1]);
      if (popUp) d *= 1.9f, m *= 1.9f;
      if (ConfigValues.resolution == 0) d *= 1.2f, m *= 1.2f;
      if (m < 13100)
        TerrainDrawTileGroups(x, z, m, centre, clip);
      else
        TerrainDrawTileGround(x, z, centre, clip);
      if (d < 4400) TerrainScatter(x, z);
    }
}
