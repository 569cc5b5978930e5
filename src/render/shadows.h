// Ground shadows of aircraft and stores: each shadow model drawn flattened onto the ground under
// a fixed light, darker the nearer the object is to the ground; an aircraft's two shadow models
// (seen from above and edge-on) cross-fade with its bank.
#pragma once

#include "gx/gx.h"

class Entity;
struct Model;

extern const GXMaterial PartMaterialShadow;
// Alpha of the shadow by whole metres above the ground (built by the first ShadowPrepare).
extern float ShadowAlphaTable[800];

// What ShadowPrepare leaves for the drawing of the same entity.
struct ShadowStateRecord {
  float ground;     // ground height under the shadow point
  float height;     // the object's height above that ground
  float light[3];
  float normal[3];  // the ground's normal at the shadow point
  int projected;    // 1 for the first shadow model, 0 for the second
  int tableBuilt;
};
extern ShadowStateRecord ShadowState;

// 1 when the shadow (of the first model with second 0, of the second with 1) is to be drawn;
// sets the entity's shadow point, flip angle and scales.
int ShadowPrepare(Entity* entity, int second);
// Draws the shadow model in pass 4 (intact parts) or 5 (damaged parts).
void ShadowDrawModel(Entity* entity, Model* model, int pass);
// The entity pass's shadows of one entity with a shadow model, within `radius` of its shadow
// point: both models in passes 4 and 5 as their tests allow.
void ShadowDrawEntity(Entity* entity, float radius);
