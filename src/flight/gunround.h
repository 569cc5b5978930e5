// The gun round entity (class 0x7000): a shot that flies ballistically for about two seconds.
#pragma once

#include <cstdint>

#include "world/entity.h"

struct GunRecord;

class GunRound : public Entity {
 public:
  GunRound();  // GunRoundConstruct: birth time = simulation time
  void Update(float step) override;  // GunRoundUpdate: runs on the scaled frame step

  uint32_t ownerId = 0;
  float damageFactor = 1.0f;
  float life = 2.0f;
  float birthTime = 0;
  float burstIndex = 0;
  uint32_t tracer = 0;
};

// Spawns the rounds of one gun that are due since its last shot. Positions and velocity are
// world vectors; the angles are heading, pitch and roll of the line of fire.
void GunRoundFire(GunRecord* gun, const float muzzle[3], const float casePosition[3], const float shooterVelocity[3],
                  const float angles[3], int replica, Entity* shooter);
