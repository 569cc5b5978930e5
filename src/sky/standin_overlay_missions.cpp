// NOT YET BUILT: the overlay's title and wrapped text panel; until they land the calls set the
// overlay's fields and are noted, nothing is drawn.
#include <cstdio>

#include "app/clock.h"
#include "sky/hudtext.h"
#include "world/standin_calls.h"

void HudTextSetTitle(HudTextOverlay* overlay, const char* text, float x, float y) {
  if (!overlay) return;
  std::snprintf(overlay->title, sizeof overlay->title, "%s", text ? text : "");
  overlay->titleX = x, overlay->titleY = y;
  overlay->titleStart = SimClock.simTime;
  StandinCall("HudTextSetTitle %s %.3f %.3f", overlay->title, double(x), double(y));
}

void HudTextWrap(HudTextOverlay* overlay, const char*, float seconds, int x, int y) {
  if (!overlay) return;
  overlay->panelShown = 1;
  StandinCall("HudTextWrap %.1f %d %d", double(seconds), x, y);
}
