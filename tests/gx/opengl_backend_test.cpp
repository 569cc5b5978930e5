// The OpenGL back-end drawing on Mesa's software renderer: the pixel-space mapping, clearing,
// the cut-out alpha test, the specular second pass, frame-buffer reads and texture downloads.
#include <SDL.h>

#include <cstdlib>

#include "gx/opengl_support.h"

using gltest::GLContext;
using gltest::kHeight;
using gltest::kWidth;
using gltest::Q;

namespace {

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                   kWhite = 0xFFFFFFFFu;

uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }
int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

TEST_F(GLContext, StartsOnMesaWithItsFormatCapabilitiesAndATopLeftPixelMapping) {
  EXPECT_EQ(C().api, 2);
  ASSERT_EQ(C().formatCount, 1);
  EXPECT_EQ(C().formats[0].code, 71);
  EXPECT_EQ(C().formats[0].redMask, 0xFFu);
  EXPECT_EQ(C().textureCacheManaged, 1);
  EXPECT_EQ(C().capOneBitAlpha, 1);
  EXPECT_EQ(C().capRgbColourKey, 1);
  EXPECT_EQ(C().capModulatedAlpha, 1);
  EXPECT_EQ(C().capSpecular, 0);
  EXPECT_EQ(C().bestMagFilter, 4);
  ASSERT_NE(C().gl, nullptr);
  // Texture storage holds 256 x 256 at most: the size limit is held at that.
  EXPECT_EQ(GXGetState(GX_RS_MAX_TEXTURE_SIZE), 9u);
  GXSetState(GX_RS_MAX_TEXTURE_SIZE, 10);
  C().ApplyStates(0);
  EXPECT_EQ(GXGetState(GX_RS_MAX_TEXTURE_SIZE), 9u);

  // Pixel (0, 0) is the top-left corner, (width, height) the bottom-right one.
  GLfloat m[16];
  Q().GetFloatv(GL_PROJECTION_MATRIX, m);
  EXPECT_FLOAT_EQ(m[0] * 0 + m[12], -1.0f);
  EXPECT_FLOAT_EQ(m[5] * 0 + m[13], 1.0f);
  EXPECT_FLOAT_EQ(m[0] * kWidth + m[12], 1.0f);
  EXPECT_FLOAT_EQ(m[5] * kHeight + m[13], -1.0f);

  C().Clear(kBlack, 3);
  Rect(0, 0, 2, 2, kRed);
  Rect(kWidth - 2, kHeight - 2, kWidth, kHeight, kGreen);
  EXPECT_EQ(Rgb(Pixel(0, 0)), 0xFF0000u);
  EXPECT_EQ(Rgb(Pixel(2, 2)), 0u);
  EXPECT_EQ(Rgb(Pixel(kWidth - 1, kHeight - 1)), 0x00FF00u);
  EXPECT_EQ(Rgb(Pixel(kWidth - 3, kHeight - 3)), 0u);
}

TEST_F(GLContext, ClearOfTheDepthBufferOnlyKeepsTheColoursAndRestoresTheMasks) {
  C().Clear(kBlack, 3);
  Rect(0, 0, kWidth, kHeight, kGreen, 0, 0.9f);  // near
  Rect(0, 0, kWidth, kHeight, kBlue, 0, 0.5f);   // farther: hidden
  ASSERT_EQ(Rgb(Pixel(10, 10)), 0x00FF00u);

  C().Clear(kRed, 2);
  EXPECT_EQ(Rgb(Pixel(10, 10)), 0x00FF00u) << "the colour buffer is untouched";
  Rect(0, 0, kWidth, kHeight, kBlue, 0, 0.5f);
  EXPECT_EQ(Rgb(Pixel(10, 10)), 0x0000FFu) << "the depth buffer was cleared";

  GLboolean colourMask[4] = {}, depthMask = GL_FALSE;
  Q().GetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  Q().GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(colourMask[0] && colourMask[1] && colourMask[2] && colourMask[3]);
  EXPECT_TRUE(depthMask);

  // The depth mask follows the z-write state again after a clear.
  State(GX_RS_DEPTH_WRITE, 0);
  C().Clear(kBlack, 2);
  Q().GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_FALSE(depthMask);

  // A colour-only clear leaves the depth alone.
  State(GX_RS_DEPTH_WRITE, 1);
  C().Clear(kBlack, 3);
  Rect(0, 0, kWidth, kHeight, kGreen, 0, 0.9f);
  C().Clear(kBlack, 1);
  Rect(0, 0, kWidth, kHeight, kBlue, 0, 0.5f);
  EXPECT_EQ(Rgb(Pixel(10, 10)), 0u);
}

