// NOT YET BUILT: the HUD's positioned lines, the trail, dust and spark effects of rounds and
// the cockpit model's node offsets; until they land the calls are noted.
#include "sky/hudtext.h"
#include "sky/vfx.h"
#include "world/entity.h"
#include "world/standin_calls.h"

void HudTextPrintAt(HudTextOverlay*, const char* text, int x, int y, uint32_t colour) {
  StandinCall("HudTextPrintAt %s|%d %d %08x", text, x, y, colour);
}
void VfxAddTrail(const float p[3], const float[3], const float[3], float size, int) {
  StandinCall("VfxAddTrail %.2f %.2f %.2f %.1f", p[0], p[1], p[2], size);
}
void VfxImpactDust(Entity* round) { StandinCall("VfxImpactDust %u", round->id); }
void VfxImpactSplash(Entity*, Entity* target, const float[3]) { StandinCall("VfxImpactSplash %u", target->id); }
int CockpitFindNodeOffset(uint32_t, float[3]) { return 0; }
