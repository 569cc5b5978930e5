// The SDL side of the window layer: video start and stop, event pumping, the splash window,
// the message box, the cursor, the screen saver and the current folder.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <SDL.h>

#include "platform/input.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

struct VideoState {
  std::mutex lock;
  std::atomic<ThreadId> thread{0};
  int references = 0;
};

VideoState& Video() {
  static VideoState* state = new VideoState;
  return *state;
}

const char* const kSplashClass = "PlatformSplash";


LResult SplashProc(WindowHandle, uint32_t, WParam, LParam) { return 0; }

// Splash geometry: the dialog's 186 x 75 units at 1.5 pixels per unit, and the tops of its
// five text lines.
constexpr int kSplashWidth = 279, kSplashHeight = 113;
constexpr int kSplashLineTop[5] = {9, 22, 39, 70, 84};

const char* FindFont() {
  static const char* const candidates[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans.ttf",
  };
  for (const char* path : candidates)
    if (::access(path, R_OK) == 0) return path;
  return nullptr;
}

// Mended: the OpenGL back-end draws and swaps on the game thread while the window thread reads
// the X connection's events; Xlib is made safe for two threads before SDL opens its display
// (SDL itself does not). The software back-ends present on the window thread.
void MakeXlibThreadSafe() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!std::getenv("DISPLAY") || (driver && *driver && ::strcasecmp(driver, "x11") != 0)) return;
  // The same library SDL loads; it stays loaded.
  void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!xlib) return;
  if (auto init = reinterpret_cast<int (*)()>(::dlsym(xlib, "XInitThreads"))) init();
}

bool Headless(const char* driver) {
  return driver && (::strcasecmp(driver, "offscreen") == 0 || ::strcasecmp(driver, "dummy") == 0);
}

// SDL's video on the desktop's display; where that display cannot be opened (no X server, a
// broken DISPLAY) and no driver was asked for, the headless driver, said in one line.
bool StartVideo() {
  static bool told = false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An X display alone: X11, without SDL trying (and complaining about) Wayland first.
  if (x && *x && !(wayland && *wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  bool desktop = (x && *x) || (wayland && *wayland);
  if (started && (!desktop || !Headless(SDL_GetCurrentVideoDriver()))) return true;
  if (desktop && !told) {
    told = true;
    std::fprintf(stderr, "window: the display %s cannot be opened (%s); running headless\n",
                 x && *x ? x : wayland, started ? "no desktop driver" : SDL_GetError());
  }
  if (started) return true;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Copies 16-bit pixels into the window's own pixels (not a renderer's texture: the copy is a
// plain blit) and shows them: scaled to the window keeping the aspect, centred between black
// bars, where the window has another size. Video thread only.
bool BlitToWindow(SDL_Window* window, const void* pixels, int width, int height, int pitch, uint32_t format) {
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_Surface* dest = SDL_GetWindowSurface(window);
  if (!dest) return false;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 16, pitch, format);
  if (!src) return false;
  int result = 0;
  if (dest->w == width && dest->h == height) {
    result = SDL_BlitSurface(src, nullptr, dest, nullptr);
  } else {
    SDL_Rect fit{0, 0, dest->w, dest->h};
    if (int64_t(dest->w) * height > int64_t(dest->h) * width) fit.w = int(int64_t(dest->h) * width / height);
    else fit.h = int(int64_t(dest->w) * height / width);
    fit.x = (dest->w - fit.w) / 2;
    fit.y = (dest->h - fit.h) / 2;
    SDL_FillRect(dest, nullptr, SDL_MapRGB(dest->format, 0, 0, 0));
    result = SDL_BlitScaled(src, nullptr, dest, &fit);
  }
  SDL_FreeSurface(src);
  return result == 0 && SDL_UpdateWindowSurface(window) == 0;
}

}  // namespace

namespace windowlayer {

bool VideoAcquire() {
  auto& v = Video();
  std::lock_guard<std::mutex> guard(v.lock);
  ThreadId self = ThreadCurrentId();
  if (v.references > 0) {
    if (v.thread.load() != self) return false;  // SDL's video belongs to one thread
    ++v.references;
    return true;
  }
  // The screen saver stays as the desktop has it until the game switches it itself; SIGINT
  // and SIGTERM arrive as SDL's quit event, which becomes the close request.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  MakeXlibThreadSafe();
  if (!StartVideo()) {
    std::fprintf(stderr, "window: cannot start the video: %s\n", SDL_GetError());
    return false;
  }
  v.thread.store(self);
  v.references = 1;
  return true;
}

void VideoRelease() {
  auto& v = Video();
  std::lock_guard<std::mutex> guard(v.lock);
  if (v.references <= 0 || --v.references > 0) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  v.thread.store(0);
}

ThreadId VideoThread() { return Video().thread.load(); }

bool IsVideoThread() {
  ThreadId video = Video().thread.load();
  return video && video == ThreadCurrentId();
}

void PumpVideoEvents() {
  // The program has the focus while one of its windows has it. Mended: the main window's
  // focus alone counted, so the start-up box taking the focus halted the game until the box
  // went, which waited for the game's first picture: for ever. Another program taking the
  // focus still halts the game.
  static int programFocused = -1;  // -1 before the first focus event
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Keyboard, mouse and joystick events go to the input layer; it sees the focus too.
    if (InputHandleSdlEvent(&event)) continue;
    if (event.type == SDL_QUIT) {
      // Desktop quit, SIGINT or SIGTERM: the close request of the main window.
      if (PlatformWindow* target = FirstCloseTarget()) PostTo(target, kMsgClose, 0, 0);
      continue;
    }
    // Keys the input layer did not take (no keyboard is open) are dropped.
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) continue;
    if (event.type != SDL_WINDOWEVENT) continue;
    PlatformWindow* window = FindByNative(SDL_GetWindowFromID(event.window.windowID));
    if (!window) continue;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        if (!window->splash) PostTo(window, kMsgClose, 0, 0);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST:
        window->focused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (int focused = AnyWindowFocused() ? 1 : 0; focused != programFocused) {
          programFocused = focused;
          if (PlatformWindow* target = FirstCloseTarget())
            PostTo(target, focused ? kMsgSetFocus : kMsgKillFocus, 0, 0);
        }
        break;
      case SDL_WINDOWEVENT_ENTER:
        PostTo(window, kMsgSetCursor, 0, 0);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        // Mended: only the start-up box painted itself again; the game's window, whose
        // pictures stand still on the splash screens and in the rooms, kept what the desktop
        // had left there (the box's picture after the box went) until the next frame.
        if (window->splash) WindowUpdate(window);
        else RepaintKeptFrame(window);
        break;
      default:
        break;
    }
  }
}

