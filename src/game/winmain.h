// Program start-up, the window thread's window procedure and the game thread's entry.
#pragma once

#include <cstdint>

#include "platform/window.h"

// Consulted, inside the handler, when an exception leaves the game body: 1 handles it (the
// thread ends normally), anything else lets it go on (the process ends).
extern int (*GameThreadFaultHook)();

// The game thread's body: GameMain. Tests put their own.
extern int (*GameThreadBody)();

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showState);
int AppInit(void* instance);  // 1 when the window and the game thread run, 0 on failure
LResult MainWndProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
int GameThreadMain(void* parameter);
