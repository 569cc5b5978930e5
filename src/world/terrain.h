// Ground height and terrain queries used by the entity core.
#pragma once

// Ground height under x and z of the position; the normal (0, 1, 0) and height 0 outside
// the terrain grid. normalOut may be null.
float TerrainHeightAt(const float position[3], float normalOut[3]);
void TerrainReset();      // invalidates the query caches at a mission start
void TerrainForgetAll();  // forgets every loaded tile
