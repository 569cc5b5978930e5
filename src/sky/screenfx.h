// The full-screen overlays of the cockpit views: the blackout of sustained high positive g, the
// redout of negative g, and the white glare of looking near the sun.
#pragma once

#include <cstdint>

struct ScreenFxStateRecord {
  int blackoutActive;  // 1 from the start of a blackout until its level has fallen to -200
  int redoutActive;    // likewise for a redout
  float level;         // tunnel width in pixels; 0 when idle
  float timer;         // scaled seconds spent beyond a g limit; shared by both
  float previousLoad;  // the normal load factor of the last update
  float loadRate;      // |(load - previous) x scaled step| of the last update
};
extern ScreenFxStateRecord ScreenFxState;
// 1 while the glare is drawn; the renderers then leave out the pop-up view window.
extern int SunGlareFlag;

constexpr uint32_t kScreenFxBlack = 0xFF000000u;
constexpr uint32_t kScreenFxRed = 0xFFFF0000u;

// Advances the blackout and redout by the player's normal load factor and draws the active one
// in the cockpit views (modes 6 and 11).
void ScreenFxUpdateBlackout();
// The tunnel of width `level` pixels in the colour (ARGB) over the current viewport.
void ScreenFxDrawTunnel(float level, uint32_t colour);
// Evaluates and draws the sun's glare; sets SunGlareFlag.
void ScreenFxSunGlare();
// The overlay state and the glare flag back to idle (a new flight).
void ScreenFxReset();
