// The three device capabilities that the flight view's drawing asks about.
#pragma once

#include "gx/gx.h"

// Translucent blending of vertex colours works: places the sun after the translucent pass
// and enables the cockpit glass hooks.
inline bool SceneCanBlend(const GXC* c) { return c && c->capModulatedAlpha; }
// Textures with graded alpha work: the tracers use "tracer128" and blend mode 2.
inline bool SceneTranslucentTextures(const GXC* c) { return c && c->capMultiBitAlpha; }
// A constant vertex alpha blends a texture part-way: the propellers' faint blades (alpha
// below 0.2) are drawn only then.
inline bool SceneFadesTextures(const GXC* c) { return c && c->capFlatVertexAlpha; }
