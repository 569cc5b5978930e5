// Ground queries over the detail meshes of the terrain tiles: height and normal under a point,
// segment hits and sight lines, each with a cache of the last triangle found.
#include <cmath>
#include <cstring>

#include "app/clock.h"
#include "gx/gxtex.h"
#include "world/modeldata.h"
#include "world/terrain.h"

TerrainTriangleRef TerrainHeightCache[kTerrainHeightCacheSize];
TerrainTriangleRef TerrainSegmentCache[kTerrainSegmentCacheSize];
float TerrainViewer[3];

namespace {

float TileCentre(int t) { return static_cast<float>(t - 1) * TerrainTileSize + kTerrainHalfTile; }

// Cache slot of a point: a tenth of its distance from the origin, by the shift square root.
int HeightSlot(float x, float z) {
  float s = x * x + z * z;
  uint32_t bits;
  std::memcpy(&bits, &s, 4);
  bits = (bits >> 1) + (0x3F800000u >> 1);
  float r;
  std::memcpy(&r, &bits, 4);
  double k = 0.1 * static_cast<double>(r);
  if (!(k >= 0 && k < 4e18)) k = 0;  // a point far outside the world
  // Rounded to the nearest whole number, ties to even, as nearbyint does in the default
  // rounding mode; adding and taking off 2^52 does it without a call.
  if (k < 0x1p52) k = (k + 0x1p52) - 0x1p52;
  return static_cast<int>(static_cast<int64_t>(k) % kTerrainHeightCacheSize);
}

void ToLocal(float out[4], const float in[4], int tx, int tz) {
  out[0] = TileCentre(tx) - in[0];
  out[1] = in[1];
  out[2] = TileCentre(tz) - in[2];
  out[3] = in[3];
}

}  // namespace

int TerrainPointInTriangle(float lx, float lz, const GXVertex* a, const GXVertex* b, const GXVertex* c) {
  auto e = [&](const GXVertex* p, const GXVertex* q) {
    return (p->z - lz) * (q->x - p->x) - (p->x - lx) * (q->z - p->z);
  };
  return e(a, b) >= 0 && e(b, c) >= 0 && e(c, a) >= 0;
}

float TerrainTriangleHeight(float lx, float lz, const GXVertex* a, const GXVertex* b, const GXVertex* c) {
  float den = (c->z - a->z) * (b->x - a->x) - (c->x - a->x) * (b->z - a->z);
  if (den == 0) return a->y;
  float h = a->y + (((c->y - a->y) * (b->x - a->x) - (c->x - a->x) * (b->y - a->y)) * (lz - a->z) +
                    ((c->z - a->z) * (b->y - a->y) - (c->y - a->y) * (b->z - a->z)) * (lx - a->x)) /
                       den;
  return h < 0 ? 0 : h;
}

float TerrainHeightAt(const float position[3], float normalOut[3]) {
  if (normalOut) normalOut[0] = 0, normalOut[1] = 1, normalOut[2] = 0;
  float x = position[0], z = position[2];
  if (!(std::fabs(x) < 1e9f && std::fabs(z) < 1e9f)) return 0;
  int tx = TerrainTileNumber(x), tz = TerrainTileNumber(z);
  if (!TerrainTileExists(tx, tz)) return 0;
  TerrainTile* tile = TerrainTileGet(tx, tz);
  float lx = TileCentre(tx) - x, lz = TileCentre(tz) - z;
  TerrainTriangleRef& entry = TerrainHeightCache[HeightSlot(x, z)];
  if (!(entry.valid && entry.tx == tx && entry.tz == tz && TerrainPointInTriangle(lx, lz, entry.a, entry.b, entry.c))) {
    // The first triangle of the point's cell that holds it: the grid lists a cell's
    // triangles in file order, so this is the first of the tile that holds the point.
    if (!tile->gridStart) return 0;
    int cell = TerrainGridCell(lz) * kTerrainGridCells + TerrainGridCell(lx);
    const TerrainGridTriangle* it = tile->gridTriangles + tile->gridStart[cell];
    const TerrainGridTriangle* end = tile->gridTriangles + tile->gridStart[cell + 1];
    for (;; ++it) {
      if (it == end) return 0;
      if (TerrainPointInTriangle(lx, lz, it->a, it->b, it->c)) {
        entry = TerrainTriangleRef{it->a, it->b, it->c, it->plane, nullptr, tx, tz, 1};
        break;
      }
    }
  }
  if (normalOut) normalOut[0] = -entry.plane[0], normalOut[1] = entry.plane[1], normalOut[2] = -entry.plane[2];
  return TerrainTriangleHeight(lx, lz, entry.a, entry.b, entry.c);
}

