// NOT YET BUILT: the effects that the aircraft kinds ask for (gun-flash lights, muzzle blasts,
// jet wash, smoke trails), the fighters' cockpit part animations and the sun's place; until
// they land the sun stands still and high, nothing is drawn and the calls are noted.
#include "sky/cockpit.h"
#include "sky/sky.h"
#include "sky/vfx.h"
#include "world/entity.h"
#include "world/standin_calls.h"

float SkySunPosition[3] = {-4000.0f, 30000.0f, -4000.0f};
int SkySunDown = 0;

void VfxEmitSmokeTrail(Entity*, uint32_t partId, float value, int colour) {
  StandinCall("VfxEmitSmokeTrail %u %.1f %d", partId, value, colour);
}

void VfxPushGunFlashLights(Entity*, Model*, float stored, float attenuation, const GunFlashLight* l4,
                           const GunFlashLight* l5, const GunFlashLight* l6) {
  StandinCall("VfxPushGunFlashLights %.2f %.2f %d %d %d", stored, attenuation, l4 ? l4->count : 0,
              l5 ? l5->count : 0, l6 ? l6->count : 0);
}
void VfxPopGunFlashLights() { StandinCall("VfxPopGunFlashLights"); }
void VfxGunBlast(Entity*, int gunId, float size) { StandinCall("VfxGunBlast %d %.1f", gunId, size); }
void VfxJetWash(Entity*, float size, float zOffset) { StandinCall("VfxJetWash %.1f %.1f", size, zOffset); }

void CockpitAnimateP51(Entity*, ModelNode*) {}
void CockpitAnimateP47(Entity*, ModelNode*) {}
void CockpitAnimateP38(Entity*, ModelNode*) {}
void CockpitAnimateMe109(Entity*, ModelNode*) {}
void CockpitAnimateMe262(Entity*, ModelNode*) {}
void CockpitAnimateFw190(Entity*, ModelNode*) {}
void CockpitAnimateSpitfire(Entity*, ModelNode*) {}
