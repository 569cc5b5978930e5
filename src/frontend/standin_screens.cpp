// NOT YET BUILT: stand-ins for the screens the shell opens that other parts of the front end
// build: the reference viewer with its fly-now launcher, and the network
// connect screen. Each shows its header, a line saying what it will be and BACK (Esc).
#include <cstdio>

#include "flight/flight.h"
#include "frontend/mode.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "gui/guicontrols.h"
#include "world/standin_calls.h"

int32_t RefTestFlightFlag = 0;

namespace {

constexpr int32_t kBack = 100, kFly = 101;
const char* const kQuickMission = "MISSIONS\\sa01.mis";

int32_t StandinCommandProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(window->user[0]);
  if (message == kGuiCommand && int32_t(a) == kBack) {
    GuiEndSession();
    return 0;
  }
  if (message == kGuiCommand && int32_t(a) == kFly) {
    ShellStartMission(kQuickMission);
    return 0;
  }
  if (previous) return previous(window, message, a, b);
  return window->ops ? window->ops->proc(window, message, a, b) : 0;
}

void StandinScreen(GuiWindow* parent, const char* text, bool fly) {
  if (!parent) return;
  GuiRect r{0, 40, 800, 460};
  GuiWindow* panel = GuiCreateWindow(parent, &r, GuiFramedWindowProc, -1, 0x10, "OptionDialog.bmp", 1);
  if (!panel) return;
  GuiHandler previous = GuiSetHandler(panel, StandinCommandProc);
  GuiSetUserSlot(panel, 0, reinterpret_cast<uintptr_t>(previous));
  ShellCreateHeader(parent);
  ShellCreateFooter(parent);
  ShellCreateLabel(panel, 60, 60, 740, 90, text, -1, 0);
  GuiRect back{700, 250, 750, 310};
  if (GuiPushButton* b = GuiCreateBitmapButton(panel, &back, kBack, 0x4002, "BACK", "ButRed.bmp")) b->hotKeyScan = 1;
  if (fly) {
    GuiRect flyRect{580, 290, 640, 340};
    GuiCreateBitmapButton(panel, &flyRect, kFly, 0x4002, "FLY", "ButBlk.bmp");
  }
}

int32_t StandinRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiSessionOpened) {
    StandinScreen(GuiGetRootWindow(), "The reference viewer is not built yet.", false);
    return 0;
  }
  return window && window->ops ? window->ops->proc(window, message, a, b) : 0;
}

}  // namespace

void RefViewerOpen(int topic) {
  StandinCall("RefViewerOpen %d", topic);
  ShellRunGuiScreen(StandinRootProc);
}

void FlyNowStart() {
  StandinCall("FlyNowStart");
  std::fprintf(stderr, "kq7: the fly-now mission is not built yet\n");
}
