// The shared pieces of the cockpit renderers' frames.
#include "sky/cockpit/cockpitframe.h"

#include <cmath>

#include "flight/flightrecords.h"
#include "gx/gx.h"
#include "render/drawtree.h"
#include "render/sceneview.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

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
  return s->amplitude[1] * std::sin(s->timeLeft[1] * s->frequency[1] * 6.2831853f);
}

void CockpitForgetLastTexture() {
  ModelDrawTreeNewFrame();
  // Owners of null share one cache entry: "none" must also differ from the untextured -1.
  ModelTreeTextureCache.lastTexture = -2;
}
