// Starting the OpenGL back-end: what makes the start fail, and that a failed start or a
// shutdown lets the library go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "gx/gx.h"
#include "gx/modereq.h"
#include "gx/opengl/glbackend.h"
#include "gx/opengl_driver.h"
#include "platform/gl.h"
#include "platform/window.h"

namespace {

LResult Proc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == GX_MESSAGE_MODE_REQUEST) {
    GXWindowThreadModeRequest(reinterpret_cast<GXModeRequest*>(lParam));
    return 0;
  }
  return WindowDefaultProc(window, message, wParam, lParam);
}

bool refuseRecord = false;
void* Allocate(size_t bytes) { return refuseRecord && bytes == sizeof(GXGLRecord) ? nullptr : std::calloc(1, bytes); }
void Free(void* block) { std::free(block); }
void* ReadFile(size_t* bytes, const char*) {
  *bytes = 0;
  return nullptr;
}
void Spare() {}

GLLoaderHooks realLoader;
void* NoFogiv(void* library, const char* name) {
  return std::strcmp(name, "glFogiv") == 0 ? nullptr : realLoader.symbol(library, name);
}
int RefuseMode(void*, int, int, int) { return 0; }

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
  auto realSwitch = GXDisplayModeSwitch;

  struct Case {
    const char* what;
    bool missingEntry, noMemory, noWindow, modeRefused;
  } const cases[] = {
      {"an entry point missing", true, false, false, false},
      {"no memory for the record", false, true, false, false},
      {"a window without a surface", false, false, true, false},
      {"the display mode refused", false, false, false, true},
  };
  static GXC previous, c;
  for (const Case& k : cases) {
    GXCurrentContext = &previous;
    if (k.missingEntry) GLLoader.symbol = NoFogiv;
    refuseRecord = k.noMemory;
    if (k.modeRefused) GXDisplayModeSwitch = RefuseMode;
    MainWindow = k.noWindow ? bare : window;

    EXPECT_EQ(Create(&c, MainWindow), 0) << k.what;
    EXPECT_EQ(GXCurrentContext, &previous) << k.what;
    EXPECT_FALSE(GLLibraryBound()) << k.what;

    GLLoader = realLoader;
    refuseRecord = false;
    GXDisplayModeSwitch = realSwitch;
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

}  // namespace
