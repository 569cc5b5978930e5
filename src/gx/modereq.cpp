// Display-mode requests: sent by the game thread with message 2024, served on the window
// thread while the sender waits.
#include <SDL.h>

#include "app/app.h"
#include "gx/gx.h"
#include "gx/modereq.h"
#include "platform/window.h"

namespace {

// Switches the main window's display to the requested size (the depth is the renderer's
// concern). Runs on the window thread.
int SwitchMainWindowMode(void*, int width, int height, int) {
  SDL_Window* window = WindowNativeHandle(MainWindow);
  if (window == nullptr) return 0;
  SDL_DisplayMode mode{};
  mode.w = width;
  mode.h = height;
  if (SDL_SetWindowDisplayMode(window, &mode) != 0) return 0;
  SDL_SetWindowSize(window, width, height);
  return 1;
}

}  // namespace

int (*GXDisplayModeSwitch)(void*, int, int, int) = SwitchMainWindowMode;
int (*GXGlideOpenWindow)(WindowHandle, int, int, int, int, int, int) = nullptr;

int GXSendModeRequest(GXModeRequest* request) {
  WindowSendMessage(MainWindow, GX_MESSAGE_MODE_REQUEST, 0, reinterpret_cast<LParam>(request));
  return request->result;
}

void GXWindowThreadModeRequest(GXModeRequest* request) {
  request->result = 0;
  switch (request->kind) {
    case 0:
    case 2:
      request->status = 2;
      request->result =
          GXDisplayModeSwitch && GXDisplayModeSwitch(request->device, request->width, request->height, request->depth)
              ? 1
              : 0;
      break;
    case 1: {
      struct {
        int width, height, code;
      } static const kSizes[] = {{640, 480, 7}, {800, 600, 8}, {960, 720, 9}, {1024, 768, 12}};
      int code = -1;
      for (const auto& s : kSizes)
        if (s.width == request->width && s.height == request->height) code = s.code;
      if (code < 0 || GXGlideOpenWindow == nullptr) return;
      // Refresh 70 Hz twice, then 60 Hz.
      static const int kRefresh[3] = {1, 1, 0};
      for (int refresh : kRefresh) {
        if (GXGlideOpenWindow(request->window, code, refresh, 0, 0, 2, 1)) {
          // The window takes the board's size, as it takes a display mode's.
          if (SDL_Window* window = WindowNativeHandle(request->window)) SDL_SetWindowSize(window, request->width, request->height);
          request->status = 2;
          request->result = 1;
          return;
        }
      }
      break;
    }
    default:
      break;
  }
}
