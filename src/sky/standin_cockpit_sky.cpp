// NOT YET BUILT: the cockpits of the P-47, P-51, P-38, Me 262, Bf 109 and Spitfire (their
// renderers draw only the pop-up view window until they land), the needle hook of their
// instrument models, the direction arrow, the pop-up instruments' values, the cockpit model's
// node offsets and their part animations.
#include "sky/cockpit.h"
#include "sky/vfx.h"
#include "views/popup.h"
#include "world/entity.h"
#include "world/registry.h"
#include "world/standin_calls.h"

namespace {
void PopupOnly() {
  if (PlayerAircraft) ViewDrawPopup();
}
}  // namespace

void CockpitRenderP47() { PopupOnly(); }
void CockpitRenderP51() { PopupOnly(); }
void CockpitRenderP38() { PopupOnly(); }
void CockpitRenderMe262() { PopupOnly(); }
void CockpitRenderMe109() { PopupOnly(); }
void CockpitRenderSpitfire() { PopupOnly(); }
int CockpitPopupGaugeHook(void*, ModelNode*) { return 0; }

void CockpitDrawTargetArrow() {}
void CockpitPopupGaugeValues() { StandinCall("CockpitPopupGaugeValues"); }
int CockpitFindNodeOffset(uint32_t, float[3]) { return 0; }

void CockpitAnimateP51(Entity*, ModelNode*) {}
void CockpitAnimateP47(Entity*, ModelNode*) {}
void CockpitAnimateP38(Entity*, ModelNode*) {}
void CockpitAnimateMe109(Entity*, ModelNode*) {}
void CockpitAnimateMe262(Entity*, ModelNode*) {}
void CockpitAnimateSpitfire(Entity*, ModelNode*) {}
