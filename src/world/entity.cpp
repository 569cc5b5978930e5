// The entity record's base construction, destruction and operations.
#include "world/entity.h"

#include "app/clock.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/upcalls.h"

namespace {
// Supplies the starting state and default operations that entity classes inherit. Construction
// installs this empty draw routine so that draw can be called before a real one is set.
void DrawNothing(Entity*, int) {}
}  // namespace

Entity::Entity() {
  draw = DrawNothing;
  damageEffects = WorldUp.EntityDamageFxNone;
  effectTime = SimClock.simTime;
}

Entity::~Entity() {
  if (soundVoices != 0) WorldUp.SfxStopOwner(this);
  WorldUp.DmgAttachFreeAll(&effects);
}

Entity* Entity::Destroy(int freeFlag) {
  // The destructor is virtual, so the derived parts go first. Without bit 0 the block stays
  // allocated; with it, the returned pointer must not be dereferenced.
  this->~Entity();  // the class's destructor chain
  if (freeFlag & 1) PoolFreeFixed(this);
  return this;
}

void Entity::Think() {}
void Entity::Update(float) {}
void Entity::AttachWeapons(WeaponBlock*) {}
WeaponBlock* Entity::GetWeapons() { return nullptr; }
float Entity::GroundHeight(float* normalOut) { return TerrainHeightAt(position, normalOut); }
bool Entity::IsDestroyed() { return false; }
bool Entity::IsAlive() { return true; }
bool Entity::IsHeavilyDamaged() { return false; }

uint32_t Entity::ClassWord() const { return type ? type->classWord : 0; }
uint32_t Entity::Subtype() const { return type ? type->subtype : 0; }
