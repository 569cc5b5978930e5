// NOT YET BUILT: stand-ins for the multiplayer set-up's handlers until that screen lands. The
// host and client handlers pass every message to the window's own handler and end the GUI
// session on CANCEL; the forwarder hands a selection change to the parent.
#include "frontend/mpsetup.h"

namespace {

int32_t Previous(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  // The mission screens keep the window's own handler in user slot 15 (screenchain.h).
  auto previous = reinterpret_cast<GuiHandler>(w->user[15]);
  if (previous) return previous(w, message, a, b);
  return w->ops ? w->ops->proc(w, message, a, b) : 0;
}

int32_t SetupProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiCommand && a == 100) {
    GuiEndSession();
    return 1;
  }
  return Previous(w, message, a, b);
}

}  // namespace

int32_t MpSetupHostProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) { return SetupProc(w, message, a, b); }
int32_t MpSetupClientProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) { return SetupProc(w, message, a, b); }

int32_t MpSetupForwardSelection(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiSelectionChanged && w->parent) GuiSendMessage(w->parent, kGuiSelectionChanged, a, b);
  return Previous(w, message, a, b);
}
