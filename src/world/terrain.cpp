// Terrain tiles: the tile table, the tile file reader, loading on demand and the mission reset.
#include "world/terrain.h"
#include "platform/bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/config.h"
#include "app/mem.h"
#include "app/res.h"
#include "gx/gxtex.h"
#include "world/registry.h"
#include "world/classes.h"
#include "world/modeldata.h"
#include "world/upcalls.h"

TerrainTile TerrainTiles[kTerrainTilesX][kTerrainTilesZ];
Model* TerrainEdgeModel = nullptr;

namespace {

bool Fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(std::string* error, const char* format, ...) {
  if (error) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *error = text;
  }
  return false;
}


// A read position over the image that never passes its end.
// The furthest a tile's vertex may lie from the tile's origin, in each axis.
constexpr float kTilePositionLimit = 1.0e6f;

struct Reader {
  const uint8_t* p;
  size_t size, at = 0;
  bool Has(size_t n) const { return n <= size - at; }
};

// One group block, read and checked; the arrays are filled when `out` is given.
struct Block {
  uint16_t v = 0, f = 0;
  uint8_t texture = 0;
  std::vector<GXVertex> vertices;
  std::vector<uint16_t> indices;
};

bool ReadBlock(Reader& r, Block* b, const char* what, std::string* error) {
  if (!r.Has(5)) return Fail(error, "%s: the file ends in the block header", what);
  b->v = LeU16(r.p + r.at);
  b->f = LeU16(r.p + r.at + 2);
  b->texture = r.p[r.at + 4];
  r.at += 5;
  // The mesh records count in signed 16-bit words.
  if (b->v > 32767 || b->f > 32767) return Fail(error, "%s: %u vertices and %u triangles (at most 32767)", what, b->v, b->f);
  size_t vbytes = size_t{b->v} * 32;
  if (!r.Has(vbytes + 1)) return Fail(error, "%s: %u vertices run past the end of the file", what, b->v);
  b->vertices.resize(b->v);
  for (uint16_t i = 0; i < b->v; i++) {
    const uint8_t* q = r.p + r.at + size_t{i} * 32;
    GXVertex& g = b->vertices[i];
    g = GXVertex{};
    g.x = LeF32(q), g.y = LeF32(q + 4), g.z = LeF32(q + 8);
    g.nx = LeF32(q + 12), g.ny = LeF32(q + 16), g.nz = LeF32(q + 20);
    g.u = LeF32(q + 24), g.v = LeF32(q + 28);
    // A value that is not a finite number would put whatever stands on the ground at a height
    // that is not a number: the tile is refused.
    for (float f : {g.x, g.y, g.z, g.nx, g.ny, g.nz, g.u, g.v})
      if (!std::isfinite(f)) return Fail(error, "%s: vertex %u holds a value that is not a finite number", what, i);
    // Mended: a finite but huge position (a height of 1e38) passed, and the ground's plane
    // arithmetic overflowed on it: the height there read infinite and the ground's normal not a
    // number, which the aircraft and vehicles standing on it took up. A tile spans a few
    // thousand units; a position beyond a million is no place on the ground and is refused.
    for (float f : {g.x, g.y, g.z})
      if (!(std::fabs(f) <= kTilePositionLimit))
        return Fail(error, "%s: vertex %u lies %g units out, beyond %g", what, i, double(f), double(kTilePositionLimit));
  }
  r.at += vbytes;
  bool narrow = r.p[r.at++] != 0;
  size_t n = size_t{b->f} * 3, ibytes = n * (narrow ? 1 : 2);
  if (!r.Has(ibytes)) return Fail(error, "%s: %u triangles run past the end of the file", what, b->f);
  b->indices.resize(n);
  for (size_t i = 0; i < n; i++) {
    uint16_t x = narrow ? r.p[r.at + i] : LeU16(r.p + r.at + i * 2);
    if (x >= b->v) return Fail(error, "%s: index %u outside its %u vertices", what, x, b->v);
    b->indices[i] = x;
  }
  r.at += ibytes;
  return true;
}

