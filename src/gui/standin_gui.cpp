// NOT YET BUILT: stand-in for the GUI toolkit until it lands. No session ever opens.
#include "gui/gui.h"

#include "app/statestack.h"

std::atomic<int> GuiSessionOpen{0};

int GuiInit() { return 1; }
void GuiShutdown() {}
void GuiCloseSession() {
  GuiSessionOpen = 0;
  if (StateStackTop(&GameStates) == kStateGuiScreen) StateStackPop(&GameStates);
}
void GuiRunFrame() {}
