// The controls of the GUI toolkit: bitmap control, push button, switch, slider, labels, frame
// panel, stud bar, drag panel, scroll bar, text button, text edit, dialog panel and the
// message and input boxes.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/gui.h"

// ---- Bitmap control, push button, switch, slider -------------------------------------------

constexpr uint32_t kGuiStyleToggle = 0x100000;
constexpr uint32_t kGuiStyleRepeat = 0x200000;

struct GuiBitmapControl : GuiWindow {
  int32_t checked = 0;  // toggle flag, switch position, slider value
  GuiRect imageCell;    // window coordinates
};

struct GuiPushButton : GuiBitmapControl {};

struct GuiSwitch : GuiBitmapControl {
  std::vector<GuiRect>* hotCells = nullptr;
};

struct GuiSlider : GuiBitmapControl {
  int32_t maximum = 0;
};

extern const GuiWindowClass GuiBitmapControlOps, GuiPushButtonOps, GuiSwitchOps, GuiSliderOps;

GuiPushButton* GuiCreateBitmapButton(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                                     const char* caption, const char* bitmapName);
void GuiConstructBitmapControl(GuiBitmapControl* self, GuiWindow* parent, const GuiRect* rect, int32_t id,
                               uint32_t style, const char* text, const char* bitmapName, uint32_t font,
                               GuiHandler handler);
void GuiConstructSwitch(GuiSwitch* self, GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                        const char* text, const char* bitmapName, uint32_t font, GuiHandler handler);
void GuiDestructSwitch(GuiSwitch* self);
// Makes a switch or a slider in the general pool (their users construct them thus).
GuiSwitch* GuiCreateSwitch(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style, const char* text,
                           const char* bitmapName);
GuiSlider* GuiCreateSlider(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style, const char* text,
                           const char* bitmapName, int32_t maximum);
int GuiMaskHitTest(GuiWindow* control, int32_t x, int32_t y);
int GuiSliderHitTest(GuiWindow* slider, int32_t x, int32_t y);
int32_t GuiBitmapControlProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t GuiPushButtonProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t GuiSwitchProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t GuiSliderProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);

// ---- Labels, frame panel, stud bar, drag panel ----------------------------------------------

constexpr uint32_t kGuiStyleSingleLine = 0x10000;

GuiWindow* GuiCreateTextLabel(GuiWindow* parent, GuiRect* rect, const char* text, int32_t id, uint32_t style);
void GuiMeasureText(uint32_t font, const char* text, int32_t wrapWidth, int32_t* lines, int32_t* widest);
int32_t GuiTextLabelProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
GuiWindow* GuiCreateFramePanel(GuiWindow* parent, const GuiRect* rect, const char* bitmapName, int32_t id,
                               uint32_t style);
int32_t GuiFramePanelProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int GuiGetFrameBorders(GuiWindow* window, int32_t borders[4]);
int GuiGrowByFrame(GuiWindow* window);
int GuiGrowHeightByFrame(GuiWindow* window);
int GuiGetRectInParent(GuiWindow* window, GuiRect* out);
GuiWindow* GuiCreateStudBar(GuiWindow* parent, const GuiRect* rect, const char* text, int32_t id);
int32_t GuiStudBarProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);

struct GuiDragPanelData {
  int32_t centreX, centreY, grabX, grabY, dragging, draggable, ownerFlag;
};
int32_t GuiDragPanelProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
constexpr uint32_t kGuiDragSetOwner = 65516;
constexpr uint32_t kGuiDragGetOwner = 65517;
constexpr uint32_t kGuiDragSetDraggable = 65518;

// ---- Scroll bar ------------------------------------------------------------------------------

constexpr uint32_t kGuiScrollVertical = 0x20000;
constexpr uint32_t kGuiScrollRight = 0x40000;
constexpr uint32_t kGuiScrollLeft = 0x80000;
constexpr uint32_t kGuiScrollTop = 0x100000;
constexpr uint32_t kGuiScrollBottom = 0x200000;
constexpr uint32_t kGuiScrollCorner = 0x400000;
struct GuiScrollBarState {
  int32_t minimum, maximum, position, buttonSize;
  uint32_t style;
  int32_t pressedLook, pressedPart, grabX, grabY, lastX, lastY, repeatDelay, tracking;
};
GuiWindow* GuiCreateScrollBar(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style);
int32_t GuiScrollBarProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int GuiScrollBarHitTest(GuiWindow* bar, int32_t x, int32_t y);  // client coordinates → part 0..5

