// Private to the sphere module: the three sphere levels, shared by every context.
#pragma once

#include "gx/gx.h"
#include "gx/gxtex.h"

struct GXSphereLevel {
  GXVertex vertices[GX_SPHERE_MAX_VERTICES];
  uint16_t indices[GX_SPHERE_MAX_INDICES];
  int vertexCount;
  int indexCount;
  GXLitVertex lit[GX_SPHERE_MAX_VERTICES];  // the pre-lit copy
};

extern GXSphereLevel GXSpheres[3];
