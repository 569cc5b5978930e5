// The frame's view bounds: the camera, and the axis-aligned box of the view frustum's eight
// world-space corners, which the scene pass and the world's cull tests read.
#pragma once

struct SceneBoundsRecord {
  float minX, maxX, minZ, maxZ;  // world x and z of the frustum corners
  float camera[3];               // the camera position (x, altitude, z)
  float minY, maxY;              // altitudes of the frustum corners
  float angles[3];               // the view's angles as the view matrix gives them
  float cameraPoint[4];          // the camera as a homogeneous point
  float nearestX, nearestZ;      // x (z) of the corner nearest the camera in x (z)
};

extern SceneBoundsRecord SceneBounds;

// Computes SceneBounds from the graphics context's current view and projection, and hands
// the camera to the terrain's sight-line test.
void SceneFrustumBounds();