struct ParsedTile {
  uint8_t textureCount = 0;
  const uint8_t* names = nullptr;
  std::vector<Block> groups;
  Block ground;
};

bool ReadTile(const void* data, size_t size, ParsedTile* t, std::string* error) {
  if (!data) return Fail(error, "no data");
  Reader r{static_cast<const uint8_t*>(data), size};
  if (!r.Has(1)) return Fail(error, "empty file");
  t->textureCount = r.p[r.at++];
  if (!r.Has(size_t{t->textureCount} * 32)) return Fail(error, "%u texture names run past the end", t->textureCount);
  t->names = r.p + r.at;
  for (int i = 0; i < t->textureCount; i++)
    if (!std::memchr(t->names + i * 32, 0, 32)) return Fail(error, "texture name %d is not terminated", i);
  r.at += size_t{t->textureCount} * 32;
  if (!r.Has(1)) return Fail(error, "the file ends before the group count");
  int g = r.p[r.at++];
  t->groups.resize(g);
  char what[32];
  for (int i = 0; i < g; i++) {
    std::snprintf(what, sizeof what, "group %d", i);
    if (!ReadBlock(r, &t->groups[i], what, error)) return false;
    if (t->groups[i].texture >= t->textureCount)
      return Fail(error, "group %d: texture %u outside the %u names", i, t->groups[i].texture, t->textureCount);
  }
  return ReadBlock(r, &t->ground, "ground mesh", error);
}

template <class T>
T* PoolCopy(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  auto* out = static_cast<T*>(PoolAlloc(PoolSimShapeOther, sizeof(T) * v.size(), 0));
  std::memcpy(out, v.data(), sizeof(T) * v.size());
  return out;
}

float* Planes(const GXVertex* v, const uint16_t* idx, int triangles) {
  auto* planes = static_cast<float*>(PoolAlloc(PoolSimShapeOther, sizeof(float) * 4 * (triangles ? triangles : 1), 1));
  if (triangles) GXTrianglePlanes(planes, v, idx, triangles * 3);
  return planes;
}

}  // namespace

int TerrainTileNumber(float c) { return static_cast<int>(c / TerrainTileSize) + 1; }

bool TerrainTileExists(int tx, int tz) { return tx >= 1 && tx <= kTerrainTilesX && tz >= 1 && tz <= kTerrainTilesZ; }

void TerrainTileName(char out[16], int tx, int tz) { std::snprintf(out, 16, "x%.3d_y%.3d.q5t", tx % 1000, tz % 1000); }

bool TerrainTileCheck(const void* data, size_t size, std::string* error) {
  ParsedTile t;
  return ReadTile(data, size, &t, error);
}

bool TerrainTileParse(const void* data, size_t size, TerrainTile* tile, std::string* error) {
  ParsedTile t;
  int32_t forests = tile->forestCount, deer = tile->deerCount, loaded = tile->loaded;
  *tile = TerrainTile{};
  tile->forestCount = forests, tile->deerCount = deer, tile->loaded = loaded;
  if (!ReadTile(data, size, &t, error)) return false;
  tile->textureCount = t.textureCount;
  if (t.textureCount) {
    tile->textureNames = static_cast<char(*)[32]>(PoolAlloc(PoolSimShapeOther, size_t{t.textureCount} * 32, 0));
    std::memcpy(tile->textureNames, t.names, size_t{t.textureCount} * 32);
  }
  MeshGroup** link = &tile->groups;
  for (const Block& b : t.groups) {
    auto* m = static_cast<MeshGroup*>(PoolAlloc(PoolSimShapeOther, sizeof(MeshGroup), 1));
    m->vertices = PoolCopy(b.vertices);
    m->indices = PoolCopy(b.indices);
    m->vertexCount = static_cast<int16_t>(b.v);
    m->faceCount = static_cast<int16_t>(b.f);
    m->textureIndex = b.texture;
    m->texture = nullptr;
    m->planes = Planes(m->vertices, m->indices, b.f);
    *link = m;
    link = &m->next;
  }
  tile->groundVertices = PoolCopy(t.ground.vertices);
  tile->groundIndices = PoolCopy(t.ground.indices);
  tile->groundVertexCount = t.ground.v;
  tile->groundTriangleCount = t.ground.f;
  tile->groundPlanes = Planes(tile->groundVertices, tile->groundIndices, t.ground.f);
  TerrainGridBuild(tile);
  return true;
}

