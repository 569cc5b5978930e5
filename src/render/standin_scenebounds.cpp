// NOT YET BUILT: the scene pass's frustum bounds, until the flight view's frame set-up lands.
#include <algorithm>

#include "gx/gx.h"
#include "render/scenebounds.h"
#include "world/terrain.h"

// Finds the x and z extent of the view frustum's eight corners and the camera's position, and
// leaves them in SceneBounds, the position in TerrainViewer as well; without a context the earlier
// values stay.
SceneBoundsRecord SceneBounds;

void SceneFrustumBounds() {
  GXC* c = GXCurrentContext;
  if (!c) return;
  float corners[8][4];
  GXGetFrustumCorners(corners);
  SceneBounds.minX = SceneBounds.maxX = corners[0][0];
  SceneBounds.minZ = SceneBounds.maxZ = corners[0][2];
  for (auto& p : corners) {
    SceneBounds.minX = std::min(SceneBounds.minX, p[0]);
    SceneBounds.maxX = std::max(SceneBounds.maxX, p[0]);
    SceneBounds.minZ = std::min(SceneBounds.minZ, p[2]);
    SceneBounds.maxZ = std::max(SceneBounds.maxZ, p[2]);
  }
  const GXMatrixStack& view = c->stacks[1];
  GXMatrix inverse;
  GXMatInverseAffine(&inverse, &view.matrices[view.depth]);
  // The camera's position is the translation of the inverted view matrix, in elements 12 to 14.
  for (int i = 0; i < 3; i++) SceneBounds.camera[i] = static_cast<float>(inverse.m[12 + i]);
  for (int i = 0; i < 3; i++) TerrainViewer[i] = SceneBounds.camera[i];
}
