// The device back-end's capability tests: small scenes drawn into the back buffer and read
// back pixel by pixel, which set the context's capability words, choose the render-state
// procedure, the best filters and the text offsets.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "gx/d3d/d3d.h"
#include "gx/gxtex.h"

using namespace dd;

namespace {

// Both helpers dereference without a check, so a context must be current, and Dx also needs its dx
// member set.
GXC& Ctx() { return *GXCurrentContext; }
DX& Dx() { return *GXCurrentContext->dx; }

// kClearWhite is white with zero alpha. Blending from it to kWhite changes alpha alone, so any
// change in brightness comes from the alpha.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kClearWhite = 0x00FFFFFFu;

// Pixel classes of a 0x00RRGGBB value (bounds strict).
int R(uint32_t p) { return int((p >> 16) & 0xFF); }
int G(uint32_t p) { return int((p >> 8) & 0xFF); }
int B(uint32_t p) { return int(p & 0xFF); }
// The classes leave gaps on purpose of the strict bounds: a channel of 0x40 is neither Dark nor
// Half, and 0xC0 is neither Half nor Bright. One channel outside its range fails the whole pixel.
bool Dark(uint32_t p) { return R(p) < 0x40 && G(p) < 0x40 && B(p) < 0x40; }
bool Black(uint32_t p) { return R(p) < 0x20 && G(p) < 0x20 && B(p) < 0x20; }
bool Bright(uint32_t p) { return R(p) > 0xC0 && G(p) > 0xC0 && B(p) > 0xC0; }
bool Half(uint32_t p) {
  auto mid = [](int v) { return v > 0x40 && v < 0xC0; };
  return mid(R(p)) && mid(G(p)) && mid(B(p));
}

// Reads a pixel; a failed read fails the condition that needs it.
bool Read(int x, int y, uint32_t* p) { return GXReadFB(p, x, y) == 1; }
template <typename Pred>
bool At(int x, int y, Pred pred) {
  // The predicate runs after a successful read, so a failed read counts as a failed test and never
  // as a black pixel.
  uint32_t p = 0;
  return Read(x, y, &p) && pred(p);
}

const PrimitiveCaps& Caps() { return Dx().device.desc.triCaps; }

bool Listed(int code) {
  GXC& c = Ctx();
  for (int i = 0; i < c.formatCount; ++i)
    if (c.formats[i].code == code) return true;
  return false;
}

// The argument order is the order of preference: {6, 5, 7, 8} with 5 and 7 listed gives 5. Zero
// means none was found, and callers test for it.
int FirstListed(std::initializer_list<int> kinds) {
  for (int k : kinds)
    if (Listed(k)) return k;
  return 0;
}

// Opens a frame that the caller has to close with GXEndFrame. Deleting the textures first lets
// each scene load "tex1" afresh in its own kind and with its own flags.
void SceneSetUp() {
  GXC& c = Ctx();
  GXTextureDeleteAll();
  GXBeginFrame(0, 0, c.displayWidth, c.displayHeight);
  GXPerspective(float(M_PI / 2.0), float(c.displayWidth) / float(c.displayHeight), 1.0f, 200.0f);
  GXClear(0, 3);
  GXMatrixMode(1);
  GXSetCamera(0, 0, 0, 0, 0, 0);
  GXMatrixMode(0);
  // Last, so that states and fog left over from the previous test cannot leak into this one.
  GXTestStatesDX();
}

// Corners run clockwise from top left, so entries 0 and 1 are the top edge and 2 and 3 the bottom.
// The four edges are texture coordinates, not screen positions: the quad always covers the whole
// display.
struct Quad {
  uint32_t diffuse[4] = {kWhite, kWhite, kWhite, kWhite};
  uint32_t specular[4] = {0, 0, 0, 0};
  float left = 0.1f, top = 0.1f, right = 0.9f, bottom = 0.4f;
  bool far = false;     // on the far plane
  bool mirror = false;  // u runs from right to left
};

void DrawQuad(const Quad& q) {
  GXC& c = Ctx();
  GXScreenVertex v[4];
  uint16_t idx[6];
  GXTestQuadDX(v, idx, q.diffuse, q.specular, q.mirror ? q.right : q.left, q.top, q.mirror ? q.left : q.right,
               q.bottom);
  if (q.far)
    for (GXScreenVertex& x : v) {
      // GXTestQuadDX puts the quad at the near plane, so depth and rhw are both replaced here.
      // With a far distance of 200, rhw becomes 0.005.
      x.z = 1.0f;
      x.rhw = 1.0f / c.farZ;
    }
  uint32_t flags = GX_PRIM_PACKED;
  GXDrawTriList2D(&flags, v, 4, idx, 6, 1);
}

// Different values make a vertical ramp, which the tests sample near the top, in the middle and
// near the bottom.
void SetDiffuse(Quad& q, uint32_t top, uint32_t bottom) {
  q.diffuse[0] = q.diffuse[1] = top;
  q.diffuse[2] = q.diffuse[3] = bottom;
}

// The fog of tests 12 to 14: exponential squared in green, dense enough to cover the far plane.
void TestFog() {
  GXC& c = Ctx();
  // With density 0.1 at distance 200 the exponent is (0.1 * 200) squared = 400, so practically
  // nothing of the surface colour remains.
  c.SetFog(3, c.gammaRed[0] / 255.0f, c.gammaGreen[255] / 255.0f, c.gammaBlue[0] / 255.0f, 0, 0, 0.1f);
}

// One scene test: set-up, texture, the quads, then the read-back.
template <typename Draw, typename Check>
int Scene(int kind, uint32_t flags, bool secondClear, Draw draw, Check check) {
  // draw runs inside the open frame with the texture pushed; check runs after the frame has ended,
  // so it must only read pixels.
  SceneSetUp();
  if (secondClear) GXClear(0, 3);
  GXPushTextureByName("tex1", kind, flags);
  draw();
  GXPopTexture();
  GXEndFrame();
  // This first pixel is read and dropped; neither its value nor a failed read affects the result.
  uint32_t ignored = 0;
  GXReadFB(&ignored, 0, 0);
  return check() ? 1 : 0;
}

void FilterCaps() {
  GXC& c = Ctx();
  // The early returns clear capBilinear alone; the mipmap, trilinear and best-filter fields keep
  // their earlier values.
  if (!c.capHardwareDevice) {
    c.capBilinear = 0;
    return;
  }
  DeviceDesc hw{}, hel{};
  Dx().lpD3DDevice->GetCaps(&hw, &hel);
  uint32_t f = hw.triCaps.textureFilterCaps;
  if (!(f & kFilterLinear)) {
    c.capBilinear = 0;
    return;
  }
  c.capBilinear = 1;
  // The first match wins, so the order ranks the minifying filters 5, 4, 3, then plain 2.
  if (f & kFilterLinearMipNearest) {
    c.capMipmapFilter = 1; c.bestMagFilter = 2; c.bestMinFilter = 5;
  } else if (f & kFilterMipLinear) {
    c.capMipmapFilter = 1; c.bestMagFilter = 2; c.bestMinFilter = 4;
  } else if (f & kFilterMipNearest) {
    c.capMipmapFilter = 1; c.bestMagFilter = 2; c.bestMinFilter = 3;
  } else {
    c.capMipmapFilter = 0; c.bestMagFilter = 2; c.bestMinFilter = 2;
  }
  // Tested separately from the chain above, so it can replace the choice: a device with both
  // linear mip modes gets 5 first and ends with 6.
  if (f & kFilterLinearMipLinear) {
    c.capTrilinear = 1; c.bestMagFilter = 2; c.bestMinFilter = 6;
  } else {
    c.capTrilinear = 0;
  }
}

bool AlphaBlendCaps() {
  return (Caps().srcBlendCaps & kBlendCapsSrcAlpha) && (Caps().destBlendCaps & kBlendCapsInvSrcAlpha);
}

void TestOneBitAlpha(int32_t* word, std::initializer_list<int> kinds) {
  GXC& c = Ctx();
  int kind = FirstListed(kinds);
  if (!AlphaBlendCaps() || !kind) {
    *word = 0;
    return;
  }
  // The word holds 1 while the scene is drawn, so code that consults it meanwhile sees the
  // capability as present; then the scene's verdict replaces it.
  int w = c.displayWidth, h = c.displayHeight;
  *word = 1;
  *word = Scene(kind, 3, false, [] { GXSetState(GX_RS_BLEND, 1); DrawQuad(Quad{}); },
                [&] {
                  // The left side must be exactly the cleared 0, as a transparent texel should
                  // leave it, and the right must show something. Starting p at 1 means an
                  // unwritten value cannot pass.
                  uint32_t p = 1;
                  return Read(20, h / 2, &p) && p == 0 && At(w - 20, 20, [](uint32_t q) { return q != 0; });
                });
}

void TestFlatAlpha() {
  GXC& c = Ctx();
  int kind = FirstListed({5, 6, 18, 37, 7, 71});
  if (!(Caps().shadeCaps & kShadeAlphaFlatBlend) || !kind) {
    c.capFlatVertexAlpha = 0;
    return;
  }
  int w = c.displayWidth, h = c.displayHeight;
  c.capFlatVertexAlpha = 1;
  c.capFlatVertexAlpha = Scene(kind, 3, false,
                               [] {
                                 Quad q;
                                 // An alpha of 0x80 over the black clear turns a white texel into
                                 // about 128 per channel, in the middle of Half.
                                 SetDiffuse(q, 0x80FFFFFF, 0x80FFFFFF);
                                 GXSetState(GX_RS_BLEND, 2);
                                 DrawQuad(q);
                               },
                               [&] { return At(w - 20, 20, Half) && At(w - 20, h - 20, Half); });
}

void TestGouraudAlpha() {
  GXC& c = Ctx();
  int kind = FirstListed({5, 6, 18, 37, 7, 71});
  if (!(Caps().shadeCaps & kShadeAlphaGouraudBlend) || !kind) {
    c.capGouraudVertexAlpha = 0;
    return;
  }
  int w = c.displayWidth, h = c.displayHeight;
  c.capGouraudVertexAlpha = 1;
  c.capGouraudVertexAlpha = Scene(kind, 3, false,
                                  [] {
                                    Quad q;
                                    // Alpha climbs from 0 to 255 down the screen. On 480 lines, y
                                    // = 20 gives about 11 (Dark), 240 about 128 (Half) and 460
                                    // about 244 (Bright). Flat shading could not pass all three.
                                    SetDiffuse(q, kClearWhite, kWhite);
                                    GXSetState(GX_RS_BLEND, 2);
                                    DrawQuad(q);
                                  },
                                  [&] {
                                    return At(w - 20, 20, Dark) && At(w - 20, h / 2, Half) &&
                                           At(w - 20, h - 20, Bright);
                                  });
}

// Checks that texture alpha and vertex alpha multiply. It reads the results of the one-bit and
// Gouraud tests, so it has to run after both.
void TestModulatedAlpha() {
  GXC& c = Ctx();
  int kind = FirstListed({37, 68, 67, 71});
  if (!c.capOneBitAlpha || !c.capGouraudVertexAlpha || !kind) {
    c.capModulatedAlpha = 0;
    return;
  }
  int w = c.displayWidth, h = c.displayHeight;
  c.capModulatedAlpha = 1;
  c.capModulatedAlpha = Scene(kind, 3, false,
                              [] {
                                Quad q;
                                SetDiffuse(q, kClearWhite, kWhite);
                                GXSetState(GX_RS_BLEND, 2);
                                DrawQuad(q);
                              },
                              [&] {
                                // The top corners have almost no vertex alpha and the left ones a
                                // transparent texel; bottom right alone has both, so it must be
                                // the one bright corner.
                                return At(20, 20, Dark) && At(w - 20, 20, Dark) && At(20, h - 20, Dark) &&
                                       At(w - 20, h - 20, Bright);
                              });
}

// Checks that texels rejected by the alpha test leave the depth buffer untouched.
void TestAlphaDepth() {
  GXC& c = Ctx();
  int kind = FirstListed({37, 68, 67, 71});
  bool cmp = Caps().alphaCmpCaps & (kCmpGreater | kCmpGreaterEqual);
  if (!c.capOneBitAlpha || !cmp || !kind) {
    c.capAlphaTestDepth = 0;
    return;
  }
  int w = c.displayWidth, h = c.displayHeight;
  c.capAlphaTestDepth = 1;
  c.capAlphaTestDepth = Scene(kind, 3, false,
                              [] {
                                GXSetState(GX_RS_BLEND, 1);
                                DrawQuad(Quad{});
                                // Drawn second, behind the first quad and mirrored, so its opaque
                                // side lies under the first quad's transparent side. The left
                                // turns bright only if the rejected texels wrote no depth.
                                Quad back;
                                back.far = true;
                                back.mirror = true;
                                DrawQuad(back);
                              },
                              [&] { return At(20, h / 2, Bright) && At(w - 20, h / 2, Bright); });
}

template <typename Check>
void KeyTest(int32_t* word, int kind, uint32_t diffuse, float bottom, Check check, bool paintQuarter = false) {
  *word = 1;
  *word = Scene(kind, 0x103, false,
                [&] {
                  if (paintQuarter) {
                    GXTexture* t = GXCurrentTexture();
                    // Converted to the texture's own format, because the raw texel value written
                    // has to be the key colour as that format stores it.
                    uint32_t magenta = GXConvertColourToFormat(&t->format, 0xFFFF00FF);
                    // Covers the top left quarter: 128 by 128 texels of a 256 by 256 texture.
                    for (int y = 0; y < t->height / 2; ++y)
                      for (int x = 0; x < t->width / 2; ++x) GXTexturePutPixel(t, x, y, magenta);
                  }
                  Quad q;
                  SetDiffuse(q, diffuse, diffuse);
                  q.bottom = bottom;
                  GXSetState(GX_RS_BLEND, 1);
                  DrawQuad(q);
                },
                check);
}

void TestKeys() {
  GXC& c = Ctx();
  int w = c.displayWidth, h = c.displayHeight;
  // Keyed texels on the left must leave the black clear showing while the white ones on the right
  // are drawn.
  auto leftGoneRightDrawn = [&] { return At(20, h / 2, Black) && At(w - 20, h / 2, Bright); };
  // 8: palettised textures.
  if (!Listed(18)) c.capPaletteColourKey = 0;
  else KeyTest(&c.capPaletteColourKey, 18, kClearWhite, 0.4f, leftGoneRightDrawn);
  // 9: direct-colour textures.
  if (int kind = FirstListed({6, 5, 7, 8})) KeyTest(&c.capRgbColourKey, kind, kWhite, 0.4f, leftGoneRightDrawn);
  else c.capRgbColourKey = 0;
  // 10: textures with alpha, after a blue clear outside any frame.
  GXClear(0x000000FF, 3);
  if (int kind = FirstListed({37, 68, 67, 71}))
    KeyTest(&c.capAlphaFormatColourKey, kind, kWhite, 0.9f,
            [&] {
              // With the bottom edge at 0.9 nearly the whole texture shows. The painted top left
              // quarter must vanish to black, and the other corners must keep their own colours:
              // blue, white and black.
              return At(20, 20, Black) &&
                     At(20, h - 20, [](uint32_t p) { return R(p) < 0x20 && G(p) < 0x20 && B(p) > 0xC0; }) &&
                     At(w - 20, 20, Bright) && At(w - 20, h - 20, Black);
            },
            true);
  else
    c.capAlphaFormatColourKey = 0;
}

void TestFilteredKey() {
  GXC& c = Ctx();
  // Cleared first, so every early return reports the capability as absent. The test needs the
  // results of FilterCaps and TestKeys.
  c.capFilteredColourKey = 0;
  int kind = c.capPaletteColourKey ? 18 : FirstListed({5, 6, 7, 8});
  if (!c.capBilinear || !(c.capPaletteColourKey || c.capRgbColourKey) || !kind) return;
  int w = c.displayWidth, h = c.displayHeight;
  // Samples just past the centre: on 640 by 480 the pixel (322, 250) has u of about 0.50 and v of
  // about 0.52. Key colour blended with its neighbours by the filter would show there as a fringe
  // and fail Black.
  c.capFilteredColourKey = Scene(kind, 0x103, true,
                                 [] {
                                   Quad q;
                                   q.bottom = 0.9f;
                                   GXSetState(GX_RS_BLEND, 1);
                                   GXSetState(GX_RS_MIN_FILTER, 2);
                                   GXSetState(GX_RS_MAG_FILTER, 2);
                                   DrawQuad(q);
                                 },
                                 [&] { return At(w / 2 + 2, h / 2 + 10, Black); });
}

void FogTest(int32_t* word, int kind, int blend, int x, bool (*pass)(uint32_t)) {
  GXC& c = Ctx();
  int h = c.displayHeight;
  *word = 0;
  *word = Scene(kind, 3, true,
                [blend] {
                  Quad q;
                  q.bottom = 0.9f;
                  q.far = true;
                  GXSetState(GX_RS_BLEND, uint32_t(blend));
                  GXSetState(GX_RS_MIN_FILTER, 2);
                  GXSetState(GX_RS_MAG_FILTER, 2);
                  // Has to be set inside the draw step, because SceneSetUp switches fog off
                  // through GXTestStatesDX. The next scene's set-up turns it off again.
                  TestFog();
                  DrawQuad(q);
                },
                [&] { return At(x, h / 2 + 10, pass); });
}

// The quad lies on the far plane, so a working fog turns the sampled pixel green whatever the
// texel was. The translucent case has tighter bounds: green must exceed 0xF8, so a small share of
// background already fails.
void TestFogs() {
  GXC& c = Ctx();
  int w = c.displayWidth;
  auto green = [](uint32_t p) { return R(p) < 0x20 && G(p) > 0xC0 && B(p) < 0x20; };
  FogTest(&c.capFogOpaque, 6, 1, w / 2 + 2, green);
  FogTest(&c.capFogKeyed, 37, 1, w - 20, green);
  FogTest(&c.capFogTranslucent, 37, 2, w - 20,
          [](uint32_t p) { return R(p) < 0x10 && G(p) > 0xF8 && B(p) < 0x10; });
}

void TestGouraudModulate() {
  GXC& c = Ctx();
  int w = c.displayWidth, h = c.displayHeight;
  c.capGouraudModulate = 0;
  c.capGouraudModulate = Scene(6, 3, true,
                               [] {
                                 Quad q;
                                 // Alpha stays full and blending is 0, so the ramp comes from
                                 // colour alone. On 480 lines a white texel gives about 11 at y =
                                 // 20 and 244 at y = 460.
                                 SetDiffuse(q, 0xFF000000, kWhite);
                                 q.bottom = 0.49f;
                                 GXSetState(GX_RS_BLEND, 0);
                                 DrawQuad(q);
                               },
                               [&] { return At(w - 20, 20, Black) && At(w - 20, h - 20, Bright); });
}

void TestSpecular() {
  GXC& c = Ctx();
  int w = c.displayWidth, h = c.displayHeight;
  c.capSpecular = 0;
  c.capSpecular = Scene(37, 3, true,
                        [] {
                          GXSetState(GX_RS_BLEND, 1);
                          Quad front;
                          // Stretches the left part of the texture over the whole display. Its
                          // green specular must not appear where the texels are cut away: green
                          // alone fails Bright, which needs red and blue as well.
                          front.left = 0.1f; front.top = 0.1f; front.right = 0.4f; front.bottom = 0.9f;
                          front.specular[2] = front.specular[3] = 0x0000FF00;
                          DrawQuad(front);
                          Quad back;
                          back.left = 0.1f; back.top = 0.51f; back.right = 0.9f; back.bottom = 0.9f;
                          back.far = true;
                          // White specular rises towards the bottom edge, so dark texels must stay
                          // black at the top and turn bright at the bottom.
                          back.specular[2] = back.specular[3] = 0x00FFFFFF;
                          DrawQuad(back);
                        },
                        [&] { return At(w - 20, 20, Black) && At(w - 20, h - 20, Bright); });
}

// Draws "aW3!" one character at a time and compares each with the font's texels.
bool TextMatches() {
  // Static, so the contents survive between calls and are wiped before each load.
  static GXFont font;
  std::memset(&font, 0, sizeof font);
  // A result of -1 lets the test go on. Any other ends the frame that SceneSetUp opened before
  // reporting a mismatch.
  if (GXLoadFont(&font, "q5font256", 0.0f, 0.0f, 37, 0x103) != -1) {
    GXEndFrame();
    return false;
  }
  GXSelectFont(&font);
  const char* text = "aW3!";
  bool match = true;
  for (int k = 0; k < 4 && match; ++k) {
    char one[2] = {text[k], 0};
    GXPrint(kWhite, one, float(40 + 20 * k), 40.0f);
    GXTexture* t = GXFindTexture("q5font256");
    if (!t) continue;
    const GXGlyph& g = font.glyphs[static_cast<unsigned char>(text[k])];
    int height = int(std::lround(font.height)), width = int(std::lround(g.quadWidth));
    for (int r = 0; r < height && match; ++r)
      for (int q = 0; q < width && match; ++q) {
        uint32_t texel = GXTextureGetTexel(t, int(g.x) + q, int(g.y) + r);
        float tr = float(R(texel)) / 255.0f, tg = float(G(texel)) / 255.0f, tb = float(B(texel)) / 255.0f;
        // Magenta is the key colour and is not drawn, so it is compared as black background.
        if (tr > 0.75f && tg < 0.25f && tb > 0.75f) tr = tg = tb = 0;
        uint32_t p = 0;
        // The print position is the bottom of the character: with a height of 16, rows 0 to 15 are
        // read from y = 24 to 39.
        if (!Read(40 + 20 * k + q, 40 + r - height, &p)) {
          match = false;
          break;
        }
        // Brightness is compared rather than colour, with a tolerance of 0.25 for reduced colour
        // depth. A white texel over a black pixel differs by 0.99 and ends the comparison.
        float texelBright = (tr + tg + tb) * 0.33f;
        float pixelBright = (float(R(p)) + float(G(p)) + float(B(p))) / 255.0f * 0.33f;
        if (std::fabs(texelBright - pixelBright) > 0.25f) match = false;
      }
  }
  GXEndText();
  GXEndFrame();
  return match;
}

void TestTextOffset() {
  GXC& c = Ctx();
  static const float kPairs[4][2] = {{0.5f, 0.0f}, {0.0f, 0.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}};
  // The first pair that reproduces the font stays in the context. If none matches, the last one, 0
  // and 1, remains. Each try needs a new set-up because TextMatches ends the frame.
  for (const auto& pair : kPairs) {
    SceneSetUp();
    GXClear(0, 3);
    c.textOffsetX = pair[0];
    c.textOffsetY = pair[1];
    if (TextMatches()) return;
  }
}

// The order matters: FilterCaps reads capHardwareDevice, and later tests read the words set by
// earlier ones.
void Pass() {
  GXC& c = Ctx();
  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  SceneSetUp();
  c.capHardwareDevice = Dx().device.hardware;
  GXEndFrame();
  FilterCaps();
  TestOneBitAlpha(&c.capOneBitAlpha, {37, 68, 67, 71});
  // Leaves out kind 37, which the one-bit test accepts first.
  TestOneBitAlpha(&c.capMultiBitAlpha, {68, 67, 71});
  TestFlatAlpha();
  TestGouraudAlpha();
  TestModulatedAlpha();
  TestAlphaDepth();
  TestKeys();
  TestFilteredKey();
  TestFogs();
  TestGouraudModulate();
  TestSpecular();
  TestTextOffset();
}

}  // namespace

