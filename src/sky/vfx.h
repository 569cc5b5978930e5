// Visual effects the world core places: craters and explosions.
#pragma once

void CraterAdd(const float position[3], const float velocity[3], float size);
void VfxExplosion(const float position[3], const float velocity[3], float radius, int kind);
class Entity;
// One smoke-trail puff.
void VfxAddTrail(const float position[3], const float velocity[3], const float angles[3], float size, int kind);
// Dust where a round meets the ground; sparks where it hits a target.
void VfxImpactDust(Entity* round);
void VfxImpactSplash(Entity* round, Entity* target, const float position[3]);
// The offset of a model part in the cockpit model of the player's kind; 0 when none.
int CockpitFindNodeOffset(uint32_t partId, float out[3]);
