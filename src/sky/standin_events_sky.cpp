// NOT YET BUILT: the HUD message log; the calls are only noted.
#include "sky/hudtext.h"
#include "world/standin_calls.h"

// Keeps the flight's one text overlay and the global pointer to it. HudText is null before
// HudTextCreate and after HudTextDestroy; hiding and showing only flip a flag and accept null.
HudTextOverlay* HudText;

namespace {
HudTextOverlay FlightOverlay;
}
void HudTextCreate() {
  // The overlay has static storage, so creating it again resets it and destroying it frees
  // nothing.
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
void HudTextSetStatus(HudTextOverlay*, const char* text, float seconds) {
  StandinCall("HudTextSetStatus %s %.1f", text, seconds);
}
