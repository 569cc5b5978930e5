// NOT YET BUILT: the HUD message log and the effects; the calls are only noted.
#include "sky/hudtext.h"
#include "sky/vfx.h"
#include "world/standin_calls.h"

HudTextOverlay* HudText;

namespace {
HudTextOverlay FlightOverlay;
}
void HudTextCreate() {
  FlightOverlay = HudTextOverlay{0, nullptr};
  HudText = &FlightOverlay;
  StandinCall("HudTextCreate");
}
void HudTextDestroy() {
  HudText = nullptr;
  StandinCall("HudTextDestroy");
}
void HudTextDraw(HudTextOverlay*) { StandinCall("HudTextDraw"); }

void HudTextAddLogLine(HudTextOverlay*, const char* text, uint32_t colour) {
  StandinCall("HudTextAddLogLine %08X %s", colour, text);
}
void HudTextHide(HudTextOverlay* overlay) {
  if (overlay) overlay->hidden = 1;
}
void HudTextShow(HudTextOverlay* overlay) {
  if (overlay) overlay->hidden = 0;
}
void CraterAdd(const float*, const float*, float size) { StandinCall("CraterAdd %.3f", size); }
void VfxExplosion(const float*, const float*, float radius, int kind) {
  StandinCall("VfxExplosion %.1f %d", radius, kind);
}
void HudTextSetStatus(HudTextOverlay*, const char* text, float seconds) {
  StandinCall("HudTextSetStatus %s %.1f", text, seconds);
}
