// The in-flight text overlay: creation and teardown, the fonts, the status line, the texts
// queued at screen positions and the message log, and the per-frame draw.
#include "sky/hudtext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "gx/gxtex.h"
#include "sky/cockpit.h"
#include "sky/hud/hudtext_internal.h"
#include "views/viewstate.h"

HudTextOverlay* HudText;

namespace {

// The radio adds captions from the audio library's thread while the game thread draws the
// log: the log ring, and the overlay's coming and going, are taken under this lock.
std::mutex LogLock;

struct FontRow {
  const char* name;  // null: the slot stays empty
  float spacing;
  int kind;
};
const FontRow kFonts[kHudFontSlots] = {
    {"Abadi10", 0, 37}, {"Abadi12", 0, 37}, {nullptr, 0, 0},
    {"lucidaj10", -1.0f, 68}, {"lucidaj12", -1.0f, 68}, {"lucidaj14", 0, 68},
};
constexpr uint32_t kFontFlags = 259;
constexpr uint32_t kStatusColour = 0xFFF5DA40u;  // 245, 218, 64

// More rows than any screen holds; the ring's size stays far from overflowing.
constexpr int kMaxScrollLines = 256;

char* LogText(HudTextOverlay* o, int entry) { return o->logText + static_cast<size_t>(entry) * kHudLogChars; }

bool SlotInUse(int k) { return PopupGaugeSlots[k - 1] != 0; }

void Init(HudTextOverlay* o) {
  GXC* c = GXCurrentContext;
  o->width = c ? c->displayWidth : 0;
  o->height = c ? c->displayHeight : 0;
  o->hidden = 0;
  o->statusLeft = 0;
  for (int i = 0; i < kHudFontSlots; i++) {
    std::memset(&o->fonts[i], 0, sizeof o->fonts[i]);
    o->fontLoaded[i] = 0;
    // A sheet that is missing or unreadable leaves its slot unloaded: its texts are skipped.
    if (c && kFonts[i].name)
      o->fontLoaded[i] = GXLoadFont(&o->fonts[i], kFonts[i].name, kFonts[i].spacing, 0, kFonts[i].kind, kFontFlags) == -1;
  }
  HudTextSelectFont(o, ConfigValues.fontSize);
  // A ring of no entries would have no newest entry to look at: fewer than one line counts as
  // one. A count past any screen's rows is held there, so the ring's size cannot overflow.
  int lines = ConfigValues.numScrollLines;
  if (lines < 1) lines = 1;
  if (lines > kMaxScrollLines) lines = kMaxScrollLines;
  o->logCapacity = 2 * lines;
  o->logSeconds = ConfigValues.numSecondsDisplayText;
  // Layout: the row height of the slot chosen now stays for the flight.
  const GXFont* f = HudFont(o, o->fontSlot);
  o->fontHeight = f ? GXFontHeight(f) : 0;
  o->rowGap = 0.2f * o->fontHeight;
  size_t n = static_cast<size_t>(o->logCapacity);
  o->logText = static_cast<char*>(PoolAlloc(PoolSimLiteUsage, n * kHudLogChars, 1));
  o->logExpiry = static_cast<float*>(PoolAlloc(PoolSimLiteUsage, n * sizeof(float), 1));
  o->logColour = static_cast<uint32_t*>(PoolAlloc(PoolSimLiteUsage, n * sizeof(uint32_t), 1));
  o->positionedCount = 0;
  for (int i = 0; i < kHudBoxLines; i++) {
    o->boxLine[i][0] = 0;
    o->boxLineY[i] = 0;
    o->boxFadeIn[i] = o->boxFadeOut[i] = -1.0f;
  }
  for (auto& t : o->positionedText) t[0] = 0;
  o->logHead = 0;
  o->logoShown = 0;
  std::strcpy(o->status, " ");
  o->title[0] = 0;
  o->boxX = 0, o->boxY = 50;
  o->boxHeight = 400.0f;
  o->boxWidth = static_cast<float>(o->width);
  o->boxActive = 0;
}

// Queues a positioned text; false when it is dropped.
bool Queue(HudTextOverlay* o, const char* text, int x, int y, uint32_t colour) {
  // An empty text is a free slot: queued, it would take a place that no draw empties while the
  // first slot stays free, and the texts queued after it would never be drawn.
  if (!text || !text[0]) return false;
  if (strnlen(text, kHudPositionedChars) >= kHudPositionedChars || o->positionedCount >= kHudPositionedSlots) return false;
  int i = o->positionedCount++;
  o->positioned[i] = {x, y, colour};
  std::memcpy(o->positionedText[i], text, std::strlen(text) + 1);
  return true;
}

// Changed from the original's shadow (black at half alpha, one pixel right and down), which
// leaves the log's green over green ground at a contrast of about 1.2:1: with the setting on, a
// text is ringed by a dark outline (one pixel each way, and the shadow's corner) at the text's
// own alpha, so that it reads over any ground and fades with it.
constexpr int kOutline[][2] = {{1, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};

void PrintShadowed(const char* text, int x, int y, uint32_t colour) {
  if (ConfigValues.textShadow)
    for (const auto& d : kOutline)
      GXPrint(colour & 0xFF000000u, text, static_cast<float>(x + d[0]), static_cast<float>(y + d[1]));
  GXPrint(colour, text, static_cast<float>(x), static_cast<float>(y));
}

void PrintRow(const HudTextOverlay* o, const char* text, uint32_t colour, int row) {
  int x, y;
  HudTextLogRowPosition(o, row, &x, &y);
  PrintShadowed(text, x, y, colour);
}

int NewestEntry(const HudTextOverlay* o) { return o->logHead == 0 ? o->logCapacity - 1 : o->logHead - 1; }

}  // namespace

const GXFont* HudFont(const HudTextOverlay* o, int slot) {
  return slot >= 0 && slot < kHudFontSlots && o->fontLoaded[slot] ? &o->fonts[slot] : nullptr;
}
GXFont* HudFont(HudTextOverlay* o, int slot) {
  return slot >= 0 && slot < kHudFontSlots && o->fontLoaded[slot] ? &o->fonts[slot] : nullptr;
}

int HudTrunc(float v) {
  // Held inside the int range: positions come from mission files, and a fraction that is no
  // number would make the conversion undefined.
  if (!(v > -1e7f)) return v < 0 ? -10000000 : 0;
  if (v > 1e7f) return 10000000;
  return static_cast<int>(v);
}

uint32_t HudFadeAlpha(float fade) {
  float a = std::nearbyint(fade * 255.0f);  // a half goes to the even neighbour
  uint32_t ab = !(a >= 0.0f) ? 0u : (a > 255.0f ? 255u : static_cast<uint32_t>(a));
  return ab << 24;
}

float HudFade(float t) {
  if (t < 2) return t * 0.5f;
  if (t <= 4) return 1.0f;
  return (6 - t) * 0.5f;
}

void HudTextCreate() {
  if (HudText) HudTextDestroy();  // one overlay per flight
  auto* o = static_cast<HudTextOverlay*>(PoolAlloc(PoolSimLiteUsage, sizeof(HudTextOverlay), 1));
  if (!o) return;
  Init(o);
  if (!o->logText || !o->logExpiry || !o->logColour) {
    for (void* p : {static_cast<void*>(o->logText), static_cast<void*>(o->logExpiry), static_cast<void*>(o->logColour)})
      if (p) PoolFree(p);
    PoolFree(o);
    return;
  }
  std::lock_guard<std::mutex> lock(LogLock);
  HudText = o;
}

void HudTextDestroy() {
  HudTextOverlay* o;
  {
    std::lock_guard<std::mutex> lock(LogLock);
    o = HudText;
    HudText = nullptr;
  }
  if (!o) return;
  PoolFree(o->logText);
  PoolFree(o->logExpiry);
  PoolFree(o->logColour);
  PoolFree(o);
}

void HudTextSelectFont(HudTextOverlay* o, int fontSize) {
  if (!o) return;
  static const int kSlots[3][3] = {{0, 1, 3}, {1, 3, 4}, {3, 4, 5}};
  int band = o->width <= 795 ? 0 : (o->width <= 1020 ? 1 : 2);
  int size = fontSize == 0 ? 0 : (fontSize == 1 ? 1 : 2);
  o->fontSlot = kSlots[band][size];
}

namespace {
// Adds a log entry; the caller holds LogLock.
void AddLogLineLocked(HudTextOverlay* o, const char* text, uint32_t colour) {
  // A text longer than the entry's field is cut to its 99 characters.
  std::snprintf(LogText(o, o->logHead), kHudLogChars, "%s", text);
  o->logExpiry[o->logHead] = SimClock.simTime + o->logSeconds;
  o->logColour[o->logHead] = colour;
  if (++o->logHead >= o->logCapacity) o->logHead = 0;
}
}  // namespace

void HudTextAddLogLine(HudTextOverlay* o, const char* text, uint32_t colour) {
  if (!o || !text) return;
  std::lock_guard<std::mutex> lock(LogLock);
  // A caption from the audio thread may arrive as the flight ends: only the live overlay takes it.
  if (o != HudText) return;
  AddLogLineLocked(o, text, colour);
}

bool HudTextAddLogLineToCurrent(const char* text, uint32_t colour) {
  if (!text) return false;
  // The live overlay is read under the log's lock, which its creation and destruction take.
  std::lock_guard<std::mutex> lock(LogLock);
  if (!HudText) return false;
  AddLogLineLocked(HudText, text, colour);
  return true;
}

void HudTextPrintAt(HudTextOverlay* o, const char* text, int x, int y, uint32_t colour) {
  if (o) Queue(o, text, x, y, colour);
}

void HudTextSetStatus(HudTextOverlay* o, const char* text, float seconds) {
  if (!o) return;
  if (!text) text = "";
  if (strnlen(text, kHudStatusChars) >= kHudStatusChars) {
    std::strcpy(o->status, " ");
    o->statusLeft = 0;
    return;
  }
  std::memcpy(o->status, text, std::strlen(text) + 1);
  o->statusLeft = seconds;
}

void HudTextHide(HudTextOverlay* o) {
  if (!o) return;
  o->hidden = 1;
  HudTextDraw(o);
}

void HudTextShow(HudTextOverlay* o) {
  if (!o) return;
  o->hidden = 0;
  HudTextDraw(o);
}

void HudTextLogRowPosition(const HudTextOverlay* o, int row, int* x, int* y) {
  float w = static_cast<float>(o->width), h = static_cast<float>(o->height);
  *x = 10;
  *y = HudTrunc(h - ((row + 1) * o->fontHeight + row * o->rowGap + 20));
  if (!SlotInUse(2) && !SlotInUse(3)) {
    if (SlotInUse(1)) *x += HudTrunc(w * 0.1875f);
    return;
  }
  float f = o->width >= 1021 ? 0.2183f : (o->width <= 780 ? 0.1983f : 0.2083f);
  *y -= HudTrunc(h * f);
}

int HudTextDrawLogLine(HudTextOverlay* o, const char* text, uint32_t colour, int row) {
  if (!o || !text) return 0;
  const GXFont* f = HudFont(o, o->fontSlot);
  if (!f) return 0;
  float w = static_cast<float>(o->width);
  float right = PopupOpen && PopupCorner == 0 ? 0.35f * w : 0.0f;
  int left = 0;
  if (SlotInUse(2) && !SlotInUse(3)) left = HudTrunc(0.375f * w);
  else if (SlotInUse(1) && !SlotInUse(3)) left = HudTrunc(0.1875f * w);
  float available = (w - 10) - right - static_cast<float>(left);
  if (GXTextWidth(f, text) <= available) {
    PrintRow(o, text, colour, row);
    return 0;
  }
  float sum = 0;
  int blank = -1, i = 0;
  for (; text[i]; i++) {
    sum += GXCharWidth(f, static_cast<unsigned char>(text[i]));
    if (sum > available) break;
    if (text[i] == ' ') blank = i;
  }
  if (!text[i]) {
    // The walk ended inside the width (it measures as the text's width does not): the entry is
    // drawn whole on its row instead of not at all.
    PrintRow(o, text, colour, row);
    return 0;
  }
  int cut = blank >= 0 ? blank + 1 : 1;
  char first[kHudLogChars];
  std::snprintf(first, sizeof first, "%.*s", cut, text);
  PrintRow(o, first, colour, row + 1);
  PrintRow(o, text + cut, colour, row);
  return 1;
}

void HudTextDraw(HudTextOverlay* o) {
  if (!o || !GXCurrentContext) return;
  if (o->title[0]) HudTextDrawTitle(o);
  if (o->logoShown) HudTextDrawLogo(o);
  if (o->boxActive) HudTextDrawMessageBox(o);
  if (o->hidden) return;
  GXFont* f = HudFont(o, o->fontSlot);
  o->statusLeft -= SimClock.scaledStep;
  if (o->statusLeft <= 0) {
    o->statusLeft = 0;
  } else {
    float width = f ? GXTextWidth(f, o->status) : 0;
    Queue(o, o->status, o->width / 2 - HudTrunc(width / 2), o->height - 5, kStatusColour);
  }
  std::lock_guard<std::mutex> lock(LogLock);
  float now = SimClock.simTime;
  int newest = NewestEntry(o);
  if (o->logExpiry[newest] < now && !o->positionedText[0][0]) return;
  GXBeginFrame(0, 0, o->width, o->height);
  if (f) GXSelectFontMode(f, 2, 1);
  for (int i = 0; i < kHudPositionedSlots; i++) {
    char* t = o->positionedText[i];
    if (!t[0]) continue;
    if (f) PrintShadowed(t, o->positioned[i].x, o->positioned[i].y, o->positioned[i].colour);
    t[0] = 0;
  }
  o->positionedCount = 0;
  if (f) {
    int rows = o->logCapacity / 2, entry = newest;
    for (int row = 0; row < rows;) {
      if (!(o->logExpiry[entry] > now)) break;
      if (HudTextDrawLogLine(o, LogText(o, entry), o->logColour[entry], row)) row++;
      entry = entry == 0 ? o->logCapacity - 1 : entry - 1;
      row++;
    }
    GXEndText();
  }
  GXEndFrame();
}
