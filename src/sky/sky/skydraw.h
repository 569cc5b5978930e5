// What the sky's drawers share: the body camera, the sprite quad, the fog bracket and the
// device's translucent-texture capability.
#pragma once

#include <cstdint>

#include "gx/gx.h"

namespace sky {

// True when the context draws textures with graded alpha.
bool Translucent(const GXC* c);
// Projects a body position of the sky frame through the body camera (at the viewer's
// altitude above the origin, turned by the frame's view angles). False when it lies behind.
bool ProjectBody(const float position[4], float out[4]);
// One screen-space sprite around (cx, cy) with half-size s; far (depth 1) or front (depth 0).
void DrawSprite(float cx, float cy, float s, uint32_t colour, bool front);
// The fog bracket of every sky drawing.
void FogOff();
void FogRestore();
// The moon half of SkyDrawStarsAndMoon.
void DrawMoon();
// The body camera's angles and altitude, as the scene recorded them for the frame.
void BodyCamera(float* altitude, float angles[3]);

}  // namespace sky