// ---- Text button, text edit ----------------------------------------------------------------

constexpr uint32_t kGuiEditReadOnly = 0x20000;
constexpr uint32_t kGuiEditEndEllipsis = 0x40000;
constexpr uint32_t kGuiEditPathEllipsis = 0x80000;
constexpr uint32_t kGuiEditEnterEnds = 0x100000;
constexpr int kGuiEditMaxLines = 120;
constexpr int kGuiEditMaxColumns = 255;

struct GuiTextEditState {
  int32_t lineCount, firstLine, visibleLines, pageLines, partial, lineHeight, firstColumn, maximumLength;
  GuiWindow* scrollBar;
  GuiRect textRect;
  const char* lineStarts[kGuiEditMaxLines];
  int32_t lineLengths[kGuiEditMaxLines];
  int32_t columns[kGuiEditMaxLines][kGuiEditMaxColumns + 1];
  int32_t lineBreaks[kGuiEditMaxLines];
  int32_t selectionStart, selectionEnd, anchor, last, selecting;
  uint32_t caret;
  int32_t caretShown;
  int32_t fitCount;
};

GuiWindow* GuiCreateLabel(const GuiRect* rect, const char* text, GuiWindow* parent, int32_t id, GuiHandler handler,
                          uint32_t style);
int32_t GuiGetLineHeight();
int32_t GuiGetButtonTextWidth(const char* text);
int32_t GuiTextButtonProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int GuiTextButtonGetState(GuiWindow* window);
int GuiTextButtonSetState(GuiWindow* window, int code);
GuiWindow* GuiCreateTextEdit(GuiWindow* parent, const GuiRect* rect, const char* bitmapName, int32_t id,
                             uint32_t style);
int32_t GuiTextEditProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
GuiTextEditState* GuiTextEditGetState(GuiWindow* edit);
int32_t GuiTextEditIndexAt(GuiWindow* edit, int32_t x, int32_t y);  // window coordinates
// Puts the caret at a character index (clamped to the laid-out text), clears the selection
// and scrolls the caret into view.
void GuiTextEditSetCaret(GuiWindow* edit, int32_t index);

// ---- Dialog panel, message box, input box ---------------------------------------------------

GuiWindow* GuiCreateDialogPanel(int32_t width, int32_t height, const char* title, GuiWindow* parent,
                                GuiHandler handler, int32_t id, uint32_t style);
int32_t GuiDialogPanelProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t GuiCloseDialogPanel(GuiWindow* panel);
int GuiMessageBox(const char* title, const char* button1, const char* button2, const char* button3,
                  const char* message);
int GuiInputBox(const char* title, const char* button1, const char* button2, const char* button3,
                const char* message, char* text, int maxLength);
int32_t GuiMessageBoxProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// The box that is up (null when none): for tests and the gallery.
GuiWindow* GuiMessageBoxPanel();
// Called after each frame of a modal loop while its window lives (null: none); the gallery
// photographs boxes as they wait.
extern void (*GuiModalPassHook)(GuiWindow* panel);

// ---- Check box -------------------------------------------------------------------------------

struct GuiCheckBoxGroup;
struct GuiCheckBoxData {
  int32_t checked;  // 0 or 1
  int32_t boxLeft;  // 0: box at the right edge, caption to its left
  GuiRect boxRect, captionRect;  // window coordinates
  GuiCheckBoxGroup* group;
};
constexpr int kGuiCheckGroupMax = 19;
struct GuiCheckBoxGroup {  // a block of the window pool
  int32_t count;
  int32_t checkedId;
  GuiWindow* members[kGuiCheckGroupMax];
};
GuiWindow* GuiCreateCheckBox(GuiWindow* parent, const GuiRect* rect, const char* caption, int32_t id,
                             int alternativeLook);
void GuiSetCheckBoxAlign(GuiWindow* box, int boxLeft);
GuiCheckBoxGroup* GuiGroupCheckBoxes(GuiWindow* const* boxes, int count);
int32_t GuiCheckBoxProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
void GuiLayoutCheckBox(GuiWindow* box);

// ---- List box, drop-down, pop-up list ---------------------------------------------------------

