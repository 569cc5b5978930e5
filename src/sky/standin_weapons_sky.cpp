// NOT YET BUILT: the HUD's positioned lines; until they land the calls are noted.
#include "sky/hudtext.h"
#include "world/standin_calls.h"

void HudTextPrintAt(HudTextOverlay*, const char* text, int x, int y, uint32_t colour) {
  StandinCall("HudTextPrintAt %s|%d %d %08x", text, x, y, colour);
}
