// Fuzz target: the terrain tile reader over arbitrary bytes.
#include <cstdint>
#include <string>

#include "app/mem.h"
#include "render/model.h"
#include "world/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PoolSimShapeOther = PoolCreate(0);
  TerrainTile tile{};
  std::string error;
  if (TerrainTileParse(data, size, &tile, &error)) {
    // Walk what was built, as the ground queries do.
    float sum = 0;
    for (MeshGroup* g = tile.groups; g; g = g->next)
      for (int i = 0; i < g->faceCount * 3; i++) sum += g->vertices[g->indices[i]].y + g->planes[i / 3 * 4];
    for (int i = 0; i < tile.groundTriangleCount * 3; i++) sum += tile.groundVertices[tile.groundIndices[i]].x;
    (void)sum;
  }
  PoolDestroy(PoolSimShapeOther);
  PoolSimShapeOther = nullptr;
  return 0;
}
