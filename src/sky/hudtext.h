// The in-flight text overlay's message log.
#pragma once

#include <cstdint>

struct HudTextOverlay;
extern HudTextOverlay* HudText;  // the flight's overlay; null outside a flight

void HudTextAddLogLine(HudTextOverlay* overlay, const char* text, uint32_t colour);
// Queues one line at a screen position for this frame.
void HudTextPrintAt(HudTextOverlay* overlay, const char* text, int x, int y, uint32_t colour);
