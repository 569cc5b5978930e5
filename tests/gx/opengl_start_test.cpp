// Starting the OpenGL back-end: what makes the start fail, and that a failed start or a
// shutdown lets the library go.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "gx/gx.h"
#include "gx/modereq.h"
#include "gx/opengl/glbackend.h"
#include "gx/opengl_driver.h"
#include "platform/gl.h"
#include "platform/window.h"
#include "support/watchdog.h"

namespace {

bool refuseMode = false;  // the window thread answers the display-mode request with a failure
std::atomic<ThreadId> modeThread{0};  // where the last request was served
std::atomic<bool> preparedThere{false};  // the window could carry OpenGL when it was served

// Stands in for the application's window procedure. The refusal travels back through
// request->result, not through the return value, which is 0 either way. The thread and the window
// flags are recorded after the request has been handled, so preparedThere shows the window as the
// mode switch left it.
LResult Proc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == GX_MESSAGE_MODE_REQUEST) {
    auto* request = reinterpret_cast<GXModeRequest*>(lParam);
    if (refuseMode)
      request->result = 0;
    else
      GXWindowThreadModeRequest(request);
    modeThread = ThreadCurrentId();
    preparedThere = (SDL_GetWindowFlags(WindowNativeHandle(window)) & SDL_WINDOW_OPENGL) != 0;
    return 0;
  }
  return WindowDefaultProc(window, message, wParam, lParam);
}

bool refuseRecord = false;
// Fails just the allocations whose size equals that of the OpenGL record, so the rest of the start
// still gets its memory. Blocks come back zeroed.
void* Allocate(size_t bytes) { return refuseRecord && bytes == sizeof(GXGLRecord) ? nullptr : std::calloc(1, bytes); }
void Free(void* block) { std::free(block); }
void* ReadFile(size_t* bytes, const char*) {
  *bytes = 0;
  return nullptr;
}
void Spare() {}

GLLoaderHooks realLoader;
// Hides one entry point and passes each other name on. It calls through realLoader, which must
// hold the saved hooks before this function is installed, or the lookup would have nothing to
// forward to.
void* NoFogiv(void* library, const char* name) {
  return std::strcmp(name, "glFogiv") == 0 ? nullptr : realLoader.symbol(library, name);
}
int Create(GXC* c, WindowHandle window) {
  return GXCreateContext(c, Allocate, Free, ReadFile, Free, Spare, window, 2, 1, 32, 24, 16, 0);
}

TEST(GLStart, FailuresMakeTheStartFailAndLetTheLibraryGo) {
  gltest::PinMesaDriver();
  ASSERT_TRUE(WindowRegisterClass("KQ7GLStart", Proc));
  WindowHandle window = WindowCreate("KQ7GLStart", "gl", 0, 0, 32, 24, kWindowPopup);
  WindowHandle bare = WindowCreate("KQ7GLStart", "gl", 0, 0, 32, 24, kWindowNoNative);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(bare, nullptr);
  realLoader = GLLoader;

  struct Case {
    const char* what;
    bool missingEntry, noMemory, noWindow, modeRefused;
  } const cases[] = {
      {"an entry point missing", true, false, false, false},
      {"no memory for the record", false, true, false, false},
      {"a window without a surface", false, false, true, false},
      {"the display mode refused", false, false, false, true},
  };
  // The same context object goes through all four failures and then the successful start, so a
  // failure that left something behind in it could show up there. The other one is never opened;
  // its address is a marker.
  static GXC previous, c;
  for (const Case& k : cases) {
    // A failed start has to leave the current context as it found it, which a non-null marker can
    // show and a null pointer could not.
    GXCurrentContext = &previous;
    if (k.missingEntry) GLLoader.symbol = NoFogiv;
    refuseRecord = k.noMemory;
    refuseMode = k.modeRefused;
    MainWindow = k.noWindow ? bare : window;

    EXPECT_EQ(Create(&c, MainWindow), 0) << k.what;
    EXPECT_EQ(GXCurrentContext, &previous) << k.what;
    EXPECT_FALSE(GLLibraryBound()) << k.what;

    // Each fault is undone before the next case, so every case fails for its own reason alone.
    GLLoader = realLoader;
    refuseRecord = false;
    refuseMode = false;
  }

  MainWindow = window;
  ASSERT_EQ(Create(&c, window), 1);
  EXPECT_TRUE(GLLibraryBound());
  EXPECT_NE(c.gl, nullptr);
  GXDestroyContext(&c);
  EXPECT_EQ(c.gl, nullptr);
  EXPECT_FALSE(GLLibraryBound()) << "the last shutdown lets the library go";
  EXPECT_EQ(GXCurrentContext, nullptr);

  MainWindow = nullptr;
  WindowDestroy(bare);
  WindowDestroy(window);
}

TEST(GLStart, WindowIsPreparedOnItsThreadAndTheGameThreadDraws) {
  using namespace std::chrono_literals;
  testsupport::Watchdog dog(60s, "OpenGL start from a game thread");
  gltest::PinMesaDriver();
  ASSERT_TRUE(WindowRegisterClass("KQ7GLStart", Proc));
  WindowHandle window = WindowCreate("KQ7GLStart", "gl", 0, 0, 32, 24, kWindowPopup);
  ASSERT_NE(window, nullptr);
  MainWindow = window;
  // The earlier test leaves its own thread's id here, which would satisfy the check below without
  // any request being served.
  modeThread = 0;

  // The game thread goes through SDL, which keeps a little per-thread state for the current
  // context and lets go of it only for threads of its own.
  struct Game {
    WindowHandle window;
    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::atomic<uint32_t> pixel{0};
  } game{window};
  auto run = [](void* p) -> int {
    Game& g = *static_cast<Game*>(p);
    // Static storage starts zeroed and keeps the context off the game thread's stack.
    static GXC c;
    g.started = Create(&c, g.window);
    if (g.started) {
      GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
      GXBeginFrame(0, 0, 32, 24);
      GXClear(0xFF00FF00u, 3);
      uint8_t row[32 * 4] = {};
      GXFrameBufferLock lock{};
      GXPixelFormat format{};
      c.LockFB(&lock, &format, 1, 0);
      c.ReadFB(&lock, 0, 5, 32 * 4, row);
      // The row holds red, green, blue and alpha bytes in that order. The green clear gives 0,
      // 255, 0, packed as 0x00FF00.
      g.pixel = uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
      GXPresent();
      GXDestroyContext(&c);
    }
    // Set last and on both outcomes, since the window thread's loop ends on nothing else.
    g.done = true;
    return 0;
  };
  SDL_Thread* thread = SDL_CreateThread(run, "game", &game);
  // This thread owns the window, so it must keep serving sent messages while the game thread
  // starts up. Waiting for the thread straight away would leave the mode request unanswered.
  ASSERT_NE(thread, nullptr);
  while (!game.done) WindowServeSentMessages(5);
  SDL_WaitThread(thread, nullptr);

  EXPECT_EQ(game.started, 1);
  EXPECT_EQ(modeThread, ThreadCurrentId()) << "the display mode is switched on the window thread";
  EXPECT_TRUE(preparedThere) << "and the window made ready for OpenGL there";
  EXPECT_EQ(game.pixel, 0x00FF00u) << "the game thread draws with its own current context";
  MainWindow = nullptr;
  WindowDestroy(window);
}

}  // namespace
