// The GUI system's and the session's state: one home for both.
#pragma once

#include <deque>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "gui/gui.h"
#include "gx/gx.h"
#include "platform/heap.h"

namespace dd {
class Surface;
}

struct GuiSystemState {
  bool initialised = false;
  bool inputInterface = false;
  std::mutex inputLock;  // exists before the first queue operation
  GuiInputEvent queue[kGuiInputQueueSize] = {};
  uint32_t queueHead = 0, queueCount = 0;
};

struct GuiSessionState {
  bool open = false, inFlight = false, endRequested = false, pointerMoved = false;
  GuiWindow* root = nullptr;
  GuiWindow* focus = nullptr;
  GuiWindow* capture = nullptr;
  GuiWindow* lastUnderMouse = nullptr;
  GuiWindow* lastUnderMouseInFlight = nullptr;
  std::vector<GuiWindow*> topLevel;
  std::unordered_set<GuiWindow*> registry;
  std::deque<GuiPostedMessage>* posted = nullptr;
  gdi::Region* dirty = nullptr;
  int32_t width = 640, height = 480;     // GUI screen
  int32_t viewWidth = 0, viewHeight = 0;  // 3D view (in flight)
  dd::Surface* offscreen = nullptr;
  GuiBitmap* cursor = nullptr;
  GuiBitmap* pointerPicture = nullptr;  // drawn in the cursor's place while set (a drag)
  gdi::Font* fonts[7] = {};
  int32_t lineHeights[7] = {};
  char fontPaths[7][261] = {};
  GXFont flightFont = {};
  bool flightFontLoaded = false;
};

extern GuiSystemState GuiSystem;
extern GuiSessionState GuiSession;

bool GuiRegistered(const GuiWindow* window);
uint32_t GuiNowMilliseconds();
// Unlinks a child from its parent's list without messages; false when it was not listed.
bool GuiUnlinkChild(GuiWindow* parent, GuiWindow* child);
void GuiAppendChild(GuiWindow* parent, GuiWindow* child);
// The focus moves to `next` (a click or GuiBringToFront): the window that holds it, when it is
// another one, is told first (115), as a removal tells it. False when `next` went meanwhile.
bool GuiFocusLeavesFor(GuiWindow* next);
// The sound of a control: effect through the game sound, fire and forget.
void GuiPlayEffect(int effect);
// Rectangle of a window as floats in GUI units.
void GuiRectToFloats(const GuiRect& r, float out[4]);
// The frame style a window paints its nine-piece bitmap in: 3 disabled, 2 pressed, else 1.
int GuiFrameStyleOf(const GuiWindow* window);
// 3D-view size used in flight (the graphics context's viewport).
void GuiFlightViewSize(int32_t* width, int32_t* height);
// Draws a cell stretched to a rectangle (0 when missing).
// The window's text centred on one line in its rectangle, in its font over what is there, in the
// disabled or the text colour.
void GuiDrawCaption(GuiWindow* window, gdi::DC* dc, bool disabled);
// DrawText of a text in GUI font `font`, which the context has selected; a single line wider
// than the rectangle is drawn in a narrowed copy of the font, so that it fits.
int GuiDrawTextLine(gdi::DC* dc, uint32_t font, const char* text, int count, GuiRect* rect, uint32_t format);
int GuiDrawCellStretched(GuiBitmap* bitmap, gdi::DC* dc, const char* name, const GuiRect& dest, uint32_t flags);
