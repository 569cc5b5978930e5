// Data kit: terrain tiles ("x%.3d_y%.3d.q5t") of a small sample region with relief, a river,
// a road and forests, their textures, and the ground texture of each tile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

struct TileVertex {
  float x, y, z, nx, ny, nz, u, v;  // tile-local frame
};

struct TileBlock {
  uint8_t texture = 0;
  bool narrowIndices = false;  // u8 indices (needs at most 256 vertices)
  std::vector<TileVertex> vertices;
  std::vector<uint16_t> indices;
};

struct TileDesc {
  std::vector<std::string> textures;
  std::vector<TileBlock> groups;
  TileBlock ground;
};

std::vector<uint8_t> EncodeTile(const TileDesc& tile);

// The sample region: tiles kSampleTileX0..X1 by kSampleTileZ0..Z1 (around Liege).
constexpr int kSampleTileX0 = 19, kSampleTileX1 = 22, kSampleTileZ0 = 23, kSampleTileZ1 = 26;
// The sample ground height at a world point (the tiles' vertices sit on it).
float SampleHeight(float x, float z);
// The river winds along x (its middle at z = SampleRiverZ(x), 360 wide); the road runs north
// along x = kSampleRoadX (120 wide).
float SampleRiverZ(float x);
constexpr float kSampleRoadX = 80000.0f;
TileDesc SampleTile(int tx, int tz);
std::string TileFileName(int tx, int tz);

}  // namespace datakit
