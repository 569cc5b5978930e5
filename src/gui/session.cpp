// The GUI system: start and end, the input queue, sessions, fonts and the modal loop.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/app.h"
#include "app/mem.h"
#include "app/res.h"
#include "app/statestack.h"
#include "frontend/display.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "gx/gxtex.h"
#include "platform/ddraw.h"
#include "sound/sound.h"
#include "views/input.h"

// Keeps the GUI's two levels of shared state and the order in which they come and go. GuiSystem
// holds the input queue and lasts from GuiInit to GuiShutdown, along with the window pools;
// GuiSession holds the fonts, surfaces and windows between GuiOpenSession and GuiCloseSession. A
// session draws either on the ordinary display or in flight, and its inFlight flag steers font
// loading, text measuring and teardown. GuiRunModal nests inside an open session and runs frames
// until its window is gone.
GuiSystemState GuiSystem;
GuiSessionState GuiSession;
// Follows GuiSession.open, being set and cleared in the same two functions.
std::atomic<int> GuiSessionOpen{0};
std::atomic<int> GuiFramesSuspended{0};
GuiFrameStats GuiStats;
// When set, this replaces the steady clock as the source of GuiNowMilliseconds.
uint32_t (*GuiMillisecondClock)() = nullptr;

// Files to register, in an order of their own. A font number indexes kFontTable, not this list:
// font 0 uses SpartBM.TTF, while entry 0 here is AbadiBM.TTF.
const char* const GuiFontFileNames[7] = {"AbadiBM.TTF", "AbadiItBM.TTF", "AndyBM.TTF", "ImpactBM.TTF",
                                         "SpartBM.TTF", "TimesBM.TTF",   "TypeRgBM.TTF"};

namespace {

struct FontRow {
  const char* face;
  int32_t height, weight;
  uint32_t outPrecision, clipPrecision, quality, pitchAndFamily;
  const char* file;  // the file the GUI pairs with the face
};
// The row index is the font number that callers pass to the drawing and measuring functions, so
// rows must not be reordered. Two rows may share a face and file and differ only in size or
// weight.
const FontRow kFontTable[7] = {
    {"SpartanThree", -16, 400, 5, 0, 2, 0, "SpartBM.TTF"},
    {"Abadi MT Condensed", -16, 400, 5, 0, 2, 0, "AbadiBM.TTF"},
    {"Abadi MT Condensed", -13, 400, 5, 0, 2, 0, "AbadiBM.TTF"},
    {"Typewriter Regular", -16, 300, 5, 128, 0, 49, "TypeRgBM.TTF"},
    {"Times New Roman MT", -19, 900, 0, 0, 2, 0, "TimesBM.TTF"},
    {"Times New Roman MT", -16, 400, 0, 0, 2, 0, "TimesBM.TTF"},
    {"Andy MT", -19, 400, 0, 0, 2, 0, "AndyBM.TTF"},
};

// The disk path of a GUI font file: a loose file registered with the resource file system.
bool FontFilePath(const char* name, char* out) {
  ResFindCursor cursor;
  size_t n = std::strlen(name);
  // Refusing long names here keeps the copy below within the cursor's name.
  if (n > kResNameMax) return false;
  // The lookup name is folded to upper case. The cast matters because toupper is undefined for
  // negative char values.
  for (size_t i = 0; i < n; ++i) cursor.name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  FileNode* node = ResCreated() ? ResFindNode(&cursor) : nullptr;
  if (!node) return false;
  char path[261] = {};
  if (!ResLooseFilePath(node, path, sizeof path)) return false;
  // Copies the full 261 bytes whatever the path's length, so the caller's buffer must be at least
  // that big. It is written only on success.
  std::memcpy(out, path, sizeof path);
  return true;
}

void MakeOffscreenSurface() {
  dd::DrawObject* draw = ShellDisplay.draw;
  if (!draw) return;
  dd::SurfaceDesc desc;
  desc.flags = dd::kSdCaps | dd::kSdWidth | dd::kSdHeight;
  desc.width = 800;
  desc.height = 600;
  desc.caps = dd::kScOffscreen | dd::kScVideoMemory;
  dd::Surface* s = nullptr;
  dd::Result r = draw->CreateSurface(desc, &s);
  // Only a lack of video memory leads to a second try, in system memory. After any other failure
  // the session simply has no offscreen surface, and GuiGetOffscreenDC returns null.
  if (r == dd::kErrOutOfVideoMemory) {
    desc.caps = dd::kScOffscreen | dd::kScSystemMemory;
    r = draw->CreateSurface(desc, &s);
  }
  GuiSession.offscreen = r == dd::kOk ? s : nullptr;
}

}  // namespace

