// The OpenGL library bound at run time, and the rendering context through SDL2.
#include "platform/gl.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/window_internal.h"

GLEntryPoints GL{};
const char* GLMissingEntryPoint = nullptr;

namespace {

void* OpenLibrary(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }
void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }
void CloseLibrary(void* library) { dlclose(library); }

void* Library = nullptr;
void (*LibraryClose)(void*) = nullptr;  // the close hook of the opener that bound it

}  // namespace

GLLoaderHooks GLLoader = {OpenLibrary, FindSymbol, CloseLibrary};
const char* GLLibraryNames[2] = {"libGL.so.1", "libGL.so"};

const char* const GLEntryPointNames[GL_ENTRY_POINT_COUNT] = {
#define KQ7_GL_NAME(name, result, args) "gl" #name,
    KQ7_GL_ENTRY_POINTS(KQ7_GL_NAME)
#undef KQ7_GL_NAME
};

static_assert(sizeof(GLEntryPoints) == GL_ENTRY_POINT_COUNT * sizeof(void (*)()), "one pointer per entry point");

int GLBindLibrary() {
  if (Library) return 1;
  GLMissingEntryPoint = nullptr;
  void* library = nullptr;
  for (const char* name : GLLibraryNames)
    if ((library = GLLoader.open(name)) != nullptr) break;
  if (!library) return 0;

  GLEntryPoints found{};
  int index = 0;
#define KQ7_GL_RESOLVE(name, result, args)                                                   \
  if (!GLMissingEntryPoint) {                                                                \
    void* address = GLLoader.symbol(library, GLEntryPointNames[index]);                      \
    if (address)                                                                             \
      found.name = reinterpret_cast<result(*) args>(address);                                \
    else                                                                                     \
      GLMissingEntryPoint = GLEntryPointNames[index];                                        \
  }                                                                                          \
  ++index;
  KQ7_GL_ENTRY_POINTS(KQ7_GL_RESOLVE)
#undef KQ7_GL_RESOLVE

  if (GLMissingEntryPoint) {
    // A library without every entry point is refused; nothing of it stays in use.
    if (GLLoader.close) GLLoader.close(library);
    return 0;
  }
  GL = found;
  Library = library;
  LibraryClose = GLLoader.close;
  return 1;
}

void GLUnbindLibrary() {
  if (!Library) return;
  if (LibraryClose) LibraryClose(Library);
  Library = nullptr;
  LibraryClose = nullptr;
  GL = GLEntryPoints{};
}

bool GLLibraryBound() { return Library != nullptr; }

void* GLGetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

bool GLPrepareWindow(SDL_Window* window) {
  if (!window) return false;
  // 16-bit colour (5-6-5 at least), no alpha, 16-bit depth, no stencil, double buffered.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) return true;
  // A window made without OpenGL support gets it the way SDL's own OpenGL renderer gets it:
  // SDL re-creates the window's native surface with OpenGL support when such a renderer is
  // made on it. The renderer itself is dropped again at once.
  // Mended: on the window thread. Re-made on the game thread, the native window's creation
  // waited for its map event while the window thread's pump could take that event first.
  auto prepare = [](void* w) {
    auto* window = static_cast<SDL_Window*>(w);
    int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
      SDL_RendererInfo info{};
      if (SDL_GetRenderDriverInfo(i, &info) != 0 || std::strcmp(info.name, "opengl") != 0) continue;
      if (SDL_Renderer* renderer = SDL_CreateRenderer(window, i, 0)) SDL_DestroyRenderer(renderer);
      break;
    }
  };
  if (!windowlayer::RunOnVideoThread(prepare, window)) prepare(window);
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0;
}

void* GLCreateContext(SDL_Window* window) {
  if (!GLPrepareWindow(window)) return nullptr;
  return SDL_GL_CreateContext(window);
}

bool GLMakeCurrent(SDL_Window* window, void* context) {
  return window && context && SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context)) == 0;
}

void GLDeleteContext(void* context) {
  if (!context) return;
  if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool GLSwapBuffers(SDL_Window* window) {
  if (!window) return false;
  // Mended: without a display (SDL's offscreen video, whose windows draw into pbuffers) the
  // swap presents nothing and flushes nothing, so the frame is finished here: unflushed, the
  // software renderer kept every frame's commands (memory grew by megabytes a frame without
  // bound) and a frame read back after its swap could still be unrendered.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "offscreen") == 0 && GL.Finish) GL.Finish();
  // The window shows OpenGL's pictures now: an exposure waits for the next frame instead of
  // putting back the last picture the software devices presented.
  windowlayer::ForgetKeptFrame(window);
  SDL_GL_SwapWindow(window);
  return true;
}

void GLFramebufferBits(int* colourBits, int* depthBits) {
  int r = 0, g = 0, b = 0, d = 0;
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &d);
  if (colourBits) *colourBits = r + g + b;
  if (depthBits) *depthBits = d;
}
