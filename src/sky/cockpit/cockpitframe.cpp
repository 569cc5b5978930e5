// The shared pieces of the cockpit renderers' frames.
#include "sky/cockpit/cockpitframe.h"

#include <cmath>

#include "flight/flightrecords.h"
#include "missions/mission.h"
#include "render/model.h"
#include "sky/cockpit.h"
#include "gx/gx.h"
#include "render/drawtree.h"
#include "render/sceneview.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

// Opens the frames in which cockpit pictures are drawn over the finished world view, and draws the
// row of pop-up instruments. CockpitProjection begins a frame that its caller must end with
// GXEndFrame, while CockpitDrawPopupRow begins and ends its own. Both clear depth alone, so the
// world's colours stay and its depth cannot hide the cockpit. CockpitProjection reads the current
// context at once, so one must exist before the call.
void CockpitProjection() {
  GXC* c = GXCurrentContext;
  GXBeginFrame(0, 0, c->displayWidth, c->displayHeight);
  GXPerspective(ViewMain.fov * 0.017453292f, 1.3333334f, 0.15f, 75.0f);
  GXClear(0, kCockpitClearDepth);
  CockpitSetRenderStates();
}

void CockpitDrawingStates() {
  GXSetState(GX_RS_ADDRESS_U, 1);
  GXSetState(GX_RS_ADDRESS_V, 1);
  GXSetState(GX_RS_BLEND, 1);
  GXSetState(GX_RS_MAG_FILTER, 2);
  GXSetState(GX_RS_MIN_FILTER, 2);
}

float CockpitShakeAngle() {
  const Aircraft* p = PlayerAircraft;
  const CockpitShake* s = p ? p->shake : nullptr;
  if (!s || !s->active[1]) return 0;
  // The phase runs on the time left: with frequency 1 and 0.25 left the sine is 1 and the angle is
  // the full amplitude. At 0 left the sine is 0, so a shake that runs out ends without a jump.
  return s->amplitude[1] * std::sin(s->timeLeft[1] * s->frequency[1] * 6.2831853f);
}

void CockpitForgetLastTexture() {
  ModelDrawTreeNewFrame();
  // Owners of null share one cache entry: "none" must also differ from the untextured -1.
  ModelTreeTextureCache.lastTexture = -2;
}

void CockpitDrawPopupRow(const GXLight& light, const GXMaterial& material, const float scales[7],
                         int (*hook)(void*, ModelNode*)) {
  const int* slots = PopupGaugeSlots;
  if ((slots[0] == 0 && slots[1] == 0 && slots[2] == 0) || TriggerCinemaFlag || ViewMain.mode == 12) return;
  GXC* c = GXCurrentContext;
  if (!c) return;
  // Indexed by slot value, as scales is, so both must keep one order; entry 0 stands for an empty
  // slot.
  Model* models[7] = {nullptr,
                      CockpitModelSet.airspeed,
                      CockpitModelSet.altimeter,
                      CockpitModelSet.horizon,
                      CockpitModelSet.radioCompass,
                      CockpitModelSet.verticalSpeed,
                      CockpitModelSet.rpm};
  CockpitForgetLastTexture();
  GXBeginFrame(0, 0, c->displayWidth, c->displayHeight);
  // The narrow depth range of 1.8 to 2.4 brackets the camera distance of 2 set below; model parts
  // outside it would be cut away.
  GXPerspective(9.0f * 0.017453292f, 1.3333334f, 1.8f, 2.4f);
  GXClear(0, kCockpitClearDepth);
  CockpitSetRenderStates();
  SceneSetLightAhead(0, &light);
  GXSetState(GX_RS_BLEND, 0);
  GXSetState(GX_RS_ADDRESS_U, 1);
  GXSetState(GX_RS_ADDRESS_V, 1);
  GXMatrixMode(1);
  GXSetCamera(0.167f, 0.115f, -2.0f, 0, 0, 0);
  GXMatrixMode(0);
  CockpitDrawingStates();
  if (c->currentMaterial) *c->currentMaterial = material;
  GXPushMatrix();
  for (int i = 0; i < 3; i++) {
    int slot = slots[i];
    // A value outside 0..6 (only a settings file can hold one) leaves its slot empty.
    Model* m = slot >= 1 && slot <= 6 ? models[slot] : nullptr;
    if (m && m->nodes) {
      float k = scales[slot];
      // The push and pop keep one instrument's scale and needle turns from reaching the next.
      GXPushMatrix();
      if (k != 1) GXScale(k, k, k);
      ModelDrawTree(m->nodes, nullptr, hook, m);
      GXPopMatrix();
    }
    if (i < 2) {
      // The next instrument sits 0.081 further along x; an empty slot keeps its place.
      GXMatrixMode(1);
      // The shifts add up in the view matrix, outside the push and pop above, so the third
      // instrument sits 0.162 from the first.
      GXSetCamera(-0.081f, 0, 0, 0, 0, 0);
      CockpitForgetLastTexture();
      GXMatrixMode(0);
    }
  }
  GXPopMatrix();
  GXEndFrame();
}