uint32_t GuiNowMilliseconds() {
  if (GuiMillisecondClock) return GuiMillisecondClock();
  using namespace std::chrono;
  // Cut to 32 bits, the count wraps after about 49.7 days; compare times by unsigned subtraction,
  // which stays right across the wrap.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---- System -------------------------------------------------------------------------------

int GuiInit() {
  // Existing pools are kept, so calling this again does not disturb what is allocated in them,
  // though it does empty the input queue.
  if (!PoolGUIWindow) PoolGUIWindow = PoolCreateFixed(sizeof(GuiWindow), 50, PoolFlagSerialize);
  if (!PoolGUIGeneral) PoolGUIGeneral = PoolCreate(PoolFlagSerialize);
  {
    std::lock_guard<std::mutex> lock(GuiSystem.inputLock);
    GuiSystem.queueHead = GuiSystem.queueCount = 0;
  }
  // The input devices are reached through the platform's input layer, always present.
  GuiSystem.inputInterface = true;
  GuiSystem.initialised = true;
  return 1;
}

void GuiShutdown() {
  GuiFlushInputEvents();
  if (GuiSystem.initialised && GuiSystem.inputInterface) {
    // Clearing the flag first makes a second call skip the release. Windows and control states
    // live in these pools, so a session must be closed before this runs.
    GuiSystem.inputInterface = false;
    if (PoolGUIWindow) MemPoolRelease(PoolGUIWindow);
    if (PoolGUIGeneral) MemPoolRelease(PoolGUIGeneral);
    PoolGUIWindow = PoolGUIGeneral = nullptr;
  }
  GuiSystem.initialised = false;
}

// ---- Input queue ----------------------------------------------------------------------------

void GuiPushInputEvent(const GuiInputEvent* event) {
  // The queue is a ring given by its oldest entry and a count. When it is full the new event is
  // dropped and the older ones stay.
  if (!event) return;
  std::lock_guard<std::mutex> lock(GuiSystem.inputLock);
  if (GuiSystem.queueCount >= uint32_t(kGuiInputQueueSize)) return;
  // In a ring of eight with the head at 6 and three waiting, the new event goes to slot (6 + 3) %
  // 8 = 1.
  GuiSystem.queue[(GuiSystem.queueHead + GuiSystem.queueCount) % uint32_t(kGuiInputQueueSize)] = *event;
  ++GuiSystem.queueCount;
}

int GuiPopInputEvent(GuiInputEvent* out) {
  if (!out) return 0;
  std::lock_guard<std::mutex> lock(GuiSystem.inputLock);
  // An empty queue returns 0 at once and leaves the caller's event as it was.
  if (GuiSystem.queueCount == 0) return 0;
  *out = GuiSystem.queue[GuiSystem.queueHead];
  GuiSystem.queueHead = (GuiSystem.queueHead + 1) % uint32_t(kGuiInputQueueSize);
  --GuiSystem.queueCount;
  return 1;
}

void GuiFlushInputEvents() {
  std::lock_guard<std::mutex> lock(GuiSystem.inputLock);
  // Only the indices are reset; old entries stay in the array until they are overwritten.
  GuiSystem.queueHead = GuiSystem.queueCount = 0;
}

int GuiCountInputEvents() {
  std::lock_guard<std::mutex> lock(GuiSystem.inputLock);
  return int(GuiSystem.queueCount);
}

// The lock is already released when the result is used, so another thread's push can make it out
// of date.
int GuiGetFreeInputSlots() { return int(kGuiInputQueueSize) - GuiCountInputEvents(); }

// ---- Fonts ----------------------------------------------------------------------------------

int GuiLoadFonts() {
  if (GuiSession.inFlight) {
    // In flight a single font serves every font number. A failed load is not reported to the
    // caller; text measurements then come out as 0.
    GuiSession.flightFontLoaded = GXLoadFont(&GuiSession.flightFont, "Abadi12", 0, 0, 37, 0x103) != 0;
    return 1;
  }
  for (int i = 0; i < 7; ++i) {
    // An empty path marks a file that was not registered, and GuiUnloadFonts skips those entries.
    GuiSession.fontPaths[i][0] = 0;
    char path[261];
    if (FontFilePath(GuiFontFileNames[i], path) && gdi::AddFontResource(path))
      std::memcpy(GuiSession.fontPaths[i], path, sizeof path);
  }
  // The pairing of faces with files has to be in place before the fonts are created from the faces
  // below.
  for (const FontRow& row : kFontTable) gdi::SetFaceFile(row.face, row.file);
  for (int i = 0; i < 7; ++i) {
    const FontRow& row = kFontTable[i];
    GuiSession.fonts[i] = gdi::CreateFont(row.height, 0, 0, 0, row.weight, 0, 0, 0, 1, row.outPrecision,
                                          row.clipPrecision, row.quality, row.pitchAndFamily, row.face);
  }
  return 1;
}

namespace {

// A copy of a GUI font with its glyphs narrowed to an average width (0 when it cannot be made).
gdi::Font* NarrowFont(uint32_t index, int32_t averageWidth) {
  // Everything matches the font made in GuiLoadFonts except the width, which is passed as 0 there.
  const FontRow& row = kFontTable[index];
  return gdi::CreateFont(row.height, averageWidth, 0, 0, row.weight, 0, 0, 0, 1, row.outPrecision, row.clipPrecision,
                         row.quality, row.pitchAndFamily, row.face);
}

}  // namespace

int GuiDrawTextLine(gdi::DC* dc, uint32_t font, const char* text, int count, GuiRect* r, uint32_t format) {
  if (!dc || !text || !r) return 0;
  gdi::Font* own = font < 7 ? GuiSession.fonts[font] : nullptr;
  // A negative count means the text ends at its null character.
  const int n = count < 0 ? int(std::strlen(text)) : count;
  // Wrapped text, measuring calls, unknown font numbers, empty text and empty rectangles go
  // straight through, using whichever font the caller has selected.
  if (!(format & gdi::kDtSingleLine) || (format & gdi::kDtCalcRect) || !own || n == 0 || r->Width() <= 0)
    return gdi::DrawText(dc, text, count, r, format);
  // Mended: a line wider than its rectangle was cut at the rectangle's edges (or, unclipped,
  // ran over the controls beside it); it is drawn in a narrowed copy of its font that fits,
  // down to three fifths of the font's own width.
  gdi::Font* before = gdi::SelectFont(dc, own);
  gdi::Size size;
  gdi::TextMetrics tm;
  gdi::Font* narrow = nullptr;
  if (gdi::GetTextExtent(dc, text, n, &size) && size.cx > r->Width() && gdi::GetTextMetrics(dc, &tm) &&
      tm.averageWidth >= 2) {
    const int32_t least = std::max(1, tm.averageWidth * 3 / 5);
    // Starts from the width that should fit in proportion, then narrows one unit at a time. With
    // an average of 10, a line of 130 and room for 100, the first try is 7 and the limit is 6. If
    // even the limit is too wide, the line is drawn at that width.
    for (int32_t average = std::max(least, tm.averageWidth * r->Width() / size.cx); average >= least; --average) {
      gdi::Font* candidate = NarrowFont(font, average);
      if (!candidate) break;
      // The new font is selected before the previous copy is deleted, so the context never holds a
      // deleted font.
      gdi::SelectFont(dc, candidate);
      gdi::DeleteFont(narrow);
      narrow = candidate;
      if (gdi::GetTextExtent(dc, text, n, &size) && size.cx <= r->Width()) break;
    }
  }
  int drawn = gdi::DrawText(dc, text, count, r, format);
  // The caller's font goes back first, for the same reason, and only then is the narrowed copy
  // deleted.
  gdi::SelectFont(dc, before);
  gdi::DeleteFont(narrow);
  return drawn;
}

int GuiUnloadFonts() {
  if (GuiSession.inFlight) return 1;
  for (int i = 0; i < 7; ++i) {
    gdi::DeleteFont(GuiSession.fonts[i]);
    GuiSession.fonts[i] = nullptr;
    GuiSession.lineHeights[i] = 0;
  }
  // Files are unregistered only after every font made from them has been deleted.
  for (int i = 0; i < 7; ++i)
    if (GuiSession.fontPaths[i][0]) {
      gdi::RemoveFontResource(GuiSession.fontPaths[i]);
      GuiSession.fontPaths[i][0] = 0;
    }
  return 1;
}

void GuiFlightViewSize(int32_t* width, int32_t* height) {
  int32_t w = 800, h = 600;
  if (GXCurrentContext) {
    // Prefers the view's size, then the display's, and falls back to 800 by 600 when neither is
    // positive or there is no context.
    w = GXCurrentContext->viewWidth > 0 ? int32_t(GXCurrentContext->viewWidth) : GXCurrentContext->displayWidth;
    h = GXCurrentContext->viewHeight > 0 ? int32_t(GXCurrentContext->viewHeight) : GXCurrentContext->displayHeight;
  }
  *width = w > 0 ? w : 800;
  *height = h > 0 ? h : 600;
}

// ---- Sessions -------------------------------------------------------------------------------

int GuiOpenSession(GuiHandler rootHandler, int inFlight) {
  if (!PoolGUIWindow || !PoolGUIGeneral) GuiInit();
  GuiBitmapCacheOpen();
  // Set before the fonts, size and cursor are prepared, since each of them depends on it.
  GuiSession.inFlight = inFlight != 0;
  GuiSession.open = true;
  GuiSessionOpen = 1;
  // Mended: a region invalidated while no session was open (an image view updated outside
  // one) was dropped here without being freed.
  gdi::DeleteRegion(GuiSession.dirty);
  GuiSession.dirty = nullptr;
  if (!GuiSession.posted) GuiSession.posted = new std::deque<GuiPostedMessage>;
  GuiSession.topLevel.clear();
  GuiSession.capture = nullptr;
  GuiSession.focus = nullptr;
  GuiSession.lastUnderMouse = GuiSession.lastUnderMouseInFlight = nullptr;
  GuiFlushInputEvents();
  GuiLoadFonts();
  if (!GuiSession.inFlight) {
    GuiSession.width = 640;
    GuiSession.height = 480;
    if (ShellDisplay.draw && ShellDisplay.draw->mode().width) {
      GuiSession.width = int32_t(ShellDisplay.draw->mode().width);
      GuiSession.height = int32_t(ShellDisplay.draw->mode().height);
    }
    MakeOffscreenSurface();
  } else {
    SoundPause();
    // In flight the windows live in a fixed space of 800 by 600, whatever the real view size,
    // which is kept apart for scaling.
    GuiSession.width = 800;
    GuiSession.height = 600;
    GuiFlightViewSize(&GuiSession.viewWidth, &GuiSession.viewHeight);
  }
  if (!GuiSession.cursor) GuiSession.cursor = GuiBitmapCacheAcquire("guimouse.bmp", GuiSession.inFlight ? 7 : 3);
  GuiRect rootRect{0, 0, GuiSession.width, GuiSession.height};
  GuiWindow* root = GuiCreateWindow(nullptr, &rootRect, rootHandler, -32768, 0, nullptr, 1);
  if (!GuiSession.inFlight) {
    gdi::DC* dc = GuiGetSurfaceDC(root);
    // Line heights are measured before kGuiSessionOpened goes out, so the root's handler can
    // already lay out text with GuiGetFontHeight.
    for (int i = 0; i < 7; ++i) {
      gdi::TextMetrics tm;
      gdi::SelectFont(dc, GuiSession.fonts[i]);
      GuiSession.lineHeights[i] = dc && gdi::GetTextMetrics(dc, &tm) ? tm.height : 0;
    }
    GuiReleaseSurfaceDC(dc);
  }
  if (GuiRegistered(root)) GuiSendMessage(root, kGuiSessionOpened, 0, 0);
  return 1;
}

// Only raises a flag. Nothing is torn down here, so windows are still valid when the call returns.
void GuiEndSession() { GuiSession.endRequested = true; }

// The picture is borrowed: closing the session forgets the pointer without releasing it. Null
// brings back the session's own cursor.
void GuiSetPointerPicture(GuiBitmap* picture) { GuiSession.pointerPicture = picture; }
GuiBitmap* GuiPointerPicture() { return GuiSession.pointerPicture ? GuiSession.pointerPicture : GuiSession.cursor; }

int GuiSessionInFlight() { return GuiSession.open && GuiSession.inFlight ? 1 : 0; }

int GuiCloseSession() {
  // Sent while the window tree is still whole, so the root's handler can read its controls for the
  // last time.
  if (GuiSession.root && GuiRegistered(GuiSession.root)) GuiSendMessage(GuiSession.root, kGuiSessionClosing, 0, 0);
  if (GuiSession.root) GuiDestroyWindow(GuiSession.root);
  GuiSession.root = nullptr;
  // Windows left outside the tree (detached ones) go with the session too.
  while (!GuiSession.registry.empty()) {
    // The registry is read afresh on each pass because destroying a window changes it. Climbing to
    // the topmost parent takes a whole detached tree at once.
    GuiWindow* w = *GuiSession.registry.begin();
    GuiWindow* top = w;
    while (top->parent) top = top->parent;
    GuiDestroyWindow(top);
  }
  gdi::DeleteRegion(GuiSession.dirty);
  GuiSession.dirty = nullptr;
  if (GuiSession.cursor) GuiBitmapCacheRelease(GuiSession.cursor);
  GuiSession.cursor = nullptr;
  GuiSession.pointerPicture = nullptr;
  // Must run while inFlight still has its opening value, because that decides whether there are
  // GDI fonts to delete. The flag is cleared further down.
  GuiUnloadFonts();
  if (!GuiSession.inFlight && GuiSession.offscreen) {
    GuiSession.offscreen->Release();
    GuiSession.offscreen = nullptr;
  }
  delete GuiSession.posted;
  GuiSession.posted = nullptr;
  GuiFlushInputEvents();
  bool wasInFlight = GuiSession.inFlight;
  // The GUI's state is popped only when it is on top, so a state pushed over it is not removed by
  // mistake.
  if (StateStackTop(&GameStates) == kStateGuiScreen) StateStackPop(&GameStates);
  if (wasInFlight) SoundResume();  // paired with the pause of the session's opening
  GuiSession.open = false;
  GuiSession.inFlight = false;
  GuiSessionOpen = 0;
  GuiSession.topLevel.clear();
  GuiSession.focus = GuiSession.capture = nullptr;
  GuiSession.lastUnderMouse = GuiSession.lastUnderMouseInFlight = nullptr;
  // Comes after the windows and the cursor are gone, as both use bitmaps.
  GuiBitmapCacheClear();
  return 1;
}

// Gives the real pixel size, which in flight is the view's; GuiGetScreenRect gives the space in
// which windows are laid out.
void GuiGetDisplayRect(GuiRect* out) {
  if (!out) return;
  *out = {0, 0, 640, 480};
  if (GuiSession.open && GuiSession.inFlight) {
    *out = {0, 0, GuiSession.viewWidth, GuiSession.viewHeight};
  } else if (ShellDisplay.draw && ShellDisplay.draw->mode().width) {
    *out = {0, 0, int32_t(ShellDisplay.draw->mode().width), int32_t(ShellDisplay.draw->mode().height)};
  }
}

void GuiGetScreenRect(GuiRect* out) {
  if (!out) return;
  *out = {0, 0, GuiSession.width, GuiSession.height};
}

int32_t GuiGetFontHeight(uint32_t font) {
  if (GuiSession.inFlight) {
    if (!GuiSession.flightFontLoaded || GuiSession.viewHeight <= 0) return 0;
    // Scales real pixels to the 600-high layout space: a font 24 high in a view of 1200 counts as
    // 12.
    return int32_t(GXFontHeight(&GuiSession.flightFont) * 600 / float(GuiSession.viewHeight));
  }
  // An unknown font number falls back to font 0.
  return GuiSession.lineHeights[font < 7 ? font : 0];
}

int32_t GuiGetTextWidth(uint32_t font, const char* text) {
  if (!text || !*text) return 0;
  if (GuiSession.inFlight) {
    if (!GuiSession.flightFontLoaded || GuiSession.viewWidth <= 0) return 0;
    return int32_t(GXTextWidth(&GuiSession.flightFont, text) * 800 / float(GuiSession.viewWidth));
  }
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  if (!dc) return 0;
  gdi::Font* f = GuiSession.fonts[font < 7 ? font : 0];
  int32_t width = 0;
  if (f) {
    gdi::SelectFont(dc, f);
    gdi::Size size;
    int n = int(std::strlen(text));
    // Adds two units per character to the measured extent, so a four-letter word measuring 30 is
    // reported as 38. The in-flight branch adds nothing.
    if (gdi::GetTextExtent(dc, text, n, &size)) width = size.cx + 2 * n;
  }
  GuiReleaseSurfaceDC(dc);
  return width;
}

gdi::DC* GuiGetOffscreenDC() {
  if (GuiSession.inFlight || !GuiSession.offscreen) return nullptr;
  return gdi::GetSurfaceDC(GuiSession.offscreen);
}

// ---- Modal loop -------------------------------------------------------------------------------

void (*GuiModalPassHook)(GuiWindow* panel) = nullptr;

// Returns 0 only when the window is not registered at the start. Any other ending gives 1, so a
// caller must learn the chosen button some other way.
int GuiRunModal(GuiWindow* window) {
  if (!GuiRegistered(window)) return 0;
  while (GuiRegistered(window)) {
    // A safe point: the fatal exit may park the game thread here.
    GameThreadFence();
    if (GameCloseAsked()) {
      // Mended: the loop would spin for ever once the game thread is told to end; the box
      // is destroyed instead and its caller sees no button pressed.
      GuiDestroyWindow(window);
      break;
    }
    MousePoll();
    KeyboardPoll();
    GuiRunFrame();
    // A frame can close the whole session, which takes this window with it.
    if (!GuiSession.open) break;
    // Both the frame and the hook may destroy the window, so it is looked up again before each
    // use. The short sleep keeps the loop from taking a full processor and is skipped once the
    // window is gone.
    if (GuiModalPassHook && GuiRegistered(window)) GuiModalPassHook(window);
    if (GuiRegistered(window)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 1;
}
