// The part services that the kind callbacks share: placing a node, finding a node and a point
// of a part, the part materials, stores on hardpoints, the pilot's head, effects emitted at
// parts and the explosion billboard.
#pragma once

#include <cstdint>

#include "gx/gx.h"

class Entity;
class Aircraft;
struct Model;
struct ModelNode;
struct StoreRecord;

// Materials pushed around parts and whole entities.
extern const GXMaterial PartMaterialStandard;
extern const GXMaterial PartMaterialNlt;
extern const GXMaterial PartMaterialFlak;

// Pushes a copy of the material onto the context's material stack.
void PartMaterialPush(const GXMaterial* material);
// Post-callback: pops one material record; its arguments are not read.
void PartMaterialPop(Entity* entity, ModelNode* node, int pass);

// Applies the node's placement to the current matrix (for a root: the entity's position and
// angles, or its angles only for part id 209), then the entity's part animation.
void ModelNodeTransform(Entity* entity, ModelNode* node);
// ModelNodeTransform down the chain from the model's root to the node, root first; with
// skipRoot a root of id 170 or 209 is not applied.
void PartDrawEffects(Entity* entity, ModelNode* node, int skipRoot);
// The first node of the model with that part id (array order), or null.
ModelNode* ModelFindNode(Model* model, uint32_t partId);
// out = in placed in the frame of the part (in transformed by the current matrix when the
// model has no such node). The matrix is left as it was.
void PartDrawEffectAt(float out[4], const float in[4], Entity* entity, Model* model, uint32_t partId);

// Draws the store's model at the offset of its slot (no entity, pass 0).
void StoreDrawAtSlot(const StoreRecord* store);
// Draws the store the aircraft carries on that node, if any; always 1 (the part filter
// answers it: the hardpoint node is never drawn itself).
int PartDrawStore(Aircraft* aircraft, uint32_t partId);
// Part animation of "PilotHead": the player looks with the cockpit head, an AI pilot toward
// its steering point, never into the rear half.
void PartAimPilotHead(Aircraft* aircraft, ModelNode* node);

// Fire at the part while low <= value < high and the simulation runs.
void EmitPartDamageEffect(Entity* entity, uint32_t partId, float value, float low, float high);
// A spray of particles at the part being drawn, on each 1/12-second tick.
void EmitPartBurst(Entity* entity);
// Draw callback of the explosion object "BOOM": a camera-facing fireball, pass 2 only.
void ExplosionDraw(Entity* entity, int pass);
