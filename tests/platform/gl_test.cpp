// The OpenGL library bound by name at run time, and a rendering context on an offscreen
// SDL window (Mesa's software renderer).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "gx/opengl_driver.h"
#include "platform/gl.h"

namespace {

struct LoaderLog {
  std::vector<std::string> opened;
  int closes = 0;
  const char* refuse = nullptr;       // an entry point the library pretends not to export
  const char* unopenable = nullptr;   // a library name that cannot be opened ("*": none)
};
LoaderLog Log;
GLLoaderHooks RealLoader;

void* Open(const char* name) {
  Log.opened.push_back(name);
  if (Log.unopenable && (std::strcmp(Log.unopenable, "*") == 0 || std::strcmp(Log.unopenable, name) == 0))
    return nullptr;
  return RealLoader.open(name);
}
void* Symbol(void* library, const char* name) {
  if (Log.refuse && std::strcmp(Log.refuse, name) == 0) return nullptr;
  return RealLoader.symbol(library, name);
}
void Close(void* library) {
  ++Log.closes;
  RealLoader.close(library);
}

class GLBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    Log = {};
    RealLoader = GLLoader;
    GLLoader = {Open, Symbol, Close};
  }
  void TearDown() override {
    GLUnbindLibrary();
    GLLoader = RealLoader;
  }
};

TEST_F(GLBinding, BindsEveryEntryPointOfTheSystemLibraryInOrder) {
  ASSERT_EQ(GLBindLibrary(), 1);
  EXPECT_TRUE(GLLibraryBound());
  ASSERT_EQ(Log.opened, std::vector<std::string>{"libGL.so.1"});
  EXPECT_STREQ(GLEntryPointNames[0], "glGetString");
  EXPECT_STREQ(GLEntryPointNames[29], "glFogiv");
  EXPECT_STREQ(GLEntryPointNames[GL_ENTRY_POINT_COUNT - 1], "glColorPointer");
  const auto* entries = reinterpret_cast<void* const*>(&GL);
  for (int i = 0; i < GL_ENTRY_POINT_COUNT; ++i) EXPECT_NE(entries[i], nullptr) << GLEntryPointNames[i];

  GLUnbindLibrary();
  EXPECT_FALSE(GLLibraryBound());
  EXPECT_EQ(Log.closes, 1);
  EXPECT_EQ(GL.Clear, nullptr);
}

TEST_F(GLBinding, TriesTheSecondNameWhenTheFirstCannotBeOpened) {
  Log.unopenable = "libGL.so.1";
  EXPECT_EQ(GLBindLibrary(), 1);
  EXPECT_EQ(Log.opened, (std::vector<std::string>{"libGL.so.1", "libGL.so"}));

  GLUnbindLibrary();
  Log = {};
  Log.unopenable = "*";
  EXPECT_EQ(GLBindLibrary(), 0);
  EXPECT_EQ(Log.opened.size(), 2u);
  EXPECT_FALSE(GLLibraryBound());
}

TEST_F(GLBinding, ALibraryMissingAnyEntryPointIsRefusedAndLetGo) {
  for (const char* missing : {"glGetString", "glFogiv", "glColorPointer"}) {
    Log = {};
    Log.refuse = missing;
    EXPECT_EQ(GLBindLibrary(), 0) << missing;
    EXPECT_STREQ(GLMissingEntryPoint, missing);
    EXPECT_FALSE(GLLibraryBound());
    EXPECT_EQ(Log.closes, 1) << "the refused library is closed again";
    EXPECT_EQ(GL.GetString, nullptr);
  }
}

TEST(GLContextOnSDL, OffscreenWindowGetsAContextWithSixteenBitColourAndDepth) {
  gltest::PinMesaDriver();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // A window made without OpenGL support, as the window layer makes the main window.
  SDL_Window* window = SDL_CreateWindow("gl", 0, 0, 32, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  ASSERT_NE(window, nullptr);
  // It has shown software frames before (as the front end's screens do).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  ASSERT_NE(SDL_GetWindowSurface(window), nullptr) << SDL_GetError();
  EXPECT_EQ(SDL_UpdateWindowSurface(window), 0);
  ASSERT_EQ(GLBindLibrary(), 1);
  void* context = GLCreateContext(window);
  ASSERT_NE(context, nullptr) << SDL_GetError();
  ASSERT_TRUE(GLMakeCurrent(window, context));
  // Double buffering is asked for; the offscreen driver's surfaces have a single buffer.
  int colourBits = 0, depthBits = 0;
  GLFramebufferBits(&colourBits, &depthBits);
  EXPECT_GE(colourBits, 15);
  EXPECT_GE(depthBits, 16);
  ASSERT_NE(GL.GetString(GL_RENDERER), nullptr);

  GL.ClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  uint8_t pixel[4] = {};
  GL.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_TRUE(GLSwapBuffers(window));

  GLDeleteContext(context);
  GLUnbindLibrary();
  // And software frames again afterwards.
  ASSERT_NE(SDL_GetWindowSurface(window), nullptr) << SDL_GetError();
  EXPECT_EQ(SDL_UpdateWindowSurface(window), 0);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
