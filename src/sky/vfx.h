// Visual effects: explosions, impacts, fragments, smoke and fire trails, gun blasts, jet wash,
// flak puffs and craters, kept in per-band particle lists and drawn by the world pass.
#pragma once

#include <cstdint>

class Entity;
struct Model;

// Craters: placed by the impact event, drawn and aged by the entity pass.
void CraterAdd(const float position[3], const float velocity[3], float size);
void CraterDrawAll();
// Forgets every crater: the next CraterAdd or CraterDrawAll starts an empty table.
void CraterForgetAll();
// Live craters.
int CraterCount();

// An explosion at the point where the round meets the ground (or in the air). Flags: 4 an
// explosion record (ring, flash, light), 2 fragments. Answers the ground class: 1 snow,
// 2 water, 3 other ground.
int VfxExplosion(const float position[3], const float velocity[3], float size, int flags);

// Set by a shock ring or flash passing the camera; cleared by the world pass every frame,
// shakes the next frame's camera.
extern int VfxCameraJolt;
void VfxInit();   // pools, lists, shared geometry and textures of a flight
void VfxReset();  // frees both pools whole
void VfxClockUpdate();
void VfxDrawFragmentsAndFlak(int band);
void VfxDrawBursts(int band);
void VfxExplosionLights();
void VfxDrawDeviceInfo();
// Flips the device-information overlay.
void VfxToggleDeviceInfo();
// One fire puff at the position with the velocity.
void VfxSmallBurst(const float position[3], const float velocity[3]);
// Fire at the node of that part id when the strength is at least 40.
void VfxEmitFire(Entity* entity, uint32_t partId, float strength);
// Turns the current model matrix about its Z axis so that its Y axis points towards the eye.
void VfxFaceCameraRotation();
// A ground puff where the ground lies below the position (only the position is read).
void VfxGroundPuffBelow(const float position[3], const float velocity[3], const float angles[3], float size, int kind);
// Dust where a round meets the ground (its ground class, or 0 without a hit); sparks and
// fragments where it hits a target (4).
int VfxImpactDust(Entity* round);
int VfxHitSparks(Entity* round, Entity* target, const float position[3]);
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
// Saves graphics lights 4, 5 and 6 and places a flickering point light for each set whose
// listed guns fire (sets A, B, C into lights 4, 5, 6; set A takes the attenuation).
void VfxPushGunFlashLights(Entity* entity, Model* model, float flashScale, float attenuation,
                           const GunFlashLightDef defs[3]);
// Restores lights 6, 5 and 4: undoes one push.
void VfxPopGunFlashLights();
// A muzzle flame at the current model matrix while that gun fires.
void VfxGunBlast(Entity* entity, int gun, float size);
// A backward flame and a front star at the current model matrix (rocket motors).
void VfxExhaustFlame(Entity* entity);
// Grey smoke at the node of that part id while the simulation runs.
void VfxPartTrail(Entity* entity, uint32_t partId);
// Plume puffs at the current model matrix when the intensity is above 10.
void VfxEmitPartTrail(Entity* entity, int spare, float intensity, uint32_t colour);
// Smoke puffs at the node of that part id when the damage is at least 5; colour 0 dark smoke.
void VfxEmitSmokeTrail(Entity* entity, uint32_t partId, float damage, int colour);
// Muzzle smoke at the current model matrix.
void VfxEmitMuzzleSmoke(Entity* entity, int spare1, float spare2, uint32_t colour);
// One muzzle-smoke puff at the point (0, 2, 5) of the current model matrix.
void VfxBlastSprite(Entity* entity, int spare1, float spare2, uint32_t colour, float size);

// Live records of each kind, for reports.
struct VfxLiveCounts {
  int explosions, fragments, debris, bursts, puffs, sparks, fire, trails, muzzle, flak;
};
VfxLiveCounts VfxCountLive();
