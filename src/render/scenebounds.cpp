// The frame's view bounds from the current view matrix and projection.
#include "render/scenebounds.h"

#include <algorithm>
#include <cmath>

#include "gx/gx.h"
#include "world/terrain.h"

// Fills one shared record with the camera's place and angles and the box around the frustum
// corners, taken from whatever view and projection are current. It therefore has to run after the
// frame's camera is set and before a cull test reads the record.
SceneBoundsRecord SceneBounds;

void SceneFrustumBounds() {
  if (!GXCurrentContext) return;
  SceneBoundsRecord& b = SceneBounds;
  GXC* c = GXCurrentContext;
  // The active stack's index, found by pointer distance, so that the matrix mode can be put back
  // after the view stack is read.
  int mode = c->currentStack ? static_cast<int>(c->currentStack - c->stacks) : 0;
  float x, y, z, az, ax, ay;
  GXMatrixMode(1);
  GXDecomposeViewMatrix(&x, &y, &z, &az, &ax, &ay);
  GXMatrixMode(mode);
  b.camera[0] = x, b.camera[1] = y, b.camera[2] = z;
  b.angles[0] = az, b.angles[1] = ax, b.angles[2] = ay;
  b.cameraPoint[0] = x, b.cameraPoint[1] = y, b.cameraPoint[2] = z, b.cameraPoint[3] = 1.0f;
  float corners[8][4];
  GXGetFrustumCorners(corners);
  b.minX = b.maxX = corners[0][0];
  b.minY = b.maxY = corners[0][1];
  b.minZ = b.maxZ = corners[0][2];
  b.nearestX = corners[0][0], b.nearestZ = corners[0][2];
  for (const auto& p : corners) {
    b.minX = std::min(b.minX, p[0]), b.maxX = std::max(b.maxX, p[0]);
    b.minY = std::min(b.minY, p[1]), b.maxY = std::max(b.maxY, p[1]);
    b.minZ = std::min(b.minZ, p[2]), b.maxZ = std::max(b.maxZ, p[2]);
    // x and z are settled separately, so the two values may come from different corners.
    if (std::fabs(p[0] - x) < std::fabs(b.nearestX - x)) b.nearestX = p[0];
    if (std::fabs(p[2] - z) < std::fabs(b.nearestZ - z)) b.nearestZ = p[2];
  }
  for (int i = 0; i < 3; i++) TerrainViewer[i] = b.camera[i];
}
