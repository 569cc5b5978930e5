// NOT YET BUILT: stand-in for the shell until the front end lands. The splash screens only
// ask the window thread for the front end's display mode; the shell runs empty frames.
#include "frontend/shell.h"

#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/statestack.h"

void ShellShowSplash(int) {
  // No mode record yet: the window thread has nothing to change, but the round trip is made.
  WindowSendMessage(MainWindow, kMsgDisplayMode, 0, 0);
}

void ShellStateEnter(uint32_t, uint32_t) { ShellEnter(1); }
void ShellShutdownDisplay() {}

void ShellEnter(int) {
  if (StateStackTop(&GameStates) == kStateShellEntry) StateStackPop(&GameStates);
  StateStackPush(&GameStates, kStateShell, ShellFrame, 0);
}

void ShellFrame(uint32_t, uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
