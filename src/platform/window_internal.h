// Shared between the window layer's own files; not a public header.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

struct SDL_Window;

struct PlatformWindow {
  std::string className;
  WindowProc proc = nullptr;
  ThreadId owner = 0;
  uint32_t flags = 0;
  SDL_Window* native = nullptr;
  bool splash = false;
  bool focused = false;  // SDL's last focus event for it said gained (video thread only)
  PlatformWindow* parent = nullptr;  // the splash's owner, which gets the focus back
  std::vector<std::string> texts;  // splash lines
  // The last picture presented through WindowPresentPixels (video thread only): the desktop
  // that exposes the window has it painted again from here. `frameKept` goes false when the
  // window's pixels come from elsewhere (an OpenGL swap), so that no older picture is put back.
  std::vector<uint8_t> frame;
  int frameWidth = 0, frameHeight = 0;
  uint32_t frameFormat = 0;
  std::atomic<bool> frameKept{false};
};

namespace windowlayer {

// Video (SDL) side, window_video.cpp. The video thread is the thread that made the first
// native window; only it touches SDL's video and event functions.
bool VideoAcquire();  // on the calling thread; false when SDL's video cannot start
void VideoRelease();
bool IsVideoThread();
ThreadId VideoThread();
void PumpVideoEvents();  // video thread only: SDL events become posted messages
void PaintSplash(PlatformWindow* window);
// Paints the window's kept picture again (video thread; the desktop exposed the window).
void RepaintKeptFrame(PlatformWindow* window);
// The window's pixels no longer come from WindowPresentPixels (any thread).
void ForgetKeptFrame(SDL_Window* native);

// Runs `call` on the video thread (at once when the caller is the video thread), waiting
// for it. False when there is no video thread.
bool RunOnVideoThread(void (*call)(void*), void* context);

// Window registry, window.cpp.
PlatformWindow* FindByNative(SDL_Window* native);
PlatformWindow* FirstCloseTarget();  // the earliest live native window that is not a splash
bool AnyWindowFocused();  // one of the program's live native windows has the focus
bool PostTo(PlatformWindow* window, uint32_t message, WParam wParam, LParam lParam);

}  // namespace windowlayer
