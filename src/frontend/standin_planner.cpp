// NOT YET BUILT: stand-in for the mission planner until the front end lands. Its screen says so
// and BACK (Esc) returns to the shell's war-room panel.
#include "frontend/debrief.h"
#include "frontend/planner.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "gui/guicontrols.h"
#include "world/standin_calls.h"

void* PlannerMenuBar = nullptr;

void PlannerReset() {}
void AggregatePlaceMembers(Entity*) {}
void PlannerForgetPopupMenu() { StandinCall("PlannerForgetPopupMenu"); }

namespace {

int32_t PlannerStandinProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(window->user[0]);
  if (message == kGuiCommand && int32_t(a) == 100) {
    ShellReturnFromPlanner();
    GuiEndSession();
    return 0;
  }
  if (previous) return previous(window, message, a, b);
  return window->ops ? window->ops->proc(window, message, a, b) : 0;
}

}  // namespace

int32_t PlannerScreenProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiSessionOpened) return window && window->ops ? window->ops->proc(window, message, a, b) : 0;
  StandinCall("PlannerScreenProc");
  GuiRect r{0, 0, 800, 600};
  GuiWindow* panel = GuiCreateWindow(GuiGetRootWindow(), &r, GuiFramedWindowProc, -1, 0x10, "OptionDialog.bmp", 1);
  if (!panel) return 0;
  GuiSetUserSlot(panel, 0, reinterpret_cast<uintptr_t>(GuiSetHandler(panel, PlannerStandinProc)));
  GuiRect text{60, 60, 740, 90};
  GuiCreateTextLabel(panel, &text, "The mission planner is not built yet.", -1, 0x10000);
  GuiRect back{700, 490, 750, 550};
  if (GuiPushButton* button = GuiCreateBitmapButton(panel, &back, 100, 0x4002, "BACK", "ButRed.bmp"))
    button->hotKeyScan = 1;
  return 0;
}

int PlannerLoadMission(GuiWindow*, const char* name, int flags) {
  StandinCall("PlannerLoadMission %s %d", name ? name : "", flags);
  return 0;
}
