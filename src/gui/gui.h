// The GUI toolkit: start, end, sessions and frames.
#pragma once

#include <atomic>
#include <cstdint>

int GuiInit();             // 1 on success; 0 when the input devices cannot be reached
void GuiShutdown();
void GuiCloseSession();    // closes the open session; pops game state 8 when it is on top
void GuiRunFrame();        // one GUI frame
extern std::atomic<int> GuiSessionOpen;  // set while a GUI session is open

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
