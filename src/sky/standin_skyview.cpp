// NOT YET BUILT: the clouds, cockpit and the effects the world pass draws; until they land
// there are no clouds, no effect particles and no cockpit, and the calls that would draw are
// noted.
#include <cmath>

#include "gx/gx.h"
#include "sky/clouds.h"
#include "sky/cockpit.h"
#include "sky/vfx.h"
#include "world/standin_calls.h"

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