constexpr int kGuiListMaxItems = 4096;
constexpr uint32_t kGuiListSortExact = 0x10000;
constexpr uint32_t kGuiListSortNoCase = 0x20000;
// List messages beyond gui.h's: a drop-down's bitmap, a pop-up's item table.
constexpr uint32_t kGuiListAttachTable = 0x1000;  // pop-up list: a = the owner's item table
constexpr uint32_t kGuiListSetBitmap = 0x1001;    // drop-down, pop-up list, tab: a = file name

struct GuiListItemStore {
  int32_t count;
  int32_t selected;      // in a drop-down the pop-up list writes the index under the pointer here
  int32_t popupAtRight;  // drop-down: the pop-up is aligned to the control's right edge
  int32_t keepOnScreen;  // drop-down: the pop-up is kept inside the root window
  GuiListItem* items[kGuiListMaxItems];
};

struct GuiListView {
  int32_t arrowLeft;  // drop-down
  int32_t arrowLook;  // drop-down: 1 "ARW1", 0 "ARW2"
  int32_t open;       // drop-down
  GuiWindow* popup;   // drop-down
  int32_t selected;
  GuiRect itemArea;  // list box, window coordinates
  GuiWindow* scrollBar;
  int32_t itemHeight, first, lastFirst;
  char popupBitmap[260];
};

struct GuiDropListMetrics {
  int32_t rowHeight, widest, leftMargin, topMargin;
  int32_t first;         // first item shown (the list scrolls when it is longer than the screen)
  int32_t rows;          // rows shown
  int32_t pointerY;      // the pointer's latest y (window coordinates), for the scroll timer
  int32_t pointerKnown;  // 1 once a pointer move arrived
  int32_t held;          // scroll timer ticks while the pointer stays beyond an edge
};

GuiWindow* GuiCreateDropDown(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style);
int32_t GuiListBoxProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t GuiDropDownProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t GuiDropListProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
void GuiListLayout(GuiWindow* listBox);
void GuiDropListLayout(GuiWindow* popup);
// Opens the pop-up list of a drop-down or translucent list: the last child of the session's root
// (above every other window), the control its owner; null when it cannot be made.
GuiWindow* GuiOpenDropList(GuiWindow* owner, uint32_t style);
// The control that opened a pop-up list, null when it is gone.
GuiWindow* GuiDropListOwner(GuiWindow* popup);
int GuiListCompareExact(const GuiListItem* a, const GuiListItem* b);
int GuiListCompareNoCase(const GuiListItem* a, const GuiListItem* b);
GuiListView* GuiListViewOf(GuiWindow* control);
GuiListItemStore* GuiListStoreOf(GuiWindow* control);

// ---- Tab button, translucent list -------------------------------------------------------------

constexpr uint32_t kGuiTabSelect = 0x3000;
constexpr uint32_t kGuiTabDeselect = 0x3001;
GuiWindow* GuiCreateTabButton(GuiWindow* parent, const GuiRect* rect, const char* bitmapName, uintptr_t data);
int32_t GuiTabButtonProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
GuiWindow* GuiCreateTransList(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style);
int32_t GuiTransListProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);

// ---- File dialog ------------------------------------------------------------------------------

constexpr uint32_t kGuiFileLoad = 0x1;
constexpr uint32_t kGuiFileUseFilter = 0x4;
constexpr uint32_t kGuiFileUseFolder = 0x8;
constexpr uint32_t kGuiFileSelectingDrive = 0x1000;
struct GuiFileRequest {
  uint32_t flags;
  char filter[1024];        // "description,pattern,..." on one line
  char initialFolder[260];
  int32_t result;           // 1 accepted, 0 cancelled or refused
  char path[260];           // the accepted full path
};
enum : int32_t {
  kGuiFileAccept = 0x1000, kGuiFileCancel = 0x1001, kGuiFileName = 0x1002, kGuiFileFolders = 0x1003,
  kGuiFileFiles = 0x1004, kGuiFileFilters = 0x1005, kGuiFileDrives = 0x1006, kGuiFileFolder = 0x1007,
};
int GuiRunFileDialog(GuiWindow* parent, GuiFileRequest* request);
int32_t GuiFileDialogProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// The last name accepted in any file dialog, kept for the run ("" before the first).
extern char GuiFileDialogLastName[260];
// The dialog that is up (null when none): for tests and the gallery.
GuiWindow* GuiFileDialogPanel();
