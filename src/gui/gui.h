// The GUI toolkit: start, end, sessions and frames.
#pragma once

#include <atomic>
#include <cstdint>

int GuiInit();             // 1 on success; 0 when the input devices cannot be reached
void GuiShutdown();
void GuiCloseSession();    // closes the open session; pops game state 8 when it is on top
void GuiRunFrame();        // one GUI frame
extern std::atomic<int> GuiSessionOpen;  // set while a GUI session is open

// ---- The input event queue (128 events, under the input lock) ----

// kind 1 key: value1 = scan code | modifier bits (0x100/0x200 Shift, 0x400/0x800 Ctrl,
// 0x1000/0x2000 Alt) | 0x4000 press or repeat or 0x8000 release. kind 2 mouse: value1 = code
// (1/2 left down/up, 3/4 right, 5/6 middle, 7/8 fourth button, 9 motion), value2 = x << 16 | y.
struct GuiInputEvent {
  int32_t kind;
  int32_t value1;
  int32_t value2;
};
constexpr int kGuiInputQueueSize = 128;
void GuiPushInputEvent(const GuiInputEvent* event);  // dropped when the queue is full
int GuiPopInputEvent(GuiInputEvent* out);            // 1 with the oldest event, 0 when empty
void GuiFlushInputEvents();
int GuiGetFreeInputSlots();  // 128 minus the queued events

struct GuiRect {
  int32_t left, top, right, bottom;
};
// (0, 0, 640, 480) by default, else the selected display mode, or the 3D view in flight.
void GuiGetDisplayRect(GuiRect* out);

// ---- Windows, message boxes and list rows, as other subsystems reach them ----
// NOT YET BUILT beyond the stand-in: a window is a record of list rows; the message box
// answers the button a test chose and remembers what it showed.
struct GuiWindow;
struct GuiListItem {
  char text[260];
  uintptr_t data1;  // free for the owner (a record's address)
  uintptr_t data2;
};
enum : uint32_t {
  kGuiListAdd = 9,       // a: GuiListItem*          -> 1, or 0 when full
  kGuiListDelete = 10,   // a: index                 -> 1, or 0 for a bad index
  kGuiListCount = 14,    //                          -> number of items
  kGuiListGetItem = 15,  // a: index, b: GuiListItem* to fill -> 0
  kGuiListSetText = 22,  // a: text, b: index        -> 1, or 0 for a bad index
};
intptr_t GuiSendMessage(GuiWindow* window, uint32_t message, intptr_t a, intptr_t b);
GuiWindow* GuiCreateListBox(GuiWindow* parent, int id);
void GuiDestroyWindow(GuiWindow* window);
// The modal message box: the number of the button pressed (1..3), 0 when it cannot be shown.
int GuiMessageBox(const char* title, const char* button1, const char* button2, const char* button3,
                  const char* message);
// What the stand-in's message box showed last ("title|message") and the answer it gives.
const char* GuiLastMessageBox();
void GuiSetMessageBoxAnswer(int button);
