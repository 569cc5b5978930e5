// The GUI toolkit: start, end, sessions and frames.
#pragma once

#include <atomic>

int GuiInit();             // 1 on success; 0 when the input devices cannot be reached
void GuiShutdown();
void GuiCloseSession();    // closes the open session; pops game state 8 when it is on top
void GuiRunFrame();        // one GUI frame
extern std::atomic<int> GuiSessionOpen;  // set while a GUI session is open
