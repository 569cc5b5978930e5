// NOT YET BUILT: the gun-flash lights, muzzle blasts, motor flames, part trails, smoke trails
// and blast sprites of the effects module. Until they land the lights are only saved and
// restored (so the callers' light stack stays balanced) and every call is noted.
#include "gx/gx.h"
#include "sky/vfx.h"
#include "world/entity.h"
#include "world/standin_calls.h"

void VfxPushGunFlashLights(Entity* e, Model*, float, float attenuation, const GunFlashLightDef*) {
  GXSaveLight(4);
  GXSaveLight(5);
  GXSaveLight(6);
  StandinCall("VfxPushGunFlashLights %u %.2f", e ? e->id : 0u, attenuation);
}
void VfxPopGunFlashLights() {
  GXRestoreLight(6);
  GXRestoreLight(5);
  GXRestoreLight(4);
}
void VfxGunBlast(Entity* e, int gun, float size) { StandinCall("VfxGunBlast %u %d %.1f", e ? e->id : 0u, gun, size); }
void VfxGunBlastAlt(Entity* e) { StandinCall("VfxGunBlastAlt %u", e ? e->id : 0u); }
void VfxPartTrail(Entity* e, uint32_t partId) { StandinCall("VfxPartTrail %u %#x", e ? e->id : 0u, partId); }
void VfxEmitSmokeTrail(Entity* e, uint32_t partId, float value, int colour) {
  StandinCall("VfxEmitSmokeTrail %u %u %.1f %d", e ? e->id : 0u, partId, value, colour);
}
void VfxBlastSprite(Entity* e, int, float, uint32_t colour, float size) {
  StandinCall("VfxBlastSprite %u %#x %.2f", e ? e->id : 0u, colour, size);
}
