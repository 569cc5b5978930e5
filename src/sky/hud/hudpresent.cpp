// The overlay's pieces for the mission triggers: the fading title, the fading logo and the
// scrolling message box.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "gx/gxtex.h"
#include "sky/hud/hudtext_internal.h"
#include "sky/hudtext.h"

namespace {

// Lays out and draws three timed pieces of one overlay. The setters store the text and its place
// and stamp the start from SimClock.simTime; the draw functions work out the fades from that same
// clock, and the title and logo switch themselves off after 6 seconds. The colours keep their top
// byte clear because the drawing ORs the alpha from HudFadeAlpha into it.
constexpr uint32_t kTitleColour = 0x004C4CFFu;  // 76, 76, 255
constexpr uint32_t kBoxColour = 0x0033E64Cu;    // 51, 230, 76
constexpr uint32_t kGrey = 0x00333333u;         // 51, 51, 51: the shadows of both

int BoxFontSlot(int width) { return width <= 780 ? 3 : (width <= 1020 ? 4 : 5); }
int TitleFontSlot(int width) { return width <= 1020 ? 4 : 5; }

void StoreBoxLine(HudTextOverlay* o, int n, const char* chars, int count, float pitch) {
  std::memcpy(o->boxLine[n], chars, static_cast<size_t>(count));
  o->boxLine[n][count] = '\n';
  o->boxLine[n][count + 1] = 0;
  o->boxLineY[n] = pitch * static_cast<float>(n + 15) + static_cast<float>(o->boxY);
}

}  // namespace

void HudTextSetTitle(HudTextOverlay* o, const char* text, float x, float y) {
  if (!o) return;
  // A text longer than the field is cut to its 199 characters.
  std::snprintf(o->title, sizeof o->title, "%s", text ? text : "");
  o->titleX = x, o->titleY = y;
  o->titleStart = SimClock.simTime;
}

void HudTextShowLogo(HudTextOverlay* o) {
  if (!o) return;
  o->logoShown = 1;
  o->logoStart = SimClock.simTime;
}

void HudTextClearPresentation(HudTextOverlay* o) {
  if (!o) return;
  o->title[0] = 0;
  o->logoShown = 0;
  o->boxActive = 0;
}

int HudTextWrap(HudTextOverlay* o, const char* text, float seconds, int x, int y) {
  if (!o) return 0;
  if (!text) text = "";
  const GXFont* f = HudFont(o, BoxFontSlot(o->width));
  float h = f ? GXFontHeight(f) : 0, pitch = h + 3;
  o->boxX = x, o->boxY = y;
  for (int i = 0; i < kHudBoxLines; i++) {
    o->boxLine[i][0] = 0;
    // -1 marks a fade that has not begun; HudTextDrawMessageBox replaces it with the starting
    // time.
    o->boxFadeIn[i] = o->boxFadeOut[i] = -1.0f;
  }
  // A line that reaches its field's 99 characters (the line feed among them) before a break
  // keeps its first 98 and drops the rest up to the break.
  constexpr int kKept = kHudBoxLineChars - 2;
  char line[kKept];
  int column = 0, kept = 0, n = 0;
  for (const char* p = text; *p && n < kHudBoxLines; p++) {
    char c = *p;
    if (c == ' ' && column == 0) continue;
    if (kept < kKept) line[kept++] = c;
    bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    // A line feed breaks at any column, another blank only after at least 41 characters, so words
    // stay whole. The column also counts characters that were dropped for lack of room.
    if (c == '\n' || (column > 40 && blank)) {
      StoreBoxLine(o, n++, line, kept, pitch);
      column = kept = 0;
    } else {
      column++;
    }
  }
  if (n < kHudBoxLines) StoreBoxLine(o, n, line, kept, pitch);
  // A time of no seconds (or one that is no number) would give a speed without end: 1 s.
  if (!(seconds > 0) || !std::isfinite(seconds)) seconds = 1.0f;
  o->boxWidth = static_cast<float>(o->width - x);
  o->boxHeight = kHudBoxLines * pitch;
  o->boxSpeed = o->boxHeight / seconds;
  // The mark lies three seconds of scrolling below the top, the length of the fade-out, so a line
  // has faded as it reaches the top. A height of 400 over 20 s gives 20 pixels a second and a mark
  // 60 below boxY.
  o->boxFadeOutLine = static_cast<float>(o->boxY) + 3 * o->boxSpeed;
  o->boxActive = 1;
  return o->width - x;
}

