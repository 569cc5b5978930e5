// The platform window layer: the main window, its message queue and the window thread.
#pragma once

#include <cstdint>

struct PlatformWindow;
using WindowHandle = PlatformWindow*;
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Sends a message to a window and waits for the window thread to answer it. Called from
// the window thread itself, the window procedure runs at once.
LResult WindowSendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Queues a message for a window; the window thread dispatches it. False when it cannot.
bool WindowPostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// The SDL window behind a window handle (null when there is none), for the modules that
// draw into it or change its display mode on the window thread.
struct SDL_Window;
SDL_Window* WindowNativeHandle(WindowHandle window);
