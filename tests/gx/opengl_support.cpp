/*
 * Opens a real context for each test and reaches the back-end through the context's own function
 * slots. SetUp creates the window, then the context, then begins a frame; TearDown undoes this in
 * reverse. In between, State settles the render states, Bind makes a texture current, Rect draws
 * with both, and Pixel reads the result back. Textures from MakeTexture stay owned by the fixture
 * until TearDown.
 */
#include "gx/opengl_support.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "datakit/lib/textures.h"
#include "gx/opengl_driver.h"
#include "gx/modereq.h"
#include "platform/window.h"

namespace gltest {

namespace {

LResult TestWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == GX_MESSAGE_MODE_REQUEST) {
    if (lParam) GXWindowThreadModeRequest(reinterpret_cast<GXModeRequest*>(lParam));
    return 0;
  }
  return WindowDefaultProc(window, message, wParam, lParam);
}

void* Allocate(size_t bytes) { return std::calloc(1, bytes); }
void Free(void* block) { std::free(block); }
void* ReadFile(size_t* bytes, const char*) {
  *bytes = 0;
  return nullptr;
}
void FreeFile(void* buffer) { std::free(buffer); }
void Spare() {}

// The result goes out by reference because ASSERT_NE needs a function returning void. A failed
// lookup ends only this function, and the caller carries on.
template <typename F>
void Find(F*& out, const char* name) {
  out = reinterpret_cast<F*>(SDL_GL_GetProcAddress(name));
  ASSERT_NE(out, nullptr) << name;
}

}  // namespace

const Queries& Q() {
  // Looked up afresh: the library may have been let go and bound again since the last call.
  static Queries q{};
  {
    Find(q.GetIntegerv, "glGetIntegerv");
    Find(q.GetFloatv, "glGetFloatv");
    Find(q.GetBooleanv, "glGetBooleanv");
    Find(q.IsTexture, "glIsTexture");
    Find(q.GetTexLevelParameteriv, "glGetTexLevelParameteriv");
    Find(q.GetTexImage, "glGetTexImage");
    Find(q.GetTexParameteriv, "glGetTexParameteriv");
  }
  return q;
}

// z is the same for every vertex, so tests order depth through rhw: 0.9 hides 0.5.
GXScreenVertex V(float x, float y, uint32_t diffuse, uint32_t specular, float rhw, float u, float v) {
  GXScreenVertex s{};
  s.x = x;
  s.y = y;
  s.z = 0.5f;
  s.rhw = rhw;
  s.colour0 = diffuse;
  s.colour1 = specular;
  s.u = u;
  s.v = v;
  return s;
}

void GLContext::SetUp() {
  PinMesaDriver();
  ASSERT_TRUE(WindowRegisterClass("KQ7GLTest", TestWindowProc));
  window_ = WindowCreate("KQ7GLTest", "gl", 0, 0, kWidth, kHeight, kWindowPopup);
  ASSERT_NE(window_, nullptr);
  MainWindow = window_;
  ASSERT_EQ(GXCreateContext(&context_, Allocate, Free, ReadFile, FreeFile, Spare, window_, 2, 1, kWidth, kHeight,
                            16, 0),
            1);
  // Set only once the context exists, because TearDown also runs after a failed SetUp.
  open_ = true;
  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  GXBeginFrame(0, 0, kWidth, kHeight);
  C().ApplyStates(0);
}

void GLContext::TearDown() {
  if (open_) {
    // Textures go while the context is still open, since DeleteTexture is one of its slots.
    for (GXTexture* t : textures_) {
      C().DeleteTexture(t);
      std::free(t);
    }
    GXDestroyContext(&context_);
  }
  open_ = false;
  if (window_) WindowDestroy(window_);
  MainWindow = nullptr;
}

void GLContext::State(int id, uint32_t value) {
  GXSetState(id, value);
  C().ApplyStates(0);
  // The states have just been sent, so nothing is left pending for the next draw.
  C().stateDirty = 0;
}

void GLContext::Rect(float x0, float y0, float x1, float y1, uint32_t diffuse, uint32_t specular, float rhw) {
  GXScreenVertex v[4] = {V(x0, y0, diffuse, specular, rhw, 0, 0), V(x1, y0, diffuse, specular, rhw, 1, 0),
                         V(x1, y1, diffuse, specular, rhw, 1, 1), V(x0, y1, diffuse, specular, rhw, 0, 1)};
  // Both triangles share the diagonal from corner 0 to corner 2. Right and bottom edges are
  // exclusive: a rectangle from 0 to 2 covers pixels 0 and 1.
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  C().DrawTriangles(v, 4, idx, 6);
}

uint32_t GLContext::Pixel(int x, int y) {
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  C().LockFB(&lock, &format, 1, 0);
  // A whole row is read, so x must stay below kWidth.
  uint8_t row[kWidth * 4] = {};
  C().ReadFB(&lock, 0, y, kWidth * 4, row);
  C().UnlockFB(&lock);
  const uint8_t* p = &row[x * 4];
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
         p[2];
}

GXTexture* GLContext::MakeTexture(int side, bool mipmapped, uint32_t (*texel)(int code, int x, int y)) {
  datakit::Bmp8 picture = datakit::MakeBmp8(side, mipmapped ? side + side / 2 : side, {0x000000, 0xFFFFFF});
  std::vector<uint8_t> file = datakit::EncodeBmp8(picture);
  GXImage source{};
  GXTexture* t = C().CreateTextureFromBMP("t", &source, GX_FMT_ARGB8888, mipmapped ? GX_TEXLOAD_MIPMAPPED : 0, 2,
                                          file.data(), file.size(), nullptr, 0);
  if (!t) return nullptr;
  // Recorded before the levels are locked, so TearDown frees it even if a lock fails.
  textures_.push_back(t);
  // A level of size code c is 1 << (c - 1) texels wide: code 9 is 256, code 1 is 1. Without
  // mipmaps only the top level is written.
  int last = mipmapped ? 1 : t->sizeCode;
  for (int code = t->sizeCode; code >= last; --code) {
    GXImage level{};
    if (C().LockTexture(&level, t, 2, code) != -1) return nullptr;
    for (int y = 0; y < level.height; ++y)
      for (int x = 0; x < level.width; ++x) {
        // The lowest byte is red: a texel of 0xFF0000B4 reads back with red 180.
        uint32_t abgr = texel(code, x, y);
        std::memcpy(level.pixels + y * level.pitch + x * 4, &abgr, 4);
      }
    C().UnLockTexture(t, code);
  }
  return t;
}

void GLContext::Bind(GXTexture* t) {
  // The download comes first and needs every level unlocked; -1 means success.
  ASSERT_EQ(C().LoadVideoTexture(t, t->mipmapped ? 1 : t->sizeCode, t->sizeCode), -1);
  ASSERT_EQ(C().SetTexture(t), -1);
}

}  // namespace gltest
