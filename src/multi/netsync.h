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
  uint32_t pending;       // a received state waits for DeadReckonReceive
  uint32_t received[25];  // the entity id and the 24 words of the last motion event
};

// Builds the motion record from the entity's position, attitude and velocity.
void DeadReckonInit(DeadReckonState* state, Entity* entity);
// Runs the local or the remote update of the record by the entity's owner; nothing for null.
void DeadReckonUpdate(DeadReckonState* state, Entity* entity);
// Takes a received state (the id and 24 words) when it is newer than the last one.
void DeadReckonReceive(DeadReckonState* state, const uint32_t* block, uint32_t classWord);
// Adds a networked aircraft or vehicle to the hit-tracking list.
void NetSyncAdd(uint32_t id);
// Marks the entity's hit-tracking node for this pass; its fire mask is sent when it changed.
void NetSyncMarkHit(uint32_t entityId, uint32_t fireMask);
