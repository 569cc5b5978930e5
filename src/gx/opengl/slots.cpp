// OpenGL back-end: render states, clearing, frames, fog, drawing and frame-buffer access.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gx/opengl/glbackend.h"

namespace {

GXC& Ctx() { return *GXCurrentContext; }

// Fields of the state words (see the render-state layout of the front end).
constexpr uint32_t kColourMaskBits = 0x00FFFFFFu;  // word 0
constexpr uint32_t kDepthWriteBit = 1u << 9;       // word 1
constexpr int kDepthFuncShift = 10, kBlendShift = 4, kDitherBit = 14, kMagShift = 15, kMinShift = 19,
              kBiasShift = 23;

uint32_t Field(uint32_t word, int shift) { return (word >> shift) & 0xFu; }

// The blend mode as last sent to OpenGL.
uint32_t AppliedBlend() { return Field(Ctx().appliedState.words[1], kBlendShift); }

// Mended: a vertex takes part in the specular pass when its specular colour has any colour
// bits, as on the board back-end. The alpha byte carries the vertex fog factor, so testing
// the whole word ran the pass for every fogged primitive.
bool HasSpecular(const GXScreenVertex& v) { return (v.colour1 & 0x00FFFFFFu) != 0; }

// The blend function of a blend mode of its own (all three use the same one).
void BlendModeFunction() { GL.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

void ColourBytes(GLubyte* out, uint32_t argb) {
  out[0] = static_cast<GLubyte>(argb >> 16);
  out[1] = static_cast<GLubyte>(argb >> 8);
  out[2] = static_cast<GLubyte>(argb);
  out[3] = static_cast<GLubyte>(argb >> 24);
}

// The fog coordinate of a vertex: under vertex fog the part of the fog colour the front end
// worked out (the specular alpha holds how much of the vertex's own colour stays), otherwise
// its distance w.
GLfloat FogCoordinate(const GXScreenVertex& v) {
  if (Ctx().vertexFog) return 1.0f - static_cast<GLfloat>(v.colour1 >> 24) / 255.0f;
  return v.rhw > 1e-20f ? 1.0f / v.rhw : 1e20f;
}

// Mended: the front end places pixel centres on whole coordinates, as the other back-ends
// sample them; OpenGL samples at the half, so every vertex moves half a pixel to hit the same
// pixels (edges and texels sat half a pixel off the other back-ends' pictures). A little less
// than half: an edge on a whole coordinate then takes the pixel below and to its right, as the
// other back-ends' top-left rule does, whichever way OpenGL breaks the tie.
constexpr GLfloat kPixelCentre = 0.5f - 1.0f / 128.0f;

// Mended: the depth sent is 1/w held to 0..1, the range the projection keeps. The front end
// scales the 3D vertices' w so that 1/w stays at most 1, but its 2D primitives (text, 2D
// lines, textured screen rectangles) sit at 1 / the near distance, 6.67 under a cockpit's
// 0.15: sent as it was, OpenGL clipped every glyph and overlay of the cockpit views. Held to
// 1, they lie on the nearest depth, as they do on the other back-ends.
GLfloat DepthOf(const GXScreenVertex& v) { return v.rhw < 1.0f ? (v.rhw > 0.0f ? v.rhw : 0.0f) : 1.0f; }

// Arrays of one triangle batch.
constexpr int kBatchVertices = 6000;
struct Arrays {
  GLfloat position[kBatchVertices * 3];
  GLubyte colour[kBatchVertices * 4];
  GLfloat texCoord[kBatchVertices * 4];
  GLfloat fog[kBatchVertices];
  int count;

  void Add(const GXScreenVertex& v, uint32_t argb) {
    GLfloat* p = &position[count * 3];
    p[0] = v.x + kPixelCentre;
    p[1] = v.y + kPixelCentre;
    p[2] = DepthOf(v);
    ColourBytes(&colour[count * 4], argb);
    GLfloat* t = &texCoord[count * 4];
    t[0] = v.u * v.rhw;
    t[1] = v.v * v.rhw;
    t[2] = 0.0f;
    t[3] = v.rhw;
    fog[count] = FogCoordinate(v);
    ++count;
  }

  void Draw() const {
    if (count == 0) return;
    const GXGLRecord* r = Ctx().gl;
    GL.VertexPointer(3, GL_FLOAT, 0, position);
    GL.ColorPointer(4, GL_UNSIGNED_BYTE, 0, colour);
    GL.TexCoordPointer(4, GL_FLOAT, 0, texCoord);
    if (r->fogCoordPointer) r->fogCoordPointer(GL_FLOAT, 0, fog);
    if (r->lockArrays) r->lockArrays(0, count);
    GL.DrawArrays(GL_TRIANGLES, 0, count);
    if (r->unlockArrays) r->unlockArrays();
  }
};

Arrays MainBatch, SpecularBatch;

// An added pass fades with the fog instead of adding the fog colour a second time: its fog
// colour is black while it draws (under vertex fog; otherwise fog is off for it).
void FogTowardsBlack(bool on) {
  GXC& c = Ctx();
  if (c.fogMode == 0) return;
  if (!c.vertexFog) {
    if (on)
      GL.Disable(GL_FOG);
    else
      GL.Enable(GL_FOG);
    return;
  }
  const GLfloat black[4] = {0, 0, 0, 1};
  const GLfloat colour[4] = {c.fogRed, c.fogGreen, c.fogBlue, 1};
  GL.Fogfv(GL_FOG_COLOR, on ? black : colour);
}

// Mended: the depth bias moves a surface towards the viewer by a fixed depth, as on the other
// back-ends, so that buildings sit on the ground they stand on. Sent as the value itself for the
// slope factor and 1 unit, it pushed surfaces away instead, the more the steeper the view onto
// them: the roofs of buildings seen from above sank behind the ground.
void SendDepthOffset() {
  GXC& c = Ctx();
  float units = GXGLDepthBiasUnits(static_cast<int>(Field(c.appliedState.words[1], kBiasShift)), c.nearZ, c.farZ,
                                   c.gl->depthBits);
  if (units == c.gl->depthOffset) return;
  GL.PolygonOffset(0.0f, units);
  c.gl->depthOffset = units;
}

void DrawTriangleBatch(const GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  GXC& c = Ctx();
  SendDepthOffset();
  uint32_t blend = AppliedBlend();
  uint32_t alphaMask = blend == 0 || blend == 1 ? 0xFF000000u : 0u;
  MainBatch.count = SpecularBatch.count = 0;
  for (int i = 0; i + 2 < ni; i += 3) {
    const GXScreenVertex* tri[3];
    bool inRange = true;
    for (int k = 0; k < 3; ++k) {
      // Index lists come from the front end; an index outside the vertex list is skipped.
      if (idx[i + k] >= nv) inRange = false;
      tri[k] = inRange ? &v[idx[i + k]] : nullptr;
    }
    if (!inRange) continue;
    bool specular = false;
    for (const GXScreenVertex* p : tri) {
      MainBatch.Add(*p, p->colour0 | alphaMask);
      if (HasSpecular(*p)) specular = true;
    }
    if (!specular) continue;
    for (const GXScreenVertex* p : tri)
      SpecularBatch.Add(*p, ((p->colour0 | alphaMask) & 0xFF000000u) | (p->colour1 & 0x00FFFFFFu));
  }
  MainBatch.Draw();
  if (!c.gl->specularPass || SpecularBatch.count == 0) return;
  // Mended: the specular pass adds onto the lit colours in the opaque mode too (drawn with the
  // mode's own blend function at full alpha it replaced them), and afterwards the mode's own
  // blend function comes back in both modes (a replacing one was left behind). The highlight
  // is added untextured, after the texture, as the other back-ends add it; the texture still
  // gives the alpha that the cut-out test needs.
  GL.ShadeModel(GL_SMOOTH);
  GL.BlendFunc(GL_ONE, GL_ONE);
  FogTowardsBlack(true);
  GL.TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  SpecularBatch.Draw();
  GL.TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  BlendModeFunction();
  GL.ShadeModel(GL_SMOOTH);
  FogTowardsBlack(false);
}

// Lines and points: specular ends kept for the second pass, at most this many per batch.
constexpr int kSpecularEnds = 300;

void Vertex(const GXScreenVertex& v, uint32_t rgb, bool texCoords) {
  GL.Color4ub(static_cast<GLubyte>(rgb >> 16), static_cast<GLubyte>(rgb >> 8), static_cast<GLubyte>(rgb), 255);
  if (texCoords) GL.TexCoord4f(v.u * v.rhw, v.v * v.rhw, 0.0f, v.rhw);
  if (Ctx().gl->fogCoord) Ctx().gl->fogCoord(FogCoordinate(v));
  GL.Vertex3f(v.x + kPixelCentre, v.y + kPixelCentre, DepthOf(v));
}

// The specular pass of a line or point batch: it adds onto the frame, then the blend mode's
// own function comes back.
void SpecularPass(const GXScreenVertex* const* kept, int count, GLenum primitive, int perPrimitive) {
  GXC& c = Ctx();
  if (!c.gl->specularPass || count == 0) return;
  // Mended: the pass adds in the opaque mode as well (it replaced the lines' own colours),
  // it fades with the fog rather than adding the fog colour again (points too), and
  // afterwards the blend mode's own function comes back (a multiplying one was left behind)
  // and fog only returns where the scene has fog.
  GL.BlendFunc(GL_ONE, GL_DST_COLOR);
  GL.ShadeModel(GL_SMOOTH);
  FogTowardsBlack(true);
  for (int i = 0; i + perPrimitive <= count; i += perPrimitive) {
    GL.Begin(primitive);
    for (int k = 0; k < perPrimitive; ++k) Vertex(*kept[i + k], kept[i + k]->colour1, primitive == GL_POINTS);
    GL.End();
  }
  BlendModeFunction();
  GL.ShadeModel(GL_SMOOTH);
  FogTowardsBlack(false);
}

}  // namespace

int GXGLApplyStates(int force) {
  GXC& c = Ctx();
  // Mended: texture storage here holds at most 256 x 256, so the largest accepted size code
  // is held at 9 (it allowed 512 x 512 textures that overran their storage).
  if (GXGetState(GX_RS_MAX_TEXTURE_SIZE) > GX_GL_MAX_SIZE_CODE) GXSetState(GX_RS_MAX_TEXTURE_SIZE, GX_GL_MAX_SIZE_CODE);

  uint32_t* cur = c.state.words;
  uint32_t* copy = c.appliedState.words;
  if (force == 1) {
    for (int i = 0; i < 3; ++i) copy[i] = ~cur[i];
    c.gl->depthOffset = std::nanf("");  // the draws send the polygon offset again
  }

  if (cur[0] != copy[0]) {
    GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    copy[0] = cur[0];
  }

  if (cur[1] != copy[1]) {
    uint32_t now = cur[1], diff = cur[1] ^ copy[1];
    if (diff & kDepthWriteBit) GL.DepthMask((now & kDepthWriteBit) ? GL_TRUE : GL_FALSE);
    if (Field(diff, kDepthFuncShift)) {
      static const GLenum kFuncs[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
      uint32_t f = Field(now, kDepthFuncShift);
      if (f >= 1 && f <= 8) GL.DepthFunc(kFuncs[f - 1]);
    }
    if (Field(diff, kBlendShift)) {
      uint32_t blend = Field(now, kBlendShift);
      if (blend <= 2) {
        c.gl->specularPass = blend == 2 ? 0 : 1;
        BlendModeFunction();
        GL.ShadeModel(GL_SMOOTH);
        if (blend == 1)
          GL.AlphaFunc(GL_GREATER, 0.6f);
        else
          GL.AlphaFunc(GL_ALWAYS, 0.0f);
      }
    }
    if (diff & (1u << kDitherBit)) {
      if (now & (1u << kDitherBit))
        GL.Enable(GL_DITHER);
      else
        GL.Disable(GL_DITHER);
    }
    bool filters = (diff & (0xFFu << kMagShift)) != 0;
    // The depth bias (state 11) is sent by the draws, which know the projection it depends on.
    copy[1] = now;
    if (filters) GXGLApplyFilters();
  }
  copy[2] = cur[2];
  return 0;
}

float GXGLDepthBiasUnits(int bias, float nearZ, float farZ, int depthBits) {
  if (bias <= 0 || depthBits <= 0 || !(farZ > nearZ) || !(nearZ > 0)) return 0.0f;
  // The other back-ends test z = f / (f - n) * (1 - n' / w) (n' = n, or 1 for n below 1:
  // the front end scales w so that 1/w stays at most 1), here 1/w maps to the window depth
  // (1 - 1/w) / 2: one step of their z is (f - n) / (2 f max(n, 1)) of ours.
  double n = nearZ, f = farZ, steps = bias / 65536.0;
  double depth = steps * (f - n) / (2.0 * f * (n >= 1.0 ? n : 1.0));
  double resolvable = 1.0 / (std::ldexp(1.0, depthBits > 30 ? 30 : depthBits) - 1.0);
  return static_cast<float>(-depth / resolvable);
}

void GXGLApplyFilters() {
  GXC& c = Ctx();
  GXTexture* t = c.gl->boundTexture;
  if (!t || !t->backend) return;
  uint32_t word = c.appliedState.words[1];
  uint32_t mag = Field(word, kMagShift), min = Field(word, kMinShift);
  GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag >= 2 && mag <= 6 ? GL_LINEAR : GL_NEAREST);
  // A mipmap filter only where the whole chain is on the device: on a texture without it
  // OpenGL would draw nothing at all.
  bool chain = t->mipmapped && t->residentLevelCount >= t->residentTopCode && t->residentTopCode > 0;
  GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                   min == 1 || min == 2 || !chain ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
}

int GXGLTextureFormatOfKind(int kind, int fallback) {
  GXC& c = Ctx();
  if (fallback && !c.capRgbColourKey && (kind == 6 || kind == 7 || kind == 17 || kind == 18)) kind = 71;
  int index = kind >= 0 && kind < 256 ? c.kindToFormat[kind] : -1;
  if (index < 0 || index >= c.formatCount) index = 0;
  return c.formats[index].code;
}

int GXGLFlip() { return GLSwapBuffers(Ctx().gl->window) ? 1 : 0; }

int GXGLCloseDisplay() {
  GXTextureEvictMatching(1, 1.0f, 1.0f);
  return 0;
}

int GXGLReopenDisplay() { return GXGLApplyStates(1); }

int GXGLClear(uint32_t colour, int what) {
  GXC& c = Ctx();
  switch (what) {
    case 1:
      GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
      GL.DepthMask(GL_FALSE);
      break;
    case 2:
      GL.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      GL.DepthMask(GL_TRUE);
      break;
    case 3:
      GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
      GL.DepthMask(GL_TRUE);
      break;
    default:
      break;
  }
  GL.ClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                ((colour >> 24) & 0xFF) / 255.0f);
  // Mended: the clear covers the frame rectangle only, right and bottom edges out, as on the
  // other back-ends (it covered the whole window, so the column and row that the frame does
  // not draw showed the clear colour here and black there).
  int left = static_cast<int>(c.viewLeft), top = static_cast<int>(c.viewTop);
  int right = std::min(static_cast<int>(c.viewRight), c.displayWidth);
  int bottom = std::min(static_cast<int>(c.viewBottom), c.displayHeight);
  left = std::max(left, 0), top = std::max(top, 0);
  bool part = c.gl->scissor && right > left && bottom > top &&
              (left > 0 || top > 0 || right < c.displayWidth || bottom < c.displayHeight);
  if (part) {
    c.gl->scissor(left, c.displayHeight - bottom, right - left, bottom - top);
    GL.Enable(GL_SCISSOR_TEST);
  }
  GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (part) GL.Disable(GL_SCISSOR_TEST);
  // The masks disturbed for the clear count as changed, so the states put them back.
  uint32_t* cur = c.state.words;
  uint32_t* copy = c.appliedState.words;
  copy[0] = (copy[0] & ~kColourMaskBits) | (~cur[0] & kColourMaskBits);
  copy[1] = (copy[1] & ~kDepthWriteBit) | (~cur[1] & kDepthWriteBit);
  GXGLApplyStates(0);
  return 1;
}