void GXTestStatesDX() {
  GXC& c = Ctx();
  // Differs from the GXFrameReset table in setting states 0 and 1 to 1 instead of 3 and in leaving
  // out 11 and 12.
  static const uint32_t kStates[][2] = {{0, 1}, {1, 1}, {2, 1},  {3, 0xFFFFFFFFu}, {4, 1},  {5, 4},  {6, 0}, {8, 2},
                                        {9, 2}, {7, 1}, {15, 1}, {14, 10},         {13, 10}, {16, 0}, {17, 0}};
  for (const auto& s : kStates) GXSetState(int(s[0]), s[1]);
  GXSetPipelineState(1, 1);
  GXSetPipelineState(0, 255);
  c.SetFog(0, c.gammaRed[0] / 255.0f, c.gammaGreen[0] / 255.0f, c.gammaBlue[0] / 255.0f, 0, 0, 0);
  c.ApplyStates(1);
  // Cleared after ApplyStates, since the states set above have just been applied.
  c.stateDirty = 0;
}

// Fills a display-sized quad at the near plane; the edges passed in select the part of the texture
// shown.
void GXTestQuadDX(GXScreenVertex v[4], uint16_t idx[6], const uint32_t diffuse[4], const uint32_t specular[4],
                  float left, float top, float right, float bottom) {
  GXC& c = Ctx();
  float w = float(c.displayWidth), h = float(c.displayHeight);
  const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
  const float us[4] = {left, right, right, left}, vs[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].z = 0;
    v[i].rhw = 1.0f / c.nearZ;
    v[i].colour0 = diffuse[i];
    v[i].colour1 = specular[i];
    v[i].u = us[i];
    v[i].v = vs[i];
  }
  // Corners go round the outline here, so the triangles share the diagonal 0 to 2, unlike the
  // order in GXQuadIndices.
  const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(idx, order, sizeof order);
}

