// The gun round entity class (class 0x7000).
#pragma once

#include <cstdint>

#include "world/entity.h"

class GunRound : public Entity {
 public:
  GunRound();
  void Update(float step) override;

  uint32_t ownerId = 0;
  float damageFactor = 0;
  float life = 2.0f;
  uint32_t tracer = 0;
};