// Mended: the viewport stays the whole window, which the projection maps pixel for pixel. The
// front end places and clips the vertices in its frame rectangle itself, and counts its right
// and bottom edges in (0, 0, 639, 479 for a whole 640 x 480 window): handed on as a viewport
// of right - left by bottom - top it shrank the frame by a pixel each way and dropped the top
// row, so every edge and texel sat a little off the other back-ends' picture.
int GXGLBeginFrame(int, int, int, int) {
  GXC& c = Ctx();
  GL.Viewport(0, 0, c.displayWidth, c.displayHeight);
  return 0;
}

int GXGLSetFog(int mode, float red, float green, float blue, float start, float end, float density) {
  GXC& c = Ctx();
  const GLfloat colour[4] = {red, green, blue, 1.0f};
  c.vertexFog = 0;
  // OpenGL fogs by eye depth, which for the screen vertices it is given is 1/w, not the
  // distance. Where it takes fog coordinates, exponential fog is worked out per vertex by the
  // front end (as for devices without fog of their own) and reaches OpenGL as a linear ramp of
  // fog coordinates from 0 (clear) to 1 (wholly fogged).
  if (c.gl->fogCoord && (mode == 2 || mode == 3)) {
    GL.Enable(GL_FOG);
    GL.Fogi(GL_FOG_MODE, GL_LINEAR);
    GL.Fogfv(GL_FOG_COLOR, colour);
    GL.Fogf(GL_FOG_START, 0.0f);
    GL.Fogf(GL_FOG_END, 1.0f);
    c.vertexFog = 1;
    mode = -mode;  // nothing more to send
  }
  switch (mode) {
    case 0:
      GL.Disable(GL_FOG);
      break;
    case 1:
    case 2:
      GL.Enable(GL_FOG);
      GL.Fogi(GL_FOG_MODE, mode == 1 ? GL_LINEAR : GL_EXP);
      GL.Fogfv(GL_FOG_COLOR, colour);
      GL.Fogf(GL_FOG_DENSITY, density);
      GL.Fogf(GL_FOG_START, start);
      GL.Fogf(GL_FOG_END, end);
      break;
    case 3:
      GL.Enable(GL_FOG);
      GL.Fogi(GL_FOG_MODE, GL_EXP2);
      GL.Fogfv(GL_FOG_COLOR, colour);
      GL.Fogf(GL_FOG_DENSITY, density);
      break;
    default:
      break;
  }
  c.fogMode = mode < 0 ? -mode : mode;
  c.fogRed = red;
  c.fogGreen = green;
  c.fogBlue = blue;
  c.fogDensity = density;
  return 0;
}

