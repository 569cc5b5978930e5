// The terrain: a fixed grid of 58 x 37 square tiles of 4004 units, each one tile file
// "x%.3d_y%.3d.q5t" loaded on first use; the ground-height query of the whole program and the
// segment and sight-line tests. The drawing of the tiles, the edge model around the grid and
// the forests and deer scattered on nearby tiles are the renderer's (render/terrain_draw.h).
//
// Tile file, little-endian, packed:
//   u8 T, T texture names of 32 bytes (zero-terminated), u8 G, G group blocks, one ground block.
//   Group block: u16 V, u16 F, u8 texture index, V vertices of 8 f32 (x, y, z, nx, ny, nz, u, v
//   in the tile-local frame), u8 index width (nonzero: u8 indices, zero: u16), 3F indices.
// The tile-local frame is centred on the tile and turned half a turn about the vertical axis:
// local x = centre x - world x, local z = centre z - world z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gx/gx.h"

struct MeshGroup;
struct Model;
class Entity;

constexpr int kTerrainTilesX = 58;
constexpr int kTerrainTilesZ = 37;
constexpr float TerrainTileSize = 4004.0f;
constexpr float kTerrainHalfTile = 2002.0f;
constexpr int kTerrainHeightCacheSize = 2002;
constexpr int kTerrainSegmentCacheSize = 200;

struct TerrainTile {
  char (*textureNames)[32];  // copy of the file's name table
  MeshGroup* groups;         // detail meshes in file order; null when there are none
  GXVertex* groundVertices;  // the coarse ground mesh of the whole tile
  uint16_t* groundIndices;
  uint16_t groundVertexCount;
  uint16_t groundTriangleCount;
  GXTexture* groundTexture;  // loaded on the first coarse draw
  float* groundPlanes;
  int32_t forestCount;
  int32_t deerCount;
  int32_t loaded;
  uint8_t textureCount;
  // The detail triangles by ground cell, built with the tile: cell c lists its triangles at
  // gridTriangles[gridStart[c] .. gridStart[c + 1]), in file order (see TerrainGridBuild).
  uint32_t* gridStart;
  struct TerrainGridTriangle* gridTriangles;
};

// A detail triangle of a tile, as the ground grid lists it.
struct TerrainGridTriangle {
  const GXVertex *a, *b, *c;
  const float* plane;
};
constexpr int kTerrainGridCells = 32;  // per side of a tile: cells of about 125 units

// Builds the tile's ground grid from its detail meshes (pool "SimShapeOther"). Every
// triangle is listed in each cell that its extent, widened by a hair, touches, so the first
// triangle of a cell that holds a point is the first of the whole tile that holds it.
void TerrainGridBuild(TerrainTile* tile);
// The cell of a tile-local coordinate, held to the grid.
int TerrainGridCell(float local);

// Tile (tx, tz), numbered from 1, is TerrainTiles[tx - 1][tz - 1].
extern TerrainTile TerrainTiles[kTerrainTilesX][kTerrainTilesZ];
extern Model* TerrainEdgeModel;  // "edge.q5d", held for the mission

// One triangle found by a query, cached by slot.
struct TerrainTriangleRef {
  const GXVertex* a;
  const GXVertex* b;
  const GXVertex* c;
  const float* plane;
  GXTexture* texture;  // segment cache only: the group's texture
  int32_t tx, tz;
  int32_t valid;
};
extern TerrainTriangleRef TerrainHeightCache[kTerrainHeightCacheSize];
extern TerrainTriangleRef TerrainSegmentCache[kTerrainSegmentCacheSize];

// Tile number of a world coordinate: whole part of c / 4004 (toward zero) plus 1.
int TerrainTileNumber(float c);
bool TerrainTileExists(int tx, int tz);
void TerrainTileName(char out[16], int tx, int tz);  // "x005_y012.q5t"

// Checks a tile file image: counts, indices, texture indices, names and length.
bool TerrainTileCheck(const void* data, size_t size, std::string* error);
// Builds the tile record from an image (pool "SimShapeOther"); a bad image leaves the tile
// empty and answers false with the reason.
bool TerrainTileParse(const void* data, size_t size, TerrainTile* tile, std::string* error);
// Reads the file through the resource file system and builds the tile. A missing or bad file
// leaves the tile empty (no ground) and is reported on the error stream; the caller sets the
// loaded flag.
bool TerrainTileLoad(const char* fileName, TerrainTile* tile);
// Loads tile (tx, tz) unless it is loaded (tile numbers must exist).
TerrainTile* TerrainTileGet(int tx, int tz);

void TerrainReset();      // at a mission start: edge model, caches, tiles, first tiles
void TerrainForgetAll();  // at registry shutdown: tiles, edge model, forests and caches forgotten

// Ground height under x and z of the position; the normal (0, 1, 0) and height 0 outside the
// grid or on no triangle. normalOut may be null.
float TerrainHeightAt(const float position[3], float normalOut[3]);
float TerrainTriangleHeight(float lx, float lz, const GXVertex* a, const GXVertex* b, const GXVertex* c);
int TerrainPointInTriangle(float lx, float lz, const GXVertex* a, const GXVertex* b, const GXVertex* c);
// 1 when the segment from the position to position - velocity x frame step x 10 crosses the
// ground; pointOut (x, y, z, 1) is the crossing and colourOut the ground texture's colour.
int TerrainSegmentHit(float pointOut[4], uint32_t* colourOut, const float position[3], const float velocity[3],
                      uint32_t slot);
int TerrainSegmentHitTile(float pointOut[4], uint32_t* colourOut, TerrainTriangleRef* entry, float x, float z,
                          const float start[4], const float end[4]);
int TerrainSegmentHitTriangle(float pointOut[4], uint32_t* colourOut, const float localStart[4],
                              const float localEnd[4], const TerrainTriangleRef* entry);
// 1 when the ground does not hide the point from the camera of the frame being drawn.
int TerrainVisibleFromViewer(float x, float y, float z, float stepsPerUnit, float maxDistance);
// The camera of the frame being drawn (set by the scene pass).
extern float TerrainViewer[3];