void HudTextDrawMessageBox(HudTextOverlay* o) {
  GXFont* f = HudFont(o, BoxFontSlot(o->width));
  float now = SimClock.simTime, step = o->boxSpeed * SimClock.scaledStep;
  float bottom = static_cast<float>(o->boxY) + o->boxHeight;
  for (int i = 0; i < kHudBoxLines; i++) {
    // Lines move up, so their y falls past the bottom first and the fade-out mark later. The else
    // keeps both fades from starting in one call.
    if (o->boxLineY[i] <= bottom && o->boxFadeIn[i] == -1.0f) o->boxFadeIn[i] = now;
    else if (o->boxLineY[i] <= o->boxFadeOutLine && o->boxFadeOut[i] == -1.0f) o->boxFadeOut[i] = now;
    o->boxLineY[i] -= step;
  }
  GXBeginFrame(o->boxX, o->boxY, o->boxX + HudTrunc(o->boxWidth), o->boxY + HudTrunc(o->boxHeight));
  if (f) {
    GXSelectFontMode(f, 2, 1);
    for (int i = 0; i < kHudBoxLines; i++) {
      float fade = 0;
      if (o->boxFadeIn[i] != -1.0f) {
        float t = now - o->boxFadeIn[i];
        fade = t <= 3 ? t / 3 : 1;
      }
      if (o->boxFadeOut[i] != -1.0f) {
        // Replaces the fade-in value outright: 1 s after the mark it is 2/3, an alpha of 170.
        fade = (3 - (now - o->boxFadeOut[i])) / 3;
        if (fade < 0) fade = 0;
      }
      uint32_t alpha = HudFadeAlpha(fade);
      int y = HudTrunc(o->boxLineY[i]);
      // The shadow goes down first so that the text covers it, and both use the same truncated y,
      // which keeps them one pixel apart.
      GXPrint(alpha | kGrey, o->boxLine[i], static_cast<float>(o->boxX + 1), static_cast<float>(y + 1));
      GXPrint(alpha | kBoxColour, o->boxLine[i], static_cast<float>(o->boxX), static_cast<float>(y));
    }
    GXEndText();
  }
  GXEndFrame();
}

void HudTextDrawTitle(HudTextOverlay* o) {
  float t = SimClock.simTime - o->titleStart;
  // Tested before the font, so a title expires even when its font is not loaded. Clearing the
  // first character stops HudTextDraw from calling here again.
  if (t >= 6) {
    o->title[0] = 0;
    return;
  }
  uint32_t alpha = HudFadeAlpha(HudFade(t));
  // The title's place is a fraction of the screen: 0.25 at a width of 1024 is 256.
  int x = HudTrunc(static_cast<float>(o->width) * o->titleX), y = HudTrunc(static_cast<float>(o->height) * o->titleY);
  GXFont* f = HudFont(o, TitleFontSlot(o->width));
  if (!f) return;
  GXBeginFrame(0, 0, o->width, o->height);
  GXSelectFontMode(f, 2, 1);
  GXPrint(alpha | kGrey, o->title, static_cast<float>(x + 1), static_cast<float>(y + 1));
  GXPrint(alpha | kTitleColour, o->title, static_cast<float>(x), static_cast<float>(y));
  GXEndText();
  GXEndFrame();
}

void HudTextDrawLogo(HudTextOverlay* o) {
  float t = SimClock.simTime - o->logoStart;
  if (t >= 6) {
    o->logoShown = 0;
    return;
  }
  int x0 = 200, y0 = 100, s = 256;
  if (o->width >= 1021) x0 = 350, y0 = 175, s = 350;
  else if (o->width >= 796) x0 = 250, y0 = 125, s = 300;
  GXBeginFrame(0, 0, o->width, o->height);
  GXPushTextureByName("nlogo", 67, 3);
  // The same 256 by 256 texture area is stretched to the chosen size, 300 pixels at a width of
  // 800.
  GXDrawTexturedRect2D(x0, y0, x0 + s, y0 + s, 0, 0, 256, 256, HudFade(t));
  GXPopTexture();
  GXEndFrame();
}
