// The in-flight text overlay: its message log, hide flag and font.
#pragma once

#include <cstdint>

struct GXFont;
struct HudTextOverlay {
  int hidden;    // 0 shown
  GXFont* font;  // null: the graphics context's default font
};
extern HudTextOverlay* HudText;  // the flight's overlay; null outside a flight

void HudTextCreate();   // makes HudText for a flight
void HudTextDestroy();  // frees it; HudText becomes null
void HudTextDraw(HudTextOverlay* overlay);

void HudTextAddLogLine(HudTextOverlay* overlay, const char* text, uint32_t colour);
void HudTextHide(HudTextOverlay* overlay);
void HudTextShow(HudTextOverlay* overlay);
// Queues one line at a screen position for this frame.
void HudTextPrintAt(HudTextOverlay* overlay, const char* text, int x, int y, uint32_t colour);
// Shows the text (1 to 40 characters) centred in the status line for that many seconds.
void HudTextSetStatus(HudTextOverlay* overlay, const char* text, float seconds);
