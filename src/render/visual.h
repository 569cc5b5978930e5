// Entity visuals: the binding of an entity's models and kind callbacks, and the effects that
// the world core asks of the renderer.
#pragma once

class Entity;
struct ModelNode;

// Loads the entity's models for its type and binds the kind callbacks, flags and default
// side; with rebind 0 it first clears side, position, attitude, velocity, rates, flags,
// group number, parent and the render words.
void EntitySetupVisual(Entity* entity, int rebind);
// Default damage-effects callback: writes the simulation time into the effect time.
void EntityDamageFxNone(Entity* entity);
// Emits the hit burst (muzzle flashes and tracers at the gunner positions) at an entity.
void EmitGunnerFire(Entity* entity);