int GXGLDrawTriangles(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  // The callers never pass more than one batch; a longer list is drawn batch by batch.
  for (int first = 0; first < ni; first += kBatchVertices) {
    int n = ni - first < kBatchVertices ? ni - first : kBatchVertices;
    DrawTriangleBatch(v, nv, idx + first, n);
  }
  return 0;
}

int GXGLDrawLines(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  const GXScreenVertex* kept[kSpecularEnds];
  int count = 0;
  for (int i = 0; i + 1 < ni; i += 2) {
    if (idx[i] >= nv || idx[i + 1] >= nv) continue;
    const GXScreenVertex& a = v[idx[i]];
    const GXScreenVertex& b = v[idx[i + 1]];
    GL.Begin(GL_LINES);
    Vertex(a, a.colour0, false);
    Vertex(b, b.colour0, false);
    GL.End();
    if (!HasSpecular(a) && !HasSpecular(b)) continue;
    if (count + 2 > kSpecularEnds) {
      SpecularPass(kept, count, GL_LINES, 2);
      count = 0;
    }
    kept[count++] = &a;
    kept[count++] = &b;
  }
  SpecularPass(kept, count, GL_LINES, 2);
  return 0;
}

int GXGLDrawPoints(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  const GXScreenVertex* kept[kSpecularEnds];
  int count = 0;
  for (int i = 0; i < ni; ++i) {
    if (idx[i] >= nv) continue;
    const GXScreenVertex& p = v[idx[i]];
    GL.Begin(GL_POINTS);
    Vertex(p, p.colour0, true);
    GL.End();
    if (!HasSpecular(p)) continue;
    if (count + 1 > kSpecularEnds) {
      SpecularPass(kept, count, GL_POINTS, 1);
      count = 0;
    }
    kept[count++] = &p;
  }
  SpecularPass(kept, count, GL_POINTS, 1);
  return 0;
}

int GXGLLockFB(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int access) {
  GL.Flush();
  GLenum which = buffer ? GL_BACK : GL_FRONT;
  if (access == 0) {
    GL.ReadBuffer(which);
  } else if (access == 1) {
    GL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GL.DrawBuffer(which);
  }
  if (format) GXGLDeviceFormat(format);
  return -1;
}

int GXGLReadFB(GXFrameBufferLock*, int column, int row, int bytes, void* destination) {
  // Row 0 is the top row of the frame; OpenGL counts rows from the bottom.
  GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
  GL.ReadPixels(column, Ctx().displayHeight - 1 - row, bytes / 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, destination);
  return 0;
}

int GXGLWriteFB(GXFrameBufferLock*, int column, int row, int bytes, const void* source) {
  GL.RasterPos2i(column, row + 1);
  GL.DrawPixels(bytes / 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, source);
  return 0;
}
