// The entity record: the common head that every simulated thing shares, the nine virtual
// operations with their base behaviour, and the creation road every creator follows.
//
// Every entity, whatever its class, lives in one block of the fixed pool "SimEntity"
// (`EntityBlockSize` bytes, see world/classes.h). Creators build one with `EntityNew<T>()`:
//   1. type (EntityTypeGet / EntityTypeGetByCodes), 2.-3. EntityNew<Class>(),
//   4. entity->type = type, 5. EntitySetupVisual(entity, 0), 6. fields, 7. EntityAdd(...).
// Entities are deleted only through Destroy(1), after the registry has unlisted them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "app/mem.h"

struct EntityType;
struct WeaponBlock;
struct DeadReckonState;
struct PartEffectNode;
struct Model;
struct ModelNode;
class Entity;

// Class words of entity types; a subtype is the class word plus a kind number.
enum : uint32_t {
  kClassAircraft = 0x1000,
  kClassStructure = 0x2000,
  kClassVehicle = 0x3000,   // ground vehicles, guns and soldiers
  kClassScenery = 0x4000,   // scenery, animals and effect objects
  kClassStore = 0x5000,     // bombs, rockets, drop tanks, cartridge cases
  kClassAggregate = 0x6000, // flights, army groups, divisions, airbases
  kClassGunRound = 0x7000,
  kClassMarker = 0x8000,    // the editor's route markers
};

// Entity flags (field `flags`).
enum : uint32_t {
  kEntityLocalPlayer = 0x20,  // flown by the local human player
  kEntityReplica = 0x80,      // copy of an entity simulated on another player's machine
  kEntityPlayerUnit = 0x100,  // the player's aircraft and the player's flight
  kEntityForest = 0x200,
  kEntityKeep = 0x400,        // fixture of the world data files; survives a mission, never announced
};

enum : int { kSideNone = 0, kSideAllied = 1, kSideAxis = 2 };

using EntityDrawFn = void (*)(Entity* entity, int pass);
using EntityEffectsFn = void (*)(Entity* entity);
using EntityAnimateFn = void (*)(Entity* entity, ModelNode* node);
// A part filter may hand back a post-callback, called after the node's children are drawn.
using PartPostFn = void (*)(Entity* entity, ModelNode* node, int pass);
using EntityPartFilterFn = int (*)(PartPostFn* post, Entity* entity, ModelNode* node, int pass);

class Entity {
 public:
  Entity();           // EntityConstruct
  virtual ~Entity();  // EntityDestruct: stops the entity's sound voices

  // The nine operations, in slot order.
  virtual Entity* Destroy(int freeFlag);  // destructor chain; bit 0: return the block to the pool
  virtual void Think();
  virtual void Update(float step);
  virtual void AttachWeapons(WeaponBlock* weapons);
  virtual WeaponBlock* GetWeapons();
  virtual float GroundHeight(float* normalOut);
  virtual bool IsDestroyed();
  virtual bool IsAlive();
  virtual bool IsHeavilyDamaged();

  uint32_t ClassWord() const;  // class word of the type, 0 without a type
  uint32_t Subtype() const;    // subtype of the type, 0 without a type
  uint32_t Owner() const { return id >> 24; }  // number of the player that simulates it

  uint32_t id = 0;              // owning player in the top byte, a 16-bit counter below
  int32_t missionKey = -1;      // mission trigger number; -1 none
  uint32_t soundVoices = 0;     // sound voices this entity owns
  const EntityType* type = nullptr;
  EntityDrawFn draw = nullptr;
  EntityDrawFn draw2 = nullptr;
  EntityEffectsFn damageEffects = nullptr;
  float effectTime = 0;         // simulation time of the last damage-effects run
  uint32_t effectsAlways = 0;   // run the damage effects before the visibility test
  uint32_t translucent = 0;     // queued for the sorted translucent pass
  EntityAnimateFn animateParts = nullptr;
  EntityPartFilterFn filterPart = nullptr;
  Model* models[5] = {};
  int32_t side = kSideNone;
  float position[3] = {};       // x, altitude, z in metres
  // The ground shadow of the last frame in which it was prepared: the point under it (x -1
  // when none is cast), the flip angle (0 or pi) and the scales across and along the object.
  float shadowPoint[3] = {};
  float shadowFlip = 0;
  float shadowBank = 0;
  float shadowPitch = 0;
  float attitude[3] = {};       // yaw, pitch, roll in radians
  float velocity[3] = {};
  float airspeed = 0;
  float rates[3] = {};          // angular rates, radians per second
  float loads[3] = {};          // load factors along the body axes
  uint32_t spare = 0;
  uint32_t flags = 0;
  int32_t group = 0;            // the mission file's group number
  DeadReckonState* motion = nullptr;
  Entity* parent = nullptr;     // aggregate that holds the entity as a member
  uint32_t hidden = 0;          // neither drawn nor shown as an icon
  uint32_t held = 0;            // held out of the world by a trigger
  PartEffectNode* effects = nullptr;  // smoke and fire points on parts; freed with the entity
};

// Size of one "SimEntity" block: the largest entity class (defined in world/classes.cpp).
extern const size_t EntityBlockSize;

// Takes a "SimEntity" block and runs the class constructor on it (steps 2 and 3 of the
// creation road). The pool must exist (EntityRegistry creates it).
template <class T, class... Args>
T* EntityNew(Args&&... args) {
  void* block = PoolAllocFixed(PoolSimEntity);
  return new (block) T(static_cast<Args&&>(args)...);
}
