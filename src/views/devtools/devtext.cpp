// The output helpers of the developer tools and the record of what they drew in a frame.
#include "views/devtools/devtext.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "gx/gxtex.h"
#include "sky/hudtext.h"
#include "views/devtools/devtools.h"

namespace {

// Bounded: a page draws about forty texts a frame; a runaway caller cannot grow it for ever.
constexpr size_t kTextRoom = 256;
std::vector<DebugTextLine> Texts;
int Lines = 0;

void Note(const char* text, int x, int y, uint32_t colour) {
  if (Texts.size() < kTextRoom) Texts.push_back({text ? text : "", x, y, colour});
}

}  // namespace

void DevHudPrint(const char* text, int x, int y, uint32_t colour) {
  Note(text, x, y, colour);
  HudTextPrintAt(HudText, text, x, y, colour);
}

void DevPrint(const char* text, int x, int y, uint32_t colour) {
  Note(text, x, y, colour);
  if (GXCurrentContext) GXPrint(colour, text, static_cast<float>(x), static_cast<float>(y));
}

void DevPrintf(int x, int y, uint32_t colour, const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  DevPrint(line, x, y, colour);
}

void DevLine(uint32_t colour, float x0, float y0, float x1, float y1) {
  // A non-finite value draws no line: it would be cast to pixels further down.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  Lines++;
  if (GXCurrentContext) GXDrawLine2D(colour, x0, y0, x1, y1);
}

void DevTextsReset() {
  Texts.clear();
  Lines = 0;
}

const std::vector<DebugTextLine>& DebugTextsDrawn() { return Texts; }
int DebugLinesDrawn() { return Lines; }
