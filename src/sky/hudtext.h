// The in-flight text overlay: its message log, hide flag and font.
#pragma once

#include <cstdint>

struct GXFont;
struct HudTextOverlay {
  int hidden;    // 0 shown
  GXFont* font;  // null: the graphics context's default font
  // The cinema's title, logo and wrapped text panel, as the trigger actions set them.
  char title[128] = {};
  float titleX = 0, titleY = 0, titleStart = 0;
  int logoShown = 0;
  float logoStart = 0;
  int panelShown = 0;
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
// Sets the title text, its position and its start time (now).
void HudTextSetTitle(HudTextOverlay* overlay, const char* text, float x, float y);
// Shows the text broken at blanks into at most 15 lines of at most 41 characters as a panel at
// (x, y) for that many seconds; sets the panel's shown flag.
void HudTextWrap(HudTextOverlay* overlay, const char* text, float seconds, int x, int y);
