// NOT YET BUILT: stand-in for the GUI toolkit until it lands. No session ever opens.
#include "gui/gui.h"

#include "app/statestack.h"

// Gives the rest of the program working entry points without a toolkit behind them. A list box is
// a heap window holding an id and rows, made by GuiCreateListBox, worked through GuiSendMessage
// and freed by GuiDestroyWindow. GuiMessageBox does not wait for a user: it records title and
// text, prints them to stderr and returns the answer stored earlier by GuiSetMessageBoxAnswer. One
// lock covers that recorded text and answer; the list boxes have no lock of their own.
std::atomic<int> GuiSessionOpen{0};

int GuiInit() { return 1; }
void GuiShutdown() {}
void GuiCloseSession() {
  GuiSessionOpen = 0;
  // The pop happens only while the GUI screen is on top, so closing from another state leaves the
  // stack as it is.
  if (StateStackTop(&GameStates) == kStateGuiScreen) StateStackPop(&GameStates);
}
void GuiRunFrame() {}

// NOT YET BUILT: list boxes hold their rows and nothing else; the message box shows nothing.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

struct GuiWindow {
  int id = 0;
  std::vector<GuiListItem> items;
};

namespace {
std::mutex BoxLock;
std::string LastBox;
int BoxAnswer = 1;
}  // namespace

GuiWindow* GuiCreateListBox(GuiWindow*, int id) {
  auto* w = new GuiWindow;
  w->id = id;
  return w;
}

void GuiDestroyWindow(GuiWindow* window) { delete window; }

intptr_t GuiSendMessage(GuiWindow* w, uint32_t message, intptr_t a, intptr_t b) {
  if (!w) return 0;
  switch (message) {
    case kGuiListAdd: {
      if (!a || w->items.size() >= 4096) return 0;
      GuiListItem item = *reinterpret_cast<const GuiListItem*>(a);
      // The copy's last byte is forced to zero, so text that filled the whole array still ends
      // inside it.
      item.text[sizeof item.text - 1] = 0;
      w->items.push_back(item);
      return 1;
    }
    case kGuiListDelete:
      if (a < 0 || a >= static_cast<intptr_t>(w->items.size())) return 0;
      w->items.erase(w->items.begin() + a);
      return 1;
    case kGuiListCount: return static_cast<intptr_t>(w->items.size());
    case kGuiListGetItem:
      if (a >= 0 && a < static_cast<intptr_t>(w->items.size()) && b)
        *reinterpret_cast<GuiListItem*>(b) = w->items[static_cast<size_t>(a)];
      return 0;
    case kGuiListSetText:
      if (b < 0 || b >= static_cast<intptr_t>(w->items.size()) || !a) return 0;
      std::snprintf(w->items[static_cast<size_t>(b)].text, sizeof w->items[0].text, "%s", reinterpret_cast<const char*>(a));
      return 1;
    default: return 0;
  }
}

int GuiMessageBox(const char* title, const char*, const char*, const char*, const char* message) {
  std::lock_guard<std::mutex> guard(BoxLock);
  LastBox = std::string(title ? title : "") + "|" + (message ? message : "");
  std::fprintf(stderr, "%s: %s\n", title ? title : "", message ? message : "");
  return BoxAnswer;
}

const char* GuiLastMessageBox() {
  // Each thread has its own copy, so the returned pointer outlives the lock and stays valid until
  // the same thread calls again.
  static thread_local std::string copy;
  std::lock_guard<std::mutex> guard(BoxLock);
  copy = LastBox;
  return copy.c_str();
}

void GuiSetMessageBoxAnswer(int button) {
  std::lock_guard<std::mutex> guard(BoxLock);
  BoxAnswer = button;
}
