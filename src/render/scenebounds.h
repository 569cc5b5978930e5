// The frame's view-frustum bounds on the ground and the camera position, which the scene pass
// takes from the current view before anything is drawn.
#pragma once

struct SceneBoundsRecord {
  float minX, maxX, minZ, maxZ;  // world x and z of the frustum corners
  float camera[3];               // the camera position
};

extern SceneBoundsRecord SceneBounds;

// Computes SceneBounds from the graphics context's current view and projection, and hands
// the camera to the terrain's sight-line test.
void SceneFrustumBounds();
