// Visual effects: those the world core places (craters, explosions) and those the flight
// view's world pass draws and drives.
#pragma once

#include <cstdint>

class Entity;
struct Model;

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
// Marks the crater table uninitialised: the next crater of a new mission empties it first.
void CraterTableReset();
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
// The jet exhaust's wash and glow at the current model matrix.
void VfxJetWash(Entity* entity, float size, float zOffset);
// The offset of a model part in the cockpit model of the player's kind; 0 when none.
int CockpitFindNodeOffset(uint32_t partId, float out[3]);

// Gun-flash lights: a gun list with its count, a point of four floats and the part it is in.
struct GunFlashLightDef {
  const int* guns;
  int gunCount;  // 0: this definition sets no light
  float point[4];
  uint32_t partId;
};
// Saves graphics lights 4, 5 and 6 and places a flickering point light for each definition
// whose listed guns fire (as lights 4, 6 and 5; the first takes the attenuation).
void VfxPushGunFlashLights(Entity* entity, Model* model, float stored, float attenuation, const GunFlashLightDef defs[3]);
// Restores lights 6, 5 and 4: undoes one push.
void VfxPopGunFlashLights();
// A translucent muzzle blast at the current model matrix while that gun fires.
void VfxGunBlast(Entity* entity, int gun, float size);
// A flame turned toward the eye and a front quad at the current model matrix (rocket motors).
void VfxGunBlastAlt(Entity* entity);
// Grey smoke at the node of that part id while the simulation runs.
void VfxPartTrail(Entity* entity, uint32_t partId);
// Smoke puffs at the node of that part id when the value is at least 5; colour 0 a dark grey.
void VfxEmitSmokeTrail(Entity* entity, uint32_t partId, float value, int colour);
// One particle at the point (0, 2, 5) of the current model matrix, of that colour and size.
void VfxBlastSprite(Entity* entity, int unused1, float unused2, uint32_t colour, float size);
