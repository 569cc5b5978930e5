// Test support for the OpenGL back-end: a context on api 2 over an offscreen window (Mesa's
// software renderer), pixel reads with row 0 at the top, screen-space drawing through the
// back-end's slots, and textures whose texels the test writes itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gx/gx.h"
#include "gx/gxtex.h"
#include "platform/gl.h"

namespace gltest {

constexpr int kWidth = 64, kHeight = 48;

// OpenGL queries the back-end itself never makes (looked up through the context).
struct Queries {
  void (*GetIntegerv)(GLenum, GLint*);
  void (*GetFloatv)(GLenum, GLfloat*);
  void (*GetBooleanv)(GLenum, GLboolean*);
  GLboolean (*IsTexture)(GLuint);
  void (*GetTexLevelParameteriv)(GLenum, GLint, GLenum, GLint*);
  void (*GetTexImage)(GLenum, GLint, GLenum, GLenum, GLvoid*);
  void (*GetTexParameteriv)(GLenum, GLenum, GLint*);
};
const Queries& Q();

// A screen vertex at pixel (x, y) with the given depth term, colours and texture position.
GXScreenVertex V(float x, float y, uint32_t diffuse, uint32_t specular = 0, float rhw = 0.5f, float u = 0,
                 float v = 0);

class GLContext : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  GXC& C() { return context_; }
  // Sets a render state and sends it to OpenGL as the front end does before a draw.
  void State(int id, uint32_t value);
  // A rectangle (two triangles) through the DrawTriangles slot; texture coordinates run
  // 0..1 across it.
  void Rect(float x0, float y0, float x1, float y1, uint32_t diffuse, uint32_t specular = 0, float rhw = 0.5f);
  // ARGB of the pixel at (x, y) of the back buffer, row 0 at the top.
  uint32_t Pixel(int x, int y);
  // A texture of side `side` made through the create slot from a palettised picture; its
  // levels are then written with `texel(code, x, y)` (ABGR bytes as OpenGL reads them).
  GXTexture* MakeTexture(int side, bool mipmapped, uint32_t (*texel)(int code, int x, int y));
  // Downloads every level and binds the texture.
  void Bind(GXTexture* t);

  bool open_ = false;

 private:
  GXC context_;
  WindowHandle window_ = nullptr;
  std::vector<GXTexture*> textures_;
};

}  // namespace gltest
