// NOT YET BUILT: the window module. Weak definitions so that programs which reach the window
// only through the graphics layer still link; the real module's definitions take precedence.
#include "app/app.h"
#include "platform/window.h"

__attribute__((weak)) WindowHandle MainWindow = nullptr;
__attribute__((weak)) LResult WindowSendMessage(WindowHandle, uint32_t, WParam, LParam) { return 0; }
__attribute__((weak)) bool WindowPostMessage(WindowHandle, uint32_t, WParam, LParam) { return false; }
__attribute__((weak)) SDL_Window* WindowNativeHandle(WindowHandle) { return nullptr; }
