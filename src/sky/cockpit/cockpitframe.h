// The pieces every cockpit renderer's frame shares: the cockpit projection, the drawing
// states, the shake angle of the head and the tree drawer's texture cache cleared.
#pragma once

#include "gx/gx.h"

struct ModelNode;

// GXClear's buffer bit of the depth buffer: the world picture below stays.
constexpr int kCockpitClearDepth = 2;

// A frame over the whole screen with the main view's field of view, aspect 4:3, near 0.15 and
// far 75, the depth cleared and the cockpit render states set.
void CockpitProjection();
// Texture address U and V 1, blend mode 1, magnification and minification filters 2.
void CockpitDrawingStates();
// The head's shake angle: channel 1 of the player aircraft's cockpit shake, 0 when idle.
float CockpitShakeAngle();
// The tree drawer forgets its last texture, so the next model binds its own.
void CockpitForgetLastTexture();
// The row of the three pop-up instruments in their own frame, lit and coloured as given, each
// slot's model scaled by its value's scale and its needles moved by the hook. Nothing when all
// slots are empty, a cinema runs or the view is the start camera.
void CockpitDrawPopupRow(const GXLight& light, const GXMaterial& material, const float scales[7],
                         int (*hook)(void*, ModelNode*));
