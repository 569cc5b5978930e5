// NOT YET BUILT: the sky, clouds, cockpit and the effects the world pass draws; until they
// land the sky is a fixed daylight with the sun high in the south-west, there are no clouds,
// no effect particles and no cockpit, and the calls that would draw are noted.
#include <cmath>

#include "gx/gx.h"
#include "render/sceneview.h"
#include "sky/clouds.h"
#include "sky/cockpit.h"
#include "sky/sky.h"
#include "sky/vfx.h"
#include "world/standin_calls.h"

float SkyClearColour[3] = {0.45f, 0.6f, 0.85f};
float SkyFogColour[3] = {0.6f, 0.7f, 0.85f};

void SkyUpdateColours() {
  GXLight& l = SceneWorldLight;
  l.kind = 1;
  for (int i = 0; i < 3; i++) l.ambient[i] = 0.35f, l.diffuse[i] = 0.75f, l.specular[i] = 0.2f;
  l.ambient[3] = l.diffuse[3] = l.specular[3] = 1.0f;
  float d[3] = {0.4f, -0.8f, 0.45f};
  GXVecNormalize(d);
  for (int i = 0; i < 3; i++) l.direction[i] = d[i];
  l.intensity = 1.0f;
}
void SkyDrawSun() {}
void SkyDrawMoon() {}
void SkyDraw() {}

CloudDeck SkyCloudDecks[3];
int CloudBandAt(float altitude) {
  if (!(altitude > 0)) return 0;
  int band = static_cast<int>(altitude / 1000.0f);
  return band > 5 ? 5 : band;
}
void CloudResetDecks() {}
void CloudReset() {}
void CloudSetDeck(int, const CloudDeck*) {}
void CloudQueueDecks() {}
void CloudQueueViewer() {}
void CloudDrawDecks() {}
void CloudDrawLayerList() {}
void CloudDrawByDetail(const int*) {}
void CloudDrawTop(void*) {}
void CloudDrawAnimated() {}

void CockpitLoad() {}
void CockpitRender() { StandinCall("CockpitRender"); }
void CockpitDrawTargetArrow() {}
void CockpitPopupGaugeValues() { StandinCall("CockpitPopupGaugeValues"); }
int CockpitPopupSlots[3] = {0, 0, 0};
void CockpitEyePosition(float out[3]) { out[0] = 0, out[1] = 0.6f, out[2] = -0.6f; }

int VfxCameraJolt = 0;
void VfxFrameCleanup() {}
void VfxInit() {}
void VfxReset() { StandinCall("VfxReset"); }
void VfxDrawAll(int) {}
void VfxDrawRingShocks(int) {}
void VfxDrawDeviceInfo() {}
void VfxGroundTypeUnderCamera() {}
void CraterDrawAll() {}
void VfxSmallBurst(const float* p, const float*) { StandinCall("VfxSmallBurst %.2f %.2f %.2f", p[0], p[1], p[2]); }
void VfxEmitFire(Entity*, uint32_t partId, float strength) { StandinCall("VfxEmitFire %u %.1f", partId, strength); }
void VfxFaceCameraRotation() {
  GXC* c = GXCurrentContext;
  if (!c) return;
  // The eye in the model frame: the inverse of the model-view matrix applied to the origin.
  GXMatrix mv, inv;
  GXMatMultiply(&mv, &c->stacks[0].matrices[c->stacks[0].depth], &c->stacks[1].matrices[c->stacks[1].depth]);
  if (!GXMatInverseAffine(&inv, &mv)) return;
  float x = static_cast<float>(inv.m[12]), y = static_cast<float>(inv.m[13]);
  GXRotateZ(-std::atan2(x, y));
}
