// The ground grid of a tile: its detail triangles binned by cell, so that the height query
// tests the few triangles of one cell instead of every triangle of the tile.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/mem.h"
#include "render/model.h"
#include "world/terrain.h"

namespace {

constexpr float kCellSize = TerrainTileSize / kTerrainGridCells;
// Triangle extents are widened by this much before binning, so that a point the inside test
// takes as in a triangle through rounding still finds it in the point's cell.
constexpr float kHair = 0.01f;

template <class Fn>
void ForEachTriangleCell(const MeshGroup* g, int f, Fn fn) {
  const GXVertex* v[3] = {&g->vertices[g->indices[f * 3]], &g->vertices[g->indices[f * 3 + 1]],
                          &g->vertices[g->indices[f * 3 + 2]]};
  float minX = std::min({v[0]->x, v[1]->x, v[2]->x}), maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
  float minZ = std::min({v[0]->z, v[1]->z, v[2]->z}), maxZ = std::max({v[0]->z, v[1]->z, v[2]->z});
  int x0 = TerrainGridCell(minX - kHair), x1 = TerrainGridCell(maxX + kHair);
  int z0 = TerrainGridCell(minZ - kHair), z1 = TerrainGridCell(maxZ + kHair);
  for (int cz = z0; cz <= z1; cz++)
    for (int cx = x0; cx <= x1; cx++) fn(cz * kTerrainGridCells + cx);
}

}  // namespace

int TerrainGridCell(float local) {
  float c = (local + kTerrainHalfTile) * (1.0f / kCellSize);
  // NaN and points beyond the tile fall to the nearest edge cell.
  if (!(c >= 0)) return 0;
  if (c >= kTerrainGridCells) return kTerrainGridCells - 1;
  return static_cast<int>(c);
}

void TerrainGridBuild(TerrainTile* tile) {
  constexpr int kCells = kTerrainGridCells * kTerrainGridCells;
  auto* start = static_cast<uint32_t*>(PoolAlloc(PoolSimShapeOther, sizeof(uint32_t) * (kCells + 1), 1));
  // Two passes: count each cell's triangles, then place them in file order.
  for (const MeshGroup* g = tile->groups; g; g = g->next)
    for (int f = 0; f < g->faceCount; f++) ForEachTriangleCell(g, f, [&](int c) { start[c + 1]++; });
  for (int c = 0; c < kCells; c++) start[c + 1] += start[c];
  TerrainGridTriangle* items = nullptr;
  if (start[kCells]) {
    items = static_cast<TerrainGridTriangle*>(
        PoolAlloc(PoolSimShapeOther, sizeof(TerrainGridTriangle) * start[kCells], 0));
    std::vector<uint32_t> fill(start, start + kCells);
    for (const MeshGroup* g = tile->groups; g; g = g->next)
      for (int f = 0; f < g->faceCount; f++)
        ForEachTriangleCell(g, f, [&](int c) {
          const uint16_t* idx = g->indices + f * 3;
          items[fill[c]++] = {&g->vertices[idx[0]], &g->vertices[idx[1]], &g->vertices[idx[2]], g->planes + f * 4};
        });
  }
  tile->gridStart = start;
  tile->gridTriangles = items;
}
