// Dead reckoning and the firing state list of networked entities, as the world core and the
// flight session use them.
#pragma once

#include <cstdint>

class Entity;

// One attitude block: the previous rotation increments, the new quaternion and the quaternion.
struct DeadReckonAttitude {
  float increments[3];
  float next[4];
  float quat[4];
};

// The motion record of a networked entity: on the owner it runs the replicas' extrapolation
// to know when to send a state; on a replica it extrapolates and blends out each new state.
struct DeadReckonState {
  float model[3];          // where the extrapolation believes the entity is (owner)
  float sentVelocity[3];   // the velocity of the last state (kept, not used for motion)
  float angles[3];         // yaw, pitch, roll
  float rates[3];
  DeadReckonAttitude attitude[2];  // [1] is the integrator state while converging
  float convergeLeft;      // seconds of convergence left
  float lastTime;          // simulation time of the last state
  uint32_t unused[3];
  float error[3];          // the jump to blend out
  float lastPosition[3];   // position of the last state
  float velocity[3];       // extrapolation velocity
  Entity* entity;
  uint32_t remote;         // the entity's owner is another player
  uint32_t firing;         // the replica's guns fire every frame
  uint32_t pending;        // a received state waits for DeadReckonReceive
  uint32_t received[25];   // the entity id and the 24 words of the last motion event
  uint32_t taken;          // a replica took a state already
};

// What a peer may say of its entities' motion: positions within 10,000 km of the origin (the
// theatre is about 230 km wide) and speeds below 100 km/s, all finite. Motion beyond it
// reaches the float limit within frames of extrapolation.
bool NetMotionPlausible(const float position[3], const float velocity[3]);

// The state message (event 0x100001, 100 bytes): u32 id, f32 position[3], velocity[3],
// attitude block[11], angles[3], rates[3], time.
constexpr uint32_t kDeadReckonMessageSize = 100;

// Puts the local and the remote step into the two hook slots (once at start-up).
void DeadReckonInstall();
// Builds the motion record from the entity's position, attitude and velocity.
void DeadReckonInit(DeadReckonState* state, Entity* entity);
// 0 for a missing record; else the remote step (1) or the local step (1, or 2 when a state
// was sent).
int DeadReckonUpdate(DeadReckonState* state, Entity* entity);
// Takes a received state (the id and 24 words) when it is newer than the last one.
void DeadReckonReceive(DeadReckonState* state, const uint32_t* block, uint32_t classWord);
// Builds the quaternion of both attitude blocks from the record's angles.
void DeadReckonSetAttitude(DeadReckonState* state);
// Advances a block by the three rotation increments (roll, pitch, yaw) and gives its angles.
void DeadReckonIntegrateAttitude(DeadReckonAttitude* block, float a, float b, float c, float angles[3]);
// The two steps (what the hooks hold after DeadReckonInstall).
int DeadReckonLocalStep(Entity* entity, DeadReckonState* state);
int DeadReckonRemoteStep(Entity* entity, DeadReckonState* state);

// The firing state list: made at the mission reset, freed at its teardown.
struct NetSyncNode {
  uint32_t remote;
  uint32_t id;
  uint32_t previousMark;
  uint32_t lastSent;
  uint32_t mark;
  uint32_t unused;
  uint32_t* firingWord;  // the weapon record's firing word; null without one
  NetSyncNode* next;
};
struct NetSyncList {
  NetSyncNode* head;
};
extern NetSyncList* NetSyncSession;  // the running mission's list, or null

NetSyncNode* NetSyncAdd(NetSyncList* list, uint32_t id);
void NetSyncMarkHit(NetSyncList* list, uint32_t entityId);
void NetSyncClearMarks(NetSyncList* list);
void NetSyncSend(NetSyncList* list);
// The same on the running mission's list (what the world and the main loop call).
void NetSyncAdd(uint32_t id);
void NetSyncMarkHit(uint32_t entityId, uint32_t fireMask);
