// The ground family of kind modules (vehicles and guns, structures and bridges, scenery,
// rockets and rounds) and the muzzle effects that the vehicle draws share. Private to render.
#pragma once

#include <cstdint>

#include "gx/gx.h"
#include "render/kindcallbacks.h"

class Entity;
struct Model;

// The callbacks of each member module, or null for a kind it does not draw.
const KindCallbacks* VehicleKindCallbacksOf(uint32_t subtype);
const KindCallbacks* StructureKindCallbacksOf(uint32_t subtype);
const KindCallbacks* SceneryKindCallbacksOf(uint32_t subtype);

// A flash light: a point of four floats in the frame of a part.
struct GroundFlashDef {
  float point[4];
  uint32_t partId;
};
// The point light record of the gun flashes; rewritten before each use.
extern GXLight GunFlashLight;
// Saves lights 4, 5 and 6 (VfxPopGunFlashLights restores them); while the vehicle's blast is
// active, places the three flash lights as lights 4, 6 and 5.
void GroundGunFlashLights(Entity* entity, Model* model, float attenuation, const GroundFlashDef defs[3]);
// The glow on the ground under the part while the blast is active.
void GroundGunGlow(Entity* entity, uint32_t partId);
// Advances the blast by the scaled frame step and draws its quads (translucent pass).
void GroundGunBlast(Entity* entity);
