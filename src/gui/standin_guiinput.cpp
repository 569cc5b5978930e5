// NOT YET BUILT: the GUI toolkit's input event queue and display rectangle, as much as the
// keyboard and mouse pollers and the in-flight input need until the toolkit lands.
#include <deque>
#include <mutex>

#include "app/statestack.h"
#include "gui/gui.h"
#include "gx/gx.h"

namespace {
std::mutex GuiInputLock;
std::deque<GuiInputEvent> GuiInputQueue;
}  // namespace

void GuiPushInputEvent(const GuiInputEvent* event) {
  if (!event) return;
  std::lock_guard<std::mutex> guard(GuiInputLock);
  if (GuiInputQueue.size() >= kGuiInputQueueSize) return;
  GuiInputQueue.push_back(*event);
}

int GuiPopInputEvent(GuiInputEvent* out) {
  std::lock_guard<std::mutex> guard(GuiInputLock);
  if (GuiInputQueue.empty()) return 0;
  if (out) *out = GuiInputQueue.front();
  GuiInputQueue.pop_front();
  return 1;
}

void GuiFlushInputEvents() {
  std::lock_guard<std::mutex> guard(GuiInputLock);
  GuiInputQueue.clear();
}

int GuiGetFreeInputSlots() {
  std::lock_guard<std::mutex> guard(GuiInputLock);
  return kGuiInputQueueSize - static_cast<int>(GuiInputQueue.size());
}

void GuiGetDisplayRect(GuiRect* out) {
  if (!out) return;
  *out = GuiRect{0, 0, 640, 480};
  if (StateStackTop(&GameStates) == kStateFlight && GXCurrentContext && GXCurrentContext->displayWidth > 0 &&
      GXCurrentContext->displayHeight > 0) {
    out->right = GXCurrentContext->displayWidth;
    out->bottom = GXCurrentContext->displayHeight;
  }
}