uint32_t HalfAlphaTexel(int, int x, int) { return x < 4 ? 0x96FFFFFFu : 0x9EFFFFFFu; }  // alpha 150 | 158

TEST_F(GLContext, CutOutModeDiscardsTexelsOfAlphaAtMostSixTenths) {
  GXTexture* t = MakeTexture(8, false, HalfAlphaTexel);
  ASSERT_NE(t, nullptr);
  Bind(t);
  struct Case {
    uint32_t blend;
    bool lowAlphaDrawn;
  } const cases[] = {{0, true}, {1, false}, {2, true}};
  for (const Case& k : cases) {
    State(GX_RS_BLEND, k.blend);
    C().Clear(kBlack, 3);
    Rect(0, 0, kWidth, kHeight, kWhite);
    uint32_t low = Pixel(kWidth / 8, kHeight / 2), high = Pixel(kWidth * 7 / 8, kHeight / 2);
    EXPECT_EQ(Channel(low, 16) > 100, k.lowAlphaDrawn) << "blend mode " << k.blend;
    EXPECT_GT(Channel(high, 16), 100) << "blend mode " << k.blend;
  }
}

// What the back-end announces as modulated alpha it draws: in the translucent mode a texel's
// alpha is multiplied by the vertex alpha.
TEST_F(GLContext, TranslucentModeModulatesTextureAlphaByVertexAlpha) {
  ASSERT_EQ(C().capModulatedAlpha, 1);
  GXTexture* t = MakeTexture(8, false, HalfAlphaTexel);
  ASSERT_NE(t, nullptr);
  Bind(t);
  State(GX_RS_BLEND, 2);
  C().Clear(kBlack, 3);
  Rect(0, 0, kWidth, kHeight, 0x80FFFFFFu);  // vertex alpha 128 over texels of alpha 150 and 158
  int low = Channel(Pixel(kWidth / 8, kHeight / 2), 16), high = Channel(Pixel(kWidth * 7 / 8, kHeight / 2), 16);
  EXPECT_NEAR(low, 150 * 128 / 255, 3);
  EXPECT_NEAR(high, 158 * 128 / 255, 3);
}

// The front end's 2D primitives (text, 2D lines, screen rectangles) sit at 1 / the near
// distance, beyond 1 under a near plane closer than 1: they are drawn on the nearest depth,
// not clipped away.
TEST_F(GLContext, ScreenPrimitivesNearerThanTheNearPlaneAreDrawnInFront) {
  C().SetTexture(&C().nullTexture);
  State(GX_RS_BLEND, 0);
  State(GX_RS_DEPTH_FUNC, 4);  // less or equal
  for (float rhw : {1.0f, 1.0f / 0.15f, 1000.0f}) {
    C().Clear(kBlack, 3);
    Rect(0, 0, kWidth, kHeight, kGreen, 0, 0.9f);
    Rect(4, 4, 20, 20, kRed, 0, rhw);
    GXScreenVertex line[2] = {gltest::V(30, 10, kBlue, 0, rhw), gltest::V(60, 10, kBlue, 0, rhw)};
    const uint16_t pair[2] = {0, 1};
    C().DrawLines(line, 2, pair, 2);
    EXPECT_EQ(Rgb(Pixel(10, 10)), 0xFF0000u) << "rhw " << rhw;
    EXPECT_EQ(Rgb(Pixel(40, 10)), 0x0000FFu) << "rhw " << rhw;
    EXPECT_EQ(Rgb(Pixel(40, 30)), 0x00FF00u) << "rhw " << rhw;
  }
}

// Without a display the swap of a pbuffer presents and flushes nothing: the frame is finished
// before it, once a frame (unflushed, the software renderer kept every frame's commands).
int Finishes = 0;
void (*RealFinish)() = nullptr;
void CountingFinish() {
  ++Finishes;
  RealFinish();
}

TEST_F(GLContext, EachFrameIsFinishedWhenPresentedWithoutADisplay) {
  ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
  RealFinish = GL.Finish;
  GL.Finish = CountingFinish;
  Finishes = 0;
  for (int frame = 0; frame < 3; ++frame) {
    C().Clear(kBlack, 3);
    Rect(0, 0, kWidth, kHeight, kGreen);
    EXPECT_EQ(C().Flip(), 1);
    EXPECT_EQ(Finishes, frame + 1);
  }
  GL.Finish = RealFinish;
}