// Packs bit 0 of each word, the first word lowest. The constants in GXSetDefaultsDX depend on this
// order, so moving or inserting a word changes their meaning. 0x809 has bits 0, 3 and 11: hardware
// device, one-bit alpha and Gouraud modulation.
int GXCapabilitySignatureDX(const GXC* c) {
  const int32_t words[13] = {c->capHardwareDevice, c->capBilinear,         c->capMipmapFilter,
                             c->capOneBitAlpha,    c->capFlatVertexAlpha,  c->capGouraudVertexAlpha,
                             c->capModulatedAlpha, c->capAlphaTestDepth,   c->capFogOpaque,
                             c->capFogKeyed,       c->capFogTranslucent,   c->capGouraudModulate,
                             c->capSpecular};
  int s = 0;
  for (int i = 0; i < 13; ++i) s |= (words[i] & 1) << i;
  return s;
}

int GXSetDefaultsDX() {
  GXC& c = Ctx();
  Pass();
  int signature = GXCapabilitySignatureDX(&c);
  // Tested first, so a software device gets its procedure whatever its signature. The rest need an
  // exact match; an unlisted signature keeps the procedure already installed.
  if (!c.capHardwareDevice) {
    c.ApplyStates = GXApplyStatesSoftwareDX;
  } else if (signature == 0x809) {
    c.ApplyStates = GXApplyStatesColourKeyDX;
    // Set for 0xE33 and 0xF33 as well, which differ in bit 8, opaque fog, and keep the current
    // procedure.
    c.oneBitTextureAlpha = 1;
  } else if (signature == 0xE33 || signature == 0xF33) {
    c.oneBitTextureAlpha = 1;
  } else if (signature == 0xF9F) {
    c.ApplyStates = GXApplyStatesFixedBlendDX;
  } else if (signature == 0x1F1F) {
    c.ApplyStates = GXApplyStatesBlendKeyDX;
  }
  // The tests draw through ApplyStates, so they are repeated to make the capability words describe
  // the procedure just chosen.
  Pass();
  return 0;
}
