// Visual effects: those the world core places (craters, explosions) and those the flight
// view's world pass draws and drives.
#pragma once

#include <cstdint>

class Entity;

void CraterAdd(const float position[3], const float velocity[3], float size);
void VfxExplosion(const float position[3], const float velocity[3], float radius, int kind);

// Set by explosions near the camera; cleared by the world pass every frame.
extern int VfxCameraJolt;
void VfxFrameCleanup();
void VfxInit();   // the effect pools and particle records of a flight
void VfxReset();  // frees every live effect and particle
void VfxDrawAll(int band);
void VfxDrawRingShocks(int band);
void VfxDrawDeviceInfo();
void VfxGroundTypeUnderCamera();
void CraterDrawAll();
// A small burst of particles moving with the velocity.
void VfxSmallBurst(const float position[3], const float velocity[3]);
// Fire particles at the node of that part id when strength x 0.25 is at least 10.
void VfxEmitFire(Entity* entity, uint32_t partId, float strength);
// Turns the current model matrix about its Z axis so that a quad in the model's XZ plane
// faces the eye.
void VfxFaceCameraRotation();
// One smoke-trail puff.
void VfxAddTrail(const float position[3], const float velocity[3], const float angles[3], float size, int kind);
// Dust where a round meets the ground; sparks where it hits a target.
void VfxImpactDust(Entity* round);
void VfxImpactSplash(Entity* round, Entity* target, const float position[3]);
// The offset of a model part in the cockpit model of the player's kind; 0 when none.
int CockpitFindNodeOffset(uint32_t partId, float out[3]);
