// The developer tools' own output helpers: every text and 2D line a page or the menu draws goes
// through them, so that the last frame's texts can be listed by tools and tests.
#pragma once

#include <cstdint>

// A HUD overlay line (the menu, the edit mode).
void DevHudPrint(const char* text, int x, int y, uint32_t colour);
// A text of the pages in the selected font ("MAP4").
void DevPrint(const char* text, int x, int y, uint32_t colour);
// printf-style form of DevPrint.
void DevPrintf(int x, int y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
// A 2D line of the pages; nothing for a non-finite end point.
void DevLine(uint32_t colour, float x0, float y0, float x1, float y1);
// Forgets the texts and lines of the last frame.
void DevTextsReset();
