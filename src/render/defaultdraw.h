// The draw callbacks of kinds without a module of their own (default, aircraft fragments,
// waypoint marks), the distance to the eye, and the part hooks of see-through parts.
#pragma once

#include <cstdint>

#include "world/entity.h"

void EntityDrawDefault(Entity* entity, int pass);
void FragmentDraw(Entity* entity, int pass);
void EntityDrawFacingCamera(Entity* entity, int pass);
void EntityDistanceToEye(Entity* entity, float* distance);
// The part id drawn for a fragment sub-type 0..15, or 0 (nothing drawn).
uint32_t FragmentPieceId(int subtype);

// Part hooks: each answers a part filter result and may hand back its pop in `post`.
int PartHookTranslucent(PartPostFn* post, Entity* entity, ModelNode* node);
int PartHookCockpitGlare(PartPostFn* post, Entity* entity, ModelNode* node);
// Post-callback of the see-through hooks: pops the render states and the material.
void PartHookPopTranslucent(Entity* entity, ModelNode* node, int pass);
int PartHookCockpitOverlay(PartPostFn* post, Entity* entity, ModelNode* node, int ignored, uint32_t partId);

// The hooks' state: the glare's texture scroll and the model whose textures they bind.
struct PartHookStateRecord {
  float scroll;
  struct Model* model;
};
extern PartHookStateRecord PartHookState;