int TerrainSegmentHitTriangle(float pointOut[4], uint32_t* colourOut, const float s[4], const float e[4],
                              const TerrainTriangleRef* entry) {
  float u = 0, v = 0;
  const GXVertex *a = entry->a, *b = entry->b, *c = entry->c;
  if (!GXSegmentHitsTriangle(&u, &v, s, e, &a->x, &b->x, &c->x, entry->plane)) return 0;
  float hit[4];
  if (!GXIntersectSegmentPlane(hit, entry->plane, &a->x, s, e)) return 0;
  float ts = a->u + u * (b->u - a->u) + v * (c->u - a->u);
  float tt = a->v + u * (b->v - a->v) + v * (c->v - a->v);
  if (colourOut) *colourOut = entry->texture ? GXBlitToTexture(entry->texture, ts, tt) : 0;
  pointOut[0] = TileCentre(entry->tx) - hit[0];
  pointOut[1] = hit[1];
  pointOut[2] = TileCentre(entry->tz) - hit[2];
  pointOut[3] = 1;
  return 1;
}

int TerrainSegmentHitTile(float pointOut[4], uint32_t* colourOut, TerrainTriangleRef* entry, float x, float z,
                          const float start[4], const float end[4]) {
  if (!(std::fabs(x) < 1e9f && std::fabs(z) < 1e9f)) return 0;
  int tx = TerrainTileNumber(x), tz = TerrainTileNumber(z);
  if (!TerrainTileExists(tx, tz)) return 0;
  TerrainTile* tile = TerrainTileGet(tx, tz);
  float s[4], e[4];
  ToLocal(s, start, tx, tz);
  ToLocal(e, end, tx, tz);
  for (MeshGroup* g = tile->groups; g; g = g->next) {
    if (!g->texture) continue;  // groups are searched once they have been drawn
    for (int f = 0; f < g->faceCount; f++) {
      TerrainTriangleRef t{&g->vertices[g->indices[f * 3]], &g->vertices[g->indices[f * 3 + 1]],
                           &g->vertices[g->indices[f * 3 + 2]], g->planes + f * 4, g->texture, tx, tz, 1};
      if (TerrainSegmentHitTriangle(pointOut, colourOut, s, e, &t)) {
        *entry = t;
        return 1;
      }
    }
  }
  return 0;
}

int TerrainSegmentHit(float pointOut[4], uint32_t* colourOut, const float position[3], const float velocity[3],
                      uint32_t slot) {
  float k = SimClock.scaledStep * 10.0f;
  float s[4] = {position[0], position[1], position[2], 1};
  float e[4] = {position[0] - velocity[0] * k, position[1] - velocity[1] * k, position[2] - velocity[2] * k, 1};
  TerrainTriangleRef& entry = TerrainSegmentCache[slot % kTerrainSegmentCacheSize];
  if (entry.valid) {
    float ls[4], le[4];
    ToLocal(ls, s, entry.tx, entry.tz);
    ToLocal(le, e, entry.tx, entry.tz);
    if (TerrainSegmentHitTriangle(pointOut, colourOut, ls, le, &entry)) return 1;
  }
  if (TerrainSegmentHitTile(pointOut, colourOut, &entry, s[0], s[2], s, e)) return 1;
  return TerrainSegmentHitTile(pointOut, colourOut, &entry, e[0], e[2], s, e);
}

int TerrainVisibleFromViewer(float x, float y, float z, float stepsPerUnit, float maxDistance) {
  float dx = TerrainViewer[0] - x, dz = TerrainViewer[2] - z, dy = TerrainViewer[1] - y;
  float d = std::sqrt(dx * dx + dz * dz);
  if (!(d <= maxDistance)) return 0;
  float n = d * stepsPerUnit;
  if (!(n >= 1)) return 1;  // the camera stands within one step of the point
  float sx = dx / n, sz = dz / n;
  // The slope is taken along the axis of the larger offset, by magnitude, so that a camera on
  // the low-x or low-z side of the point gets its real sight line too.
  auto lineHeight = [&](float px, float pz) {
    if (std::fabs(dx) > std::fabs(dz)) return y + (px - x) * dy / dx;
    if (std::fabs(dz) > 0.1f) return y + (pz - z) * dy / dz;
    return y;
  };
  float p[3] = {x + sx, 0, z + sz};
  if (TerrainHeightAt(p, nullptr) - lineHeight(p[0], p[2]) > 0.5f) return 0;
  for (int64_t k = static_cast<int64_t>(n) - 1;;) {
    if (--k <= 0) return 1;
    p[0] += sx, p[2] += sz;
    if (TerrainHeightAt(p, nullptr) - lineHeight(p[0], p[2]) > 0.5f) return 0;
  }
}