void RepaintKeptFrame(PlatformWindow* window) {
  if (!window->native || !window->frameKept.load() || window->frame.empty()) return;
  BlitToWindow(window->native, window->frame.data(), window->frameWidth, window->frameHeight, window->frameWidth * 2,
               window->frameFormat);
}

void PaintSplash(PlatformWindow* window) {
  if (!window->native) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window->native);
  if (!surface) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 192, 192, 192));
  const char* fontPath = FindFont();
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (!fontPath || FT_Init_FreeType(&library) != 0) return;
  if (FT_New_Face(library, fontPath, 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, 12) == 0 &&
      SDL_LockSurface(surface) == 0) {
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    for (size_t line = 0; line < window->texts.size() && line < 5; ++line) {
      const std::string& text = window->texts[line];
      int width = 0;
      for (unsigned char c : text)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
      int penX = std::max(0, (surface->w - width) / 2);
      const int baseline = kSplashLineTop[line] + ascender;
      for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
          for (unsigned col = 0; col < bitmap.width; ++col) {
            int x = penX + face->glyph->bitmap_left + static_cast<int>(col);
            int y = baseline - face->glyph->bitmap_top + static_cast<int>(row);
            if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) continue;
            unsigned coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
            if (!coverage) continue;
            auto grey = static_cast<Uint8>(192 - 192 * coverage / 255);
            Uint32 pixel = SDL_MapRGB(surface->format, grey, grey, grey);
            auto* at = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
            switch (surface->format->BytesPerPixel) {
              case 4: std::memcpy(at, &pixel, 4); break;
              case 2: { auto p16 = static_cast<Uint16>(pixel); std::memcpy(at, &p16, 2); break; }
              default: break;
            }
          }
        }
        penX += static_cast<int>(face->glyph->advance.x >> 6);
      }
    }
    SDL_UnlockSurface(surface);
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace windowlayer


bool DisplayIsVisible() {
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  if (!driver) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    driver = std::getenv("SDL_VIDEODRIVER");
  }
  return !Headless(driver);
}

