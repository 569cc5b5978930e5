// Ambient objects: deer grazing near the viewer, parachutes of crews and drops, and the edit
// marker over the entity that the in-flight edit mode moves. Each is a behaviour object with
// its own motion routine and draw callback, animated through the frame nodes of its model.
#pragma once

#include <cstdint>

class Entity;
class BehaviourObject;
struct MeshGroup;

// Sound effects of the ambient objects.
enum : int {
  kSfxParachuteOpen = 39,
  kSfxParachuteWind = 40,
  kSfxJumpLanding = 41,
  kSfxAnimalDie = 85,
  kSfxUfo1 = 105,
  kSfxUfo2 = 106,
};

// A deer at (x, ground, z) walking toward +z; answers the baked root group of its model, or
// null when the type database has no "DEER".
MeshGroup* DeerSpawn(float x, float y, float z, float life, uint32_t source);
void DeerMove(BehaviourObject* deer, float dt);
void DeerDraw(Entity* deer, int pass);

MeshGroup* ParachuteSpawn(float x, float y, float z, float vx, float vy, float vz, float heading, float pitch,
                          float roll, float life, uint32_t source);
void ParachuteMove(BehaviourObject* parachute, float dt);
void ParachuteDraw(Entity* parachute, int pass);

// Marks a deer or parachute as hit: it plays its death when next drawn.
void AmbientSetKilled(BehaviourObject* object);

// The edit marker over the entity (which 0 "UFO", 1 "UFO2"); while one exists, answers the held
// entity and creates nothing. Null for any other `which`.
Entity* EditorMarkerSpawn(Entity* entity, int which);
// Set by the marker's routine when it releases the marked entity.
extern Entity* EditorMarkedEntity;
// Forgets the marked entity when its world ends (registry start-up and shutdown, the end of a
// mission); with releaseFixture set, a keep-flagged entity it held goes back to the world.
void EditorMarkerForget(int releaseFixture);

// The edit marker's motion routine: descends over the marked entity and, when its life ends,
// releases the entity and removes itself.
void EditorMarkerRoutine(BehaviourObject* marker, float dt);
