// The ground grid of a tile: its detail triangles binned by cell, so that the height query
// tests the few triangles of one cell instead of every triangle of the tile.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/mem.h"
#include "world/modeldata.h"
#include "world/terrain.h"

namespace {

constexpr float kCellSize = TerrainTileSize / kTerrainGridCells;
// Triangle extents are widened by this much before binning, so that a point the inside test
// takes as in a triangle through rounding still finds it in the point's cell.
constexpr float kHair = 0.01f;
// A triangle counts as a sliver when twice its area is below 1 square unit, or below this
// share of the square of its extent (a corner of less than about a thousandth of a degree).
constexpr double kSliverArea = 1.0, kSliverShape = 1e-5;

// Whether no point beyond one side of a triangle's extent can pass the inside test through
// rounding, so that the hair is not needed on that side. It holds when an edge p -> q runs
// along that side (both ends on it) with the triangle on its inner side: the inside test's
// value for that edge is then a zero product less a product of two numbers whose signs are
// exact (the distance beyond the side, and the edge's length along the other axis, at least
// 1 so that the product cannot vanish), and it is negative for every point beyond the side.
// A shorter list of a cell (here and in CellMayHold) is a subsequence of the longer one, in
// the same file order, that keeps every triangle a point of the cell can be in: the first
// that holds a point is the same triangle.
struct HairSides {
  bool lowX = true, highX = true, lowZ = true, highZ = true;
};

HairSides SidesNeedingHair(const GXVertex* const v[3], float minX, float maxX, float minZ, float maxZ) {
  HairSides h;
  for (int k = 0; k < 3; k++) {
    const GXVertex* p = v[k];
    const GXVertex* q = v[(k + 1) % 3];
    float dx = q->x - p->x, dz = q->z - p->z;
    if (p->x == q->x && p->x == minX && dz >= 1) h.lowX = false;
    if (p->x == q->x && p->x == maxX && dz <= -1) h.highX = false;
    if (p->z == q->z && p->z == minZ && dx <= -1) h.lowZ = false;
    if (p->z == q->z && p->z == maxZ && dx >= 1) h.highZ = false;
  }
  return h;
}

// Whether a point of cell (cx, cz) can be in a triangle whose corners run the way the inside
// test takes (its value for each edge is then at least 0 inside). The points the test takes as
// in the triangle through rounding lie within far less than the hair of it, and a point's cell
// through TerrainGridCell lies within far less than the hair of its bounds, so the cell is
// widened by the hair all round: when one edge has the whole widened cell beyond it (the
// edge's value, linear, is negative at its four corners), no point of the cell is in the
// triangle. The edge cells take every point beyond the tile's sides (a query's tile-local
// point lies within 1e9 of the tile, farther than which it is refused).
constexpr double kFarBeyond = 1e10;

bool CellMayHold(const GXVertex* const v[3], int cx, int cz) {
  auto Bounds = [](int c, double& lo, double& hi) {
    lo = c == 0 ? -kFarBeyond : c * static_cast<double>(kCellSize) - kTerrainHalfTile - kHair;
    hi = c == kTerrainGridCells - 1 ? kFarBeyond : (c + 1) * static_cast<double>(kCellSize) - kTerrainHalfTile + kHair;
  };
  double x[2], z[2];
  Bounds(cx, x[0], x[1]);
  Bounds(cz, z[0], z[1]);
  for (int k = 0; k < 3; k++) {
    const GXVertex* p = v[k];
    const GXVertex* q = v[(k + 1) % 3];
    double dx = static_cast<double>(q->x) - p->x, dz = static_cast<double>(q->z) - p->z;
    double largest = -HUGE_VAL;
    for (double cornerX : x)
      for (double cornerZ : z) largest = std::max(largest, (p->z - cornerZ) * dx - (p->x - cornerX) * dz);
    if (largest < -1e-6 * (std::fabs(dx) + std::fabs(dz))) return false;
  }
  return true;
}

template <class Fn>
void ForEachTriangleCell(const MeshGroup* g, int f, Fn fn) {
  const GXVertex* v[3] = {&g->vertices[g->indices[f * 3]], &g->vertices[g->indices[f * 3 + 1]],
                          &g->vertices[g->indices[f * 3 + 2]]};
  float minX = std::min({v[0]->x, v[1]->x, v[2]->x}), maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
  float minZ = std::min({v[0]->z, v[1]->z, v[2]->z}), maxZ = std::max({v[0]->z, v[1]->z, v[2]->z});
  // Mended: the corners of a sliver lie on one line (or all but), and the inside test takes
  // points along that line, beyond the sliver's extent, as in it; such a triangle is listed
  // in every cell, so that the grid answers as a scan of every triangle does.
  double cross = (static_cast<double>(v[1]->x) - v[0]->x) * (static_cast<double>(v[2]->z) - v[0]->z) -
                 (static_cast<double>(v[1]->z) - v[0]->z) * (static_cast<double>(v[2]->x) - v[0]->x);
  double span = std::max(static_cast<double>(maxX) - minX, static_cast<double>(maxZ) - minZ);
  if (!(std::fabs(cross) > std::max(kSliverArea, kSliverShape * span * span))) {
    for (int c = 0; c < kTerrainGridCells * kTerrainGridCells; c++) fn(c);
    return;
  }
  // A point's cell never decreases as its coordinate grows, so a side without the hair
  // needs only the cell of the extent itself.
  HairSides hair = SidesNeedingHair(v, minX, maxX, minZ, maxZ);
  int x0 = TerrainGridCell(hair.lowX ? minX - kHair : minX), x1 = TerrainGridCell(hair.highX ? maxX + kHair : maxX);
  int z0 = TerrainGridCell(hair.lowZ ? minZ - kHair : minZ), z1 = TerrainGridCell(hair.highZ ? maxZ + kHair : maxZ);
  // Corners that run the other way are never taken as holding a point; they keep their
  // whole extent, as the grid always listed them.
  bool inward = cross < 0;
  for (int cz = z0; cz <= z1; cz++)
    for (int cx = x0; cx <= x1; cx++)
      if (!inward || CellMayHold(v, cx, cz)) fn(cz * kTerrainGridCells + cx);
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
  // The cells of every triangle, found once in file order; then counted and placed by cell,
  // each cell keeping file order.
  struct Listed {
    int cell;
    const MeshGroup* group;
    int face;
  };
  std::vector<Listed> listed;
  for (const MeshGroup* g = tile->groups; g; g = g->next)
    for (int f = 0; f < g->faceCount; f++)
      ForEachTriangleCell(g, f, [&](int c) {
        listed.push_back({c, g, f});
        start[c + 1]++;
      });
  for (int c = 0; c < kCells; c++) start[c + 1] += start[c];
  TerrainGridTriangle* items = nullptr;
  if (start[kCells]) {
    items = static_cast<TerrainGridTriangle*>(
        PoolAlloc(PoolSimShapeOther, sizeof(TerrainGridTriangle) * start[kCells], 0));
    std::vector<uint32_t> fill(start, start + kCells);
    for (const Listed& l : listed) {
      const uint16_t* idx = l.group->indices + l.face * 3;
      items[fill[l.cell]++] = {&l.group->vertices[idx[0]], &l.group->vertices[idx[1]], &l.group->vertices[idx[2]],
                               l.group->planes + l.face * 4};
    }
  }
  tile->gridStart = start;
  tile->gridTriangles = items;
}
