// The in-flight text overlay: its message log, hide flag and font.
#pragma once

#include <cstdint>

struct GXFont;
struct HudTextOverlay {
  int hidden;    // 0 shown
  GXFont* font;  // null: the graphics context's default font
};
extern HudTextOverlay* HudText;  // the flight's overlay; null outside a flight

void HudTextAddLogLine(HudTextOverlay* overlay, const char* text, uint32_t colour);
void HudTextHide(HudTextOverlay* overlay);
void HudTextShow(HudTextOverlay* overlay);