TEST_F(GLContext, SpecularPassAddsOnlyInOpaqueAndCutOutModes) {
  C().SetTexture(&C().nullTexture);
  struct Case {
    uint32_t blend;
    uint32_t expected;
  } const cases[] = {{0, 0xC04040u}, {1, 0xC04040u}, {2, 0x404040u}};
  for (const Case& k : cases) {
    State(GX_RS_BLEND, k.blend);
    C().Clear(kBlack, 3);
    Rect(0, 0, kWidth, kHeight, 0xFF404040u, 0x00800000u);
    uint32_t p = Pixel(20, 20);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(Channel(p, shift), Channel(k.expected, shift), 1) << "blend mode " << k.blend << " shift " << shift;
  }

  // Specular at one corner only: the second pass is black at the other two.
  State(GX_RS_BLEND, 1);
  C().Clear(kBlack, 3);
  GXScreenVertex v[3] = {gltest::V(0, 0, kBlack, 0x00FF0000u), gltest::V(kWidth, 0, kBlack),
                         gltest::V(0, kHeight, kBlack)};
  const uint16_t idx[3] = {0, 1, 2};
  C().DrawTriangles(v, 3, idx, 3);
  EXPECT_GT(Channel(Pixel(1, 1), 16), 200);
  EXPECT_LT(Channel(Pixel(kWidth / 2 - 2, 1), 16), 140);
}

// Under vertex fog the specular alpha carries the fog factor: only specular colour bits call
// for the second pass, so a fogged primitive without a highlight is drawn once.
int drawCalls = 0;
void (*realDrawArrays)(GLenum, GLint, GLsizei) = nullptr;
void (*realBegin)(GLenum) = nullptr;
void CountedDrawArrays(GLenum mode, GLint first, GLsizei count) {
  ++drawCalls;
  realDrawArrays(mode, first, count);
}
void CountedBegin(GLenum mode) {
  ++drawCalls;
  realBegin(mode);
}

TEST_F(GLContext, TheFogFactorAloneCallsForNoSpecularPass) {
  C().SetTexture(&C().nullTexture);
  C().SetFog(2, 0.0f, 0.0f, 1.0f, 0, 0, 0.01f);
  ASSERT_EQ(C().vertexFog, 1);
  State(GX_RS_BLEND, 0);
  realDrawArrays = GL.DrawArrays;
  realBegin = GL.Begin;
  GL.DrawArrays = CountedDrawArrays;
  GL.Begin = CountedBegin;
  struct Case {
    uint32_t specular;
    int passes;
  } const cases[] = {{0xFF000000u, 1}, {0x80000000u, 1}, {0x00000000u, 1}, {0x80000010u, 2}, {0x00100000u, 2}};
  for (const Case& k : cases) {
    GXScreenVertex v[3] = {gltest::V(0, 0, kGreen, k.specular), gltest::V(kWidth, 0, kGreen, k.specular),
                           gltest::V(0, kHeight, kGreen, k.specular)};
    const uint16_t idx[3] = {0, 1, 2};
    drawCalls = 0;
    C().DrawTriangles(v, 3, idx, 3);
    EXPECT_EQ(drawCalls, k.passes) << "triangles, specular " << std::hex << k.specular;
    drawCalls = 0;
    C().DrawLines(v, 3, idx, 2);
    EXPECT_EQ(drawCalls, k.passes) << "lines, specular " << std::hex << k.specular;
    drawCalls = 0;
    C().DrawPoints(v, 3, idx, 1);
    EXPECT_EQ(drawCalls, k.passes) << "points, specular " << std::hex << k.specular;
  }
  GL.DrawArrays = realDrawArrays;
  GL.Begin = realBegin;
  C().SetFog(0, 0, 0, 0, 0, 0, 0);
}

TEST_F(GLContext, LineAndPointSpecularPassesRestoreTheBlendModeAfterwards) {
  C().SetTexture(&C().nullTexture);
  State(GX_RS_BLEND, 1);
  for (bool points : {false, true}) {
    C().Clear(kWhite, 3);
    GXScreenVertex v[2] = {gltest::V(1, 1, kBlack, 0x00FF0000u, 0.9f), gltest::V(5, 1, kBlack, 0x00FF0000u, 0.9f)};
    const uint16_t idx[2] = {0, 1};
    if (points)
      C().DrawPoints(v, 2, idx, 2);
    else
      C().DrawLines(v, 2, idx, 2);
    // A grey rectangle drawn afterwards in the same mode replaces what is under it.
    Rect(10, 10, 30, 30, 0xFF808080u);
    uint32_t p = Pixel(20, 20);
    for (int shift : {16, 8, 0}) EXPECT_NEAR(Channel(p, shift), 0x80, 2) << (points ? "points" : "lines");
    GLboolean fog = GL_TRUE;
    Q().GetBooleanv(GL_FOG, &fog);
    EXPECT_FALSE(fog) << "no fog was asked for";
  }
}

