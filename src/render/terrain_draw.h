// Terrain drawing around the viewer and the forests and deer scattered on tiles near the eye.
// The terrain's data (tiles, heights, the edge model) is the world's (world/terrain.h).
#pragma once

class BehaviourObject;

// Drawing, once per drawn view, inside the frame's camera set-up.
void TerrainUpdateAroundViewer();
void TerrainDrawTileGroups(int tx, int tz, float distance, const float centre[3], int clipCodes);
void TerrainDrawTileGround(int tx, int tz, const float centre[3], int clipCodes);
void TerrainDrawEdge(int tx, int tz);
// Scatters the forests and deer of one tile (once per tile and mission).
void TerrainScatter(int tx, int tz);
// Highest cultural detail the scatter honours; larger settings count as this.
constexpr int kCulturalDetailMax = 100;
// A forest of `count` trees around the centre (set on the ground); the caller fills the tree
// positions. Null when the type database has no "LARGEPINE".
BehaviourObject* ForestCreate(float centre[3], int count);
// The tree positions of a forest (three floats each) and their number.
float* ForestTrees(BehaviourObject* forest, int* count);
void TerrainForgetForests();  // at a mission start: the forest records of the last mission go

// The view and sky values the drawing reads.
extern float TerrainMaterial[17];