bool TerrainTileLoad(const char* fileName, TerrainTile* tile) {
  if (!PoolSimShapeOther) return false;  // no session: the ground stays empty
  uint32_t size = 0;
  void* data = ResLoadFile(fileName, &size, PoolFILM, 0);
  // A failed load is caught before anything is parsed; the tile then stays empty (outside the
  // data's region that is the normal case, and not reported).
  if (!data) return false;
  std::string error;
  bool ok = TerrainTileParse(data, size, tile, &error);
  PoolFree(data);
  if (!ok) std::fprintf(stderr, "Terrain tile %s: %s\n", fileName, error.c_str());
  return ok;
}

TerrainTile* TerrainTileGet(int tx, int tz) {
  TerrainTile* t = &TerrainTiles[tx - 1][tz - 1];
  // Outside a session there is nothing to load into: the tile stays empty and unloaded.
  if (!t->loaded && PoolSimShapeOther) {
    char name[16];
    TerrainTileName(name, tx, tz);
    TerrainTileLoad(name, t);
    t->loaded = 1;
  }
  return t;
}

void TerrainForgetAll() {
  // The tiles' records, the edge model, the forests and every cached triangle lie in the
  // session's pools, which go next: a query after this finds nothing of them and answers the
  // values of ground outside the grid.
  TerrainEdgeModel = nullptr;
  WorldUp.TerrainForgetForests();
  for (TerrainTriangleRef& e : TerrainHeightCache) e.valid = 0;
  for (TerrainTriangleRef& e : TerrainSegmentCache) e.valid = 0;
  for (auto& column : TerrainTiles)
    for (TerrainTile& t : column) t = TerrainTile{};
}

void TerrainReset() {
  // The edge model is optional scenery: without it (or without the session's pools) the
  // grid is drawn without its surround.
  TerrainEdgeModel = nullptr;
  if (PoolSimShapeData && PoolSimShapeOther) {
    std::string error;
    TerrainEdgeModel = WorldUp.ModelTryLoad("edge.q5d", 1.0f, &error);
    if (!TerrainEdgeModel) std::fprintf(stderr, "Terrain edge model edge.q5d: %s\n", error.c_str());
  }
  if (TerrainEdgeModel && TerrainEdgeModel->nodes) {
    ModelNode& root = TerrainEdgeModel->nodes[0];
    for (MeshGroup* g = root.groups; g; g = g->next)
      for (int i = 0; i < g->vertexCount; i++) g->vertices[i].nx = 0, g->vertices[i].ny = 1, g->vertices[i].nz = 0;
  }
  WorldUp.TerrainForgetForests();
  for (TerrainTriangleRef& e : TerrainHeightCache) e.valid = 0;
  for (TerrainTriangleRef& e : TerrainSegmentCache) e.valid = 0;
  for (auto& column : TerrainTiles)
    for (TerrainTile& t : column) {
      // The previous mission's records went with its pools.
      t = TerrainTile{};
    }
  Entity* player = PlayerAircraft;
  if (player) {
    int tx = TerrainTileNumber(player->position[0]), tz = TerrainTileNumber(player->position[2]);
    int range = ConfigValues.viewRange;
    int r = range <= 32 ? 4 : range <= 64 ? 7 : 9;
    for (int x = std::max(tx - r, 1); x <= std::min(tx + r, kTerrainTilesX); x++)
      for (int z = std::max(tz - r, 1); z <= std::min(tz + r, kTerrainTilesZ); z++) TerrainTileGet(x, z);
  }
}
