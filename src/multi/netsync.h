// Dead reckoning and hit tracking of networked entities, as the world core uses them.
#pragma once

#include <cstdint>

class Entity;

// The motion record of a networked entity.
struct DeadReckonState {
  float position[3];
  float attitude[3];
  float velocity[3];
  uint32_t remote;
  Entity* entity;
  uint32_t firing;  // the replica's guns are firing
  uint32_t convergence[8];
};

// Builds the motion record from the entity's position, attitude and velocity.
void DeadReckonInit(DeadReckonState* state, Entity* entity);
// Adds a networked aircraft or vehicle to the hit-tracking list.
void NetSyncAdd(uint32_t id);
// Marks the entity's hit-tracking node for this pass; its fire mask is sent when it changed.
void NetSyncMarkHit(uint32_t entityId, uint32_t fireMask);
