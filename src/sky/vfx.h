// Visual effects the world core places: craters and explosions.
#pragma once

void CraterAdd(const float position[3], const float velocity[3], float size);
void VfxExplosion(const float position[3], const float velocity[3], float radius, int kind);
