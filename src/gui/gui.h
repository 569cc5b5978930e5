// The GUI toolkit: the window tree and its messages, the GUI system with its input queue,
// sessions and frames, painting through the dirty region and clip regions.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/gdi.h"

struct GuiWindow;
struct GuiBitmap;

using GuiParam = uintptr_t;  // message arguments (may carry pointers)
using GuiHandler = int32_t (*)(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
using GuiRect = gdi::Rect;
using GuiPoint = gdi::Point;

// ---- Messages ----------------------------------------------------------------------------

enum GuiMessageId : uint32_t {
  kGuiSessionOpened = 1, kGuiSessionClosing = 2, kGuiRootCommand = 4, kGuiTimer = 5, kGuiCloseQuery = 6,
  kGuiListAdd = 9, kGuiListDelete = 10, kGuiSelectionChanged = 11, kGuiListSelect = 12, kGuiListGetSelection = 13,
  kGuiListCount = 14, kGuiListGetText = 15, kGuiEditFinished = 17, kGuiSetCheck = 18, kGuiGetCheck = 19,
  kGuiKeyFilter = 20, kGuiEntryLimit = 21, kGuiListSetText = 22,
  kGuiChildTopLevel = 49, kGuiCommand = 50, kGuiCaptureTaken = 53, kGuiChildPressed = 54,
  kGuiPaint = 65, kGuiDrawText = 66, kGuiPaintInFlight = 67,
  kGuiTextChanged = 81, kGuiFontChanged = 82, kGuiColoursChanged = 83, kGuiBitmapChanged = 84, kGuiLayout = 85,
  kGuiCreated = 86, kGuiDestroyed = 87, kGuiDestroying = 88, kGuiStateChanged = 89,
  kGuiMouseMove = 98, kGuiLeftDown = 99, kGuiLeftUp = 100, kGuiRightDown = 101, kGuiRightUp = 102,
  kGuiMouseEnter = 103, kGuiMouseLeave = 104,
  kGuiKeyDown = 113, kGuiKeyUp = 114, kGuiFocusLost = 115, kGuiFocusGained = 116, kGuiHotKey = 117,
  kGuiAttachStore = 4096, kGuiSetBitmapName = 4097,
  kGuiScrollSetRange = 0x1000, kGuiScrollGetRange = 0x1001, kGuiScrollSetPos = 0x1002, kGuiScrollGetPos = 0x1003,
  kGuiScrollLineUp = 0x1004, kGuiScrollLineDown = 0x1005, kGuiScrollPageUp = 0x1006, kGuiScrollPageDown = 0x1007,
  kGuiScrollThumb = 0x1008, kGuiScrollThumbEnd = 0x1009,
  kGuiTextButtonPressed = 0x3000, kGuiTabChosen = 0x3002,
  kGuiDragLeft = 8192, kGuiDragRight = 45056, kGuiMenuChosen = 0x12000,
};

// Style bits.
constexpr uint32_t kGuiStyleTopLevel = 0x1;
constexpr uint32_t kGuiStyleShaped = 0x2;
constexpr uint32_t kGuiStyleOutside = 0x4;
constexpr uint32_t kGuiStyleMagenta = 0x8;
constexpr uint32_t kGuiStyleFrame = 0x10;
constexpr uint32_t kGuiStyleBarH = 0x20;
constexpr uint32_t kGuiStyleBarV = 0x40;
constexpr uint32_t kGuiStyleFixedZ = 0x80;
constexpr uint32_t kGuiStyleHover = 0x200;
constexpr uint32_t kGuiStyleWordBreak = 0x400;
constexpr uint32_t kGuiStyleEmboss = 0x800;
constexpr uint32_t kGuiStyleTextLeft = 0x1000;
constexpr uint32_t kGuiStyleTextRight = 0x2000;
constexpr uint32_t kGuiStyleTextTop = 0x4000;
constexpr uint32_t kGuiStyleTextBottom = 0x8000;
// State bits.
constexpr uint32_t kGuiStatePressed = 0x100;
constexpr uint32_t kGuiStateDisabled = 0x200;
constexpr uint32_t kGuiStateHidden = 0x400;
constexpr uint32_t kGuiStateHover = 0x800;
constexpr uint32_t kGuiStateOver = 0x2000;
constexpr uint32_t kGuiStateLeftDown = 0x4000;
constexpr uint32_t kGuiStateRightDown = 0x8000;

// ---- Windows -----------------------------------------------------------------------------

// Class operations, in slot order.
struct GuiWindowClass {
  void (*destroy)(GuiWindow* window, int freeStorage);
  int (*hitTest)(GuiWindow* window, int32_t x, int32_t y);
  int32_t (*proc)(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
};

enum { kGuiColourText = 0, kGuiColourHover, kGuiColourDisabled, kGuiColourBackground, kGuiColourPressed };

struct GuiWindow {
  const GuiWindowClass* ops = nullptr;
  char* text = nullptr;
  GuiRect rect;
  GuiBitmap* bitmap = nullptr;
  GuiHandler handler = nullptr;
  GuiWindow* parent = nullptr;
  int32_t id = 0;
  uint32_t font = 0;
  uint32_t hotKeyScan = 0, hotKeyModifiers = 0;
  uint32_t timerInterval = 0, nextTick = 0;
  uint32_t reserved[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  uintptr_t user[16] = {};
  uint32_t style = 0;
  uint32_t state = 0;
  gdi::Region* clip = nullptr;
  uint32_t colours[5] = {};
  GuiWindow** children = nullptr;  // first drawn first
  uint32_t childCount = 0, childCapacity = 0;
  void* storagePool = nullptr;  // the pool the storage came from (window or general)
};

extern const GuiWindowClass GuiWindowOps;

// Creation and destruction.
GuiWindow* GuiCreateWindow(GuiWindow* parent, const GuiRect* rect, GuiHandler handler, int32_t id, uint32_t style,
                           const char* bitmapName, uint32_t font);
void GuiConstructWindow(GuiWindow* self, GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                        const char* text, const char* bitmapName, uint32_t font, GuiHandler handler);
void GuiDestructWindow(GuiWindow* self);
void GuiDestroyWindow(GuiWindow* window);  // runs the deleting destructor with the free flag
// Storage for derived classes (the general pool); freed by their deleting destructors.
void* GuiAllocWindowStorage(size_t bytes);
void GuiFreeWindowStorage(GuiWindow* window);

// Messages.
int32_t GuiSendMessage(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int GuiPostMessage(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b, int urgent);
struct GuiPostedMessage {
  GuiWindow* window;
  uint32_t message;
  GuiParam a, b;
};
int32_t GuiDeliverPostedMessage(const GuiPostedMessage* posted);
GuiHandler GuiSetHandler(GuiWindow* window, GuiHandler handler);
intptr_t GuiSetUserSlot(GuiWindow* window, uint32_t slot, uintptr_t value);
int GuiIsWindowAlive(GuiWindow* window);
extern int GuiStaleWindowFlag;  // set when GuiIsWindowAlive found a window gone

// Tree and searches.
GuiWindow* GuiGetRootWindow();
GuiWindow* GuiFindWindowById(GuiWindow* window, int32_t id);
GuiWindow* GuiFindDescendantById(GuiWindow* window, int32_t id);
int GuiIsDescendant(GuiWindow* window, GuiWindow* other);
GuiWindow* GuiWindowFromPoint(GuiWindow* window, GuiPoint point);
GuiWindow* GuiOfferMessage(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b, int windowFirst);
GuiWindow* GuiFindHotKey(GuiWindow* window, uint32_t scan, uint32_t modifiers);

// Z-order, top-level stack, focus, capture.
int GuiBringToFront(GuiWindow* window);
int GuiRaiseChild(GuiWindow* parent, GuiWindow* child);
int GuiRemoveChild(GuiWindow* parent, GuiWindow* child);
int GuiPushTopLevel(GuiWindow* window);
int GuiPopTopLevel(GuiWindow* window);
GuiWindow* GuiGetTopWindow();  // last entry of the top-level stack, else the root
GuiWindow* GuiGetFocus();
int GuiSetFocus(GuiWindow* window);
int GuiKillFocus(GuiWindow* window);
GuiWindow* GuiGetCapture();
int GuiSetCapture(GuiWindow* window);
int GuiReleaseCapture(GuiWindow* window);

// Geometry.
int GuiGetWindowRect(GuiWindow* window, GuiRect* out);
int GuiGetClientRect(GuiWindow* window, GuiRect* out);
int GuiClientToScreenRect(GuiWindow* window, GuiRect* rect);
int GuiScreenToClientRect(GuiWindow* window, GuiRect* rect);
int GuiClientToScreenPoint(GuiWindow* window, GuiPoint* point);
int GuiScreenToClientPoint(GuiWindow* window, GuiPoint* point);
int GuiMoveWindow(GuiWindow* window, const GuiRect* rect);
int GuiMoveWindowBy(GuiWindow* window, int32_t x, int32_t y, int relative);
int GuiSizeWindowBy(GuiWindow* window, int32_t w, int32_t h, int relative);
int GuiCenterWindow(GuiWindow* window, const GuiRect* rect);

// Attributes.
int GuiSetText(GuiWindow* window, const char* text);
int GuiSetFont(GuiWindow* window, uint32_t font);
gdi::Font* GuiGetFontHandle(GuiWindow* window);
int32_t GuiSetColors(GuiWindow* window, const uint32_t colours[5]);
int GuiSetState(GuiWindow* window, uint32_t mask, int on);
int GuiSetTimer(GuiWindow* window, uint32_t milliseconds);
int32_t GuiSetBitmapByName(GuiWindow* window, const char* name, uint32_t flags);
int32_t GuiSetBitmap(GuiWindow* window, GuiBitmap* bitmap);

// Default class behaviour.
int GuiHitTest(GuiWindow* window, int32_t x, int32_t y);
int32_t GuiWindowProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);

// ---- System, input queue, sessions, frames -------------------------------------------------

struct GuiInputEvent {
  uint32_t kind;  // 1 key, 2 mouse, 3 root command
  uint32_t a, b;
};
constexpr int kGuiInputQueueSize = 128;

int GuiInit();  // 1; 0 when the input interface cannot be made
void GuiShutdown();
void GuiPushInputEvent(const GuiInputEvent* event);  // any thread; dropped when full
int GuiPopInputEvent(GuiInputEvent* out);            // any thread
void GuiFlushInputEvents();
int GuiGetFreeInputSlots();
int GuiCountInputEvents();

int GuiOpenSession(GuiHandler rootHandler, int inFlight);
// The pointer's picture: a picture drawn in the cursor's place (what a drag carries; owned by
// the caller, who clears it before letting it go), or null for the session's cursor; and the
// picture drawn now. The session's close clears it.
void GuiSetPointerPicture(GuiBitmap* picture);
GuiBitmap* GuiPointerPicture();
void GuiEndSession();
// 1 while the open session is the in-flight one (drawn over the flight), else 0.
int GuiSessionInFlight();
int GuiCloseSession();
void GuiRunFrame();
// The game-state stack's handler of the GUI screen state (kStateGuiScreen): one GUI frame.
void StateRunGuiScreen(uint32_t stateId, uint32_t argument);
void GuiRunFrameInFlight();
int GuiRunModal(GuiWindow* window);
void GuiGetDisplayRect(GuiRect* out);
void GuiGetScreenRect(GuiRect* out);
int32_t GuiGetFontHeight(uint32_t font);
int32_t GuiGetTextWidth(uint32_t font, const char* text);
gdi::DC* GuiGetOffscreenDC();
int GuiLoadFonts();
int GuiUnloadFonts();

extern std::atomic<int> GuiSessionOpen;       // set while a GUI session is open
extern std::atomic<int> GuiFramesSuspended;   // while set, frames do nothing
extern const char* const GuiFontFileNames[7];

// Counters of the frame, for tests and benchmarks.
struct GuiFrameStats {
  uint32_t repaints = 0, flips = 0, paintMessages = 0;
};
extern GuiFrameStats GuiStats;
// The millisecond clock of timers (null: the system's monotonic clock); tests step their own.
extern uint32_t (*GuiMillisecondClock)();

// ---- Painting ----------------------------------------------------------------------------

int GuiInvalidateRect(GuiWindow* window, const GuiRect* rect);
int GuiInvalidateScreenRect(GuiWindow* window, const GuiRect* rect);
int GuiComputeClipRegions(GuiWindow* window, const gdi::Region* parentClip);
int GuiPaintTree(GuiWindow* window);
gdi::Region* GuiGetDirtyRegion();

gdi::DC* GuiGetWindowDC(GuiWindow* window, int originAtWindow);
int GuiReleaseWindowDC(gdi::DC* dc);
gdi::DC* GuiGetSurfaceDC(GuiWindow* window);
int GuiReleaseSurfaceDC(gdi::DC* dc);

// The window's text in its font over what is there (an embossed window's two shadows first), in
// the colour of its state: disabled, hover or text.
int GuiDrawWindowText(GuiWindow* window, gdi::DC* dc, const GuiRect* rect, uint32_t format);
// The same in a colour the caller chooses (controls whose states colour their text otherwise).
int GuiDrawWindowTextIn(GuiWindow* window, gdi::DC* dc, const GuiRect* rect, uint32_t format, uint32_t colour);
int GuiDrawWindowTextInFlight(GuiWindow* window, const float rect[4], uint32_t format);
int GuiFillWindowBackground(GuiWindow* window, gdi::DC* dc, const GuiRect* rect, uint32_t colour);
int GuiFillRectInFlight(const float rect[4], uint32_t colour);
void GuiDrawPolyline(gdi::DC* dc, const GuiPoint* points, int count, uint32_t pen);
int GuiDrawPanelFrame(GuiBitmap* bitmap, gdi::DC* dc, const GuiRect* rect, int frameStyle, uint32_t flags);
int32_t GuiFramedWindowProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// Embossed-text colours: the background lightened or darkened by 0x14 in each channel.
uint32_t GuiEmbossColour(uint32_t background, int lighter);

// ---- List boxes (the list controls are declared in gui/guicontrols.h) ----
// One item, also the record through which callers pass and receive items. The data words
// hold a pointer's width (owners keep records' addresses in them).
struct GuiListItem {
  char text[260];   // at most 259 characters
  uintptr_t data1;  // free for the owner
  uintptr_t data2;
};
// kGuiListAdd (a: GuiListItem* -> 1, or 0 when full), kGuiListDelete (a: index -> 1, or 0 for a
// bad index), kGuiListCount, kGuiListGetItem (a: index, b: GuiListItem* to fill -> 0) and
// kGuiListSetText (a: text, b: index -> 1, or 0 for a bad index).
constexpr uint32_t kGuiListGetItem = kGuiListGetText;
// A framed list box; style 0x10000 keeps the items sorted in byte order, 0x20000 without case.
GuiWindow* GuiCreateListBox(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style);
