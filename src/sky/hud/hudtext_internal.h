// What the overlay's two files share: the font of a slot, the fades and the drawing of the
// title, the logo and the message box.
#pragma once

#include <cstdint>

#include "sky/hudtext.h"

// The slot's font, or null when the slot is outside 0..5 or its sheet did not load.
GXFont* HudFont(HudTextOverlay* overlay, int slot);
const GXFont* HudFont(const HudTextOverlay* overlay, int slot);
// Truncation toward zero held inside the int range (0 for a value that is no number).
int HudTrunc(float v);
// The alpha byte of a fade 0..1 in the top byte (nearest, a half to the even neighbour).
uint32_t HudFadeAlpha(float fade);
// The fade of the title and the logo t seconds after their start: in over 2 s, out over 2 s.
float HudFade(float t);

void HudTextDrawTitle(HudTextOverlay* overlay);
void HudTextDrawLogo(HudTextOverlay* overlay);
void HudTextDrawMessageBox(HudTextOverlay* overlay);
