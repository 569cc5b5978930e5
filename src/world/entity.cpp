// The entity record's base construction, destruction and operations.
#include "world/entity.h"

#include "app/clock.h"
#include "flight/damage.h"
#include "render/visual.h"
#include "sound/sfx.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {
void DrawNothing(Entity*, int) {}
}  // namespace

Entity::Entity() {
  draw = DrawNothing;
  damageEffects = EntityDamageFxNone;
  effectTime = SimClock.simTime;
}

Entity::~Entity() {
  if (soundVoices != 0) SfxStopOwner(this);
  DmgAttachFreeAll(&effects);
}

Entity* Entity::Destroy(int freeFlag) {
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