namespace {

struct PresentCall {
  WindowHandle window;
  const void* pixels;
  int width, height, pitch;
  uint32_t format;
  bool ok = false;
};

void PresentOnVideoThread(void* context) {
  auto& p = *static_cast<PresentCall*>(context);
  SDL_Window* window = WindowNativeHandle(p.window);
  if (!window) return;
  p.ok = BlitToWindow(window, p.pixels, p.width, p.height, p.pitch, p.format);
  if (!p.ok) return;
  // Kept for the desktop's exposures: the window's pixels are the desktop's to lose (a window
  // over it, the start-up box going), and the game presents a still picture only once.
  PlatformWindow& w = *p.window;
  const size_t row = size_t(p.width) * 2;
  w.frame.resize(row * size_t(p.height));
  for (int y = 0; y < p.height; ++y)
    std::memcpy(w.frame.data() + row * size_t(y), static_cast<const uint8_t*>(p.pixels) + ptrdiff_t(p.pitch) * y, row);
  w.frameWidth = p.width;
  w.frameHeight = p.height;
  w.frameFormat = p.format;
  w.frameKept.store(true);
}

}  // namespace

bool WindowPresentPixels(WindowHandle window, const void* pixels, int width, int height, int pitch,
                         uint32_t sdlFormat) {
  if (!pixels || width <= 0 || height <= 0 || !WindowNativeHandle(window)) return false;
  PresentCall call{window, pixels, width, height, pitch, sdlFormat};
  return windowlayer::RunOnVideoThread(PresentOnVideoThread, &call) && call.ok;
}

void WindowSetSize(WindowHandle window, int width, int height) {
  struct Size {
    WindowHandle window;
    int width, height;
  } size{window, width, height};
  windowlayer::RunOnVideoThread(
      [](void* c) {
        auto& s = *static_cast<Size*>(c);
        if (SDL_Window* w = WindowNativeHandle(s.window)) SDL_SetWindowSize(w, s.width, s.height);
      },
      &size);
}

bool DisplayPrimarySize(int* width, int* height) {
  if (!windowlayer::VideoAcquire()) return false;
  SDL_DisplayMode mode{};
  bool ok = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
  if (ok) {
    if (width) *width = mode.w;
    if (height) *height = mode.h;
  }
  windowlayer::VideoRelease();
  return ok;
}

WindowHandle SplashCreate(WindowHandle parent, const char* const* texts, int count) {
  WindowRegisterClass(kSplashClass, SplashProc);  // answers false once it exists
  std::string line;
  for (int i = 0; i < count; ++i) line += (i ? " | " : "") + std::string(texts[i] ? texts[i] : "");
  bool visible = DisplayIsVisible() && windowlayer::IsVideoThread();
  WindowHandle splash = nullptr;
  if (visible) {
    int w = 0, h = 0;
    DisplayPrimarySize(&w, &h);
    splash = WindowCreate(kSplashClass, "", std::max(0, (w - kSplashWidth) / 2), std::max(0, (h - kSplashHeight) / 2),
                          kSplashWidth, kSplashHeight, kWindowPopup);
  }
  if (!splash) {
    // Headless: the splash is one logged line.
    std::fprintf(stderr, "splash: %s\n", line.c_str());
    splash = WindowCreate(kSplashClass, "", 0, 0, kSplashWidth, kSplashHeight, kWindowNoNative);
    if (!splash) return nullptr;
  }
  splash->splash = true;
  splash->parent = parent;
  for (int i = 0; i < count; ++i) splash->texts.emplace_back(texts[i] ? texts[i] : "");
  if (splash->native) {
    SDL_SetWindowAlwaysOnTop(splash->native, SDL_TRUE);
    SDL_ShowWindow(splash->native);
    WindowUpdate(splash);
  }
  return splash;
}

void SplashDestroy(WindowHandle splash) {
  if (!WindowIsLive(splash)) return;
  WindowHandle parent = splash->parent;
  bool hadNative = splash->native != nullptr;
  WindowDestroy(splash);
  // As a dialog hands the focus back to its owner when it goes.
  if (hadNative) WindowSetForeground(parent);
}

void MessageBoxShow(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
  if (DisplayIsVisible()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "", nullptr);
}

void CursorHide() {
  if (windowlayer::IsVideoThread()) SDL_ShowCursor(SDL_DISABLE);
}

bool ScreenSaverQuery(bool* active) {
  struct Ask {
    bool enabled = false;
  } ask;
  if (!windowlayer::RunOnVideoThread([](void* c) { static_cast<Ask*>(c)->enabled = SDL_IsScreenSaverEnabled(); },
                                     &ask))
    return false;
  if (active) *active = ask.enabled;
  return true;
}

bool ScreenSaverSet(bool active) {
  return windowlayer::RunOnVideoThread(
      active ? [](void*) { SDL_EnableScreenSaver(); } : [](void*) { SDL_DisableScreenSaver(); }, nullptr);
}

bool FolderGetCurrent(char* buffer, size_t size) { return buffer && size && ::getcwd(buffer, size) != nullptr; }

bool FolderSetCurrent(const char* path) { return path && *path && ::chdir(path) == 0; }
