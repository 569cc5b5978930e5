// NOT YET BUILT: the cockpits: their loading, rendering, part animations, pop-up instruments,
// eye position and the cockpit model's node offsets. Until they land there is no cockpit and
// the calls that would draw are noted.
#include "sky/cockpit.h"
#include "sky/vfx.h"
#include "views/popup.h"
#include "world/entity.h"
#include "world/registry.h"
#include "world/standin_calls.h"

void CockpitLoad() {}
// The pop-up window is drawn by every cockpit renderer; until they land, here.
void CockpitRender() {
  StandinCall("CockpitRender");
  if (PlayerAircraft) ViewDrawPopup();
}
void CockpitDrawTargetArrow() {}
void CockpitPopupGaugeValues() { StandinCall("CockpitPopupGaugeValues"); }
int PopupGaugeSlots[3] = {0, 0, 0};
void CockpitEyePosition(float out[3]) { out[0] = 0, out[1] = 0.6f, out[2] = -0.6f; }
int CockpitFindNodeOffset(uint32_t, float[3]) { return 0; }

void CockpitAnimateP51(Entity*, ModelNode*) {}
void CockpitAnimateP47(Entity*, ModelNode*) {}
void CockpitAnimateP38(Entity*, ModelNode*) {}
void CockpitAnimateMe109(Entity*, ModelNode*) {}
void CockpitAnimateMe262(Entity*, ModelNode*) {}
void CockpitAnimateFw190(Entity*, ModelNode*) {}
void CockpitAnimateSpitfire(Entity*, ModelNode*) {}
