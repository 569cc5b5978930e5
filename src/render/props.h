// Propellers and the gunsight glass, as the aircraft kinds' part filters and part animations
// draw them: static blades while an engine is slow, turning and fading blades and a textured
// disc while it runs.
#pragma once

#include "gx/gx.h"
#include "world/entity.h"

class Aircraft;

extern const GXMaterial PartMaterialGunsight;

// The blade and disc angles in degrees, shared by every aircraft and engine.
struct PropAnglesRecord {
  float blade;
  float disc;
};
extern PropAnglesRecord PropAngles;

// Part filter of a static blade group: 1 (skip) while the engine turns above 100 RPM, else 0.
int PropStaticHidden(PartPostFn* post, Aircraft* aircraft, int engine);
// Part animations of a 3D blade group and of a propeller-effect group; `direction` 1 turns
// one way, 0 the other (with the blades 22 degrees apart).
void PropBladeSpin(Aircraft* aircraft, ModelNode* node, int engine, int direction);
void PropDiscSpin(Aircraft* aircraft, ModelNode* node, int engine, int direction);
// The disc's step in degrees per call at an RPM.
float PropDiscStep(float rpm);
// Translucent-pass filter of turning blades: 1 (skip) or 3 (draw faded, with the pop in post).
int PropBladesFade(PartPostFn* post, Aircraft* aircraft, int engine);
// Draws the blurred disc texture on the node's first mesh group (the filter then answers 1).
void PropDiscDraw(Aircraft* aircraft, ModelNode* node, int blades, int allied);
// Draws the gunsight glass with its glowing texture (the filter then answers 1).
void PartDrawGunsight(Aircraft* aircraft, ModelNode* node);