TEST_F(GLContext, FrameBufferRowZeroIsTheTopRow) {
  C().Clear(kBlack, 3);
  Rect(0, 0, kWidth, 1, kRed);
  EXPECT_EQ(Rgb(Pixel(5, 0)), 0xFF0000u);
  EXPECT_EQ(Rgb(Pixel(5, 1)), 0u);
  EXPECT_EQ(Rgb(Pixel(5, kHeight - 1)), 0u);
}

TEST_F(GLContext, FogFollowsTheFactorWorkedOutPerVertex) {
  C().SetTexture(&C().nullTexture);
  C().SetFog(2, 1.0f, 0.0f, 0.0f, 0, 0, 0.01f);  // red fog
  ASSERT_EQ(C().fogMode, 2);
  ASSERT_EQ(C().vertexFog, 1) << "fog coordinates are available on Mesa";
  struct Case {
    uint32_t factor;  // the specular alpha: how much of the vertex's own colour stays
    uint32_t expected;
  } const cases[] = {{0xFF, 0x00FF00u}, {0x00, 0xFF0000u}, {0x80, 0x7F8000u}};
  for (const Case& k : cases) {
    C().Clear(kBlack, 3);
    Rect(0, 0, kWidth, kHeight, kGreen, k.factor << 24);
    uint32_t p = Pixel(20, 20);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(Channel(p, shift), Channel(k.expected, shift), 2) << "factor " << k.factor;
  }
  C().SetFog(0, 0, 0, 0, 0, 0, 0);
  C().Clear(kBlack, 3);
  Rect(0, 0, kWidth, kHeight, kGreen, 0);
  EXPECT_EQ(Rgb(Pixel(20, 20)), 0x00FF00u) << "fog off";
}

uint32_t Opaque(int, int, int) { return 0xFFFFFFFFu; }

TEST_F(GLContext, FilterStatesHoldForEveryTextureBound) {
  GXTexture* first = MakeTexture(8, false, Opaque);
  GXTexture* second = MakeTexture(8, false, Opaque);
  ASSERT_TRUE(first && second);
  Bind(first);
  State(GX_RS_MAG_FILTER, 1);  // nearest
  State(GX_RS_MIN_FILTER, 4);  // a mipmap filter: not for a texture without levels
  Bind(second);                // downloaded afterwards with linear filters
  GLint mag = 0, min = 0;
  Q().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  Q().GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(mag, GL_NEAREST);
  EXPECT_EQ(min, GL_LINEAR);
  // It still draws.
  C().Clear(kBlack, 3);
  Rect(0, 0, kWidth, kHeight, kWhite);
  EXPECT_EQ(Rgb(Pixel(20, 20)), 0xFFFFFFu);
}

uint32_t LevelColour(int code, int, int) { return 0xFF000000u | static_cast<uint32_t>(code * 20); }

TEST_F(GLContext, NineLevelDownloadPutsTheLargestLevelFirstAndEvictionFreesTheObject) {
  GXTexture* t = MakeTexture(256, true, LevelColour);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->sizeCode, 9);
  ASSERT_EQ(C().LoadVideoTexture(t, 1, 9), -1);
  EXPECT_EQ(t->residentTopCode, 9);
  EXPECT_EQ(t->residentLevelCount, 9);
  EXPECT_EQ(t->lockedLevels, 0u);
  for (int level = 0; level < 9; ++level) {
    GLint width = 0;
    Q().GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 256 >> level) << "level " << level;
  }
  uint8_t smallest[4] = {}, top[256 * 256 * 4];
  Q().GetTexImage(GL_TEXTURE_2D, 8, GL_RGBA, GL_UNSIGNED_BYTE, smallest);
  Q().GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, top);
  EXPECT_EQ(smallest[0], 20) << "1 x 1 is size code 1";
  EXPECT_EQ(top[0], 180) << "256 x 256 is size code 9";

  GLint bound = 0;
  Q().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  ASSERT_NE(bound, 0);
  EXPECT_EQ(C().EvictTexture(t), -1);
  EXPECT_FALSE(Q().IsTexture(static_cast<GLuint>(bound))) << "the evicted object is given back";
  EXPECT_EQ(t->residentLevelCount, 0);

  // A locked level holds off both the download and the bind.
  GXImage image{};
  ASSERT_EQ(C().LockTexture(&image, t, 0, 5), -1);
  EXPECT_EQ(image.width, 16);
  EXPECT_EQ(C().LoadVideoTexture(t, 1, 9), 6);
  EXPECT_EQ(C().SetTexture(t), 6);
  C().UnLockTexture(t, 5);
  EXPECT_EQ(C().LockTexture(&image, t, 0, 10), 1) << "no such level";
}

TEST_F(GLContext, TexturesAreHeldAtTwoHundredFiftySixTexels) {
  GXTexture* t = MakeTexture(512, false, Opaque);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sizeCode, 9);
  EXPECT_EQ(t->width, 256);
}

}  // namespace
