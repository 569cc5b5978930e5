// The emulated board: library lookup by name, texture memory and downloads, texel formats,
// combine units, the second unit, chroma key, depth functions and bias, fog tables, the
// clip window, frame-buffer locks and buffer swaps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/glide.h"
#include "platform/raster.h"

namespace {

using namespace glideboard;

// The entry points, bound the way a back-end binds them.
struct Board {
  GlideLibrary* lib = nullptr;
#define BOARD_ENTRY(name, bytes, result, params) glidefn::name* name = nullptr;
  GLIDE_BOARD_ENTRIES(BOARD_ENTRY)
#undef BOARD_ENTRY
};

class GlideBoard : public ::testing::Test {
 protected:
  Config config;
  Board b;

  void Open(int resolution = 7) {
    Configure(config);
    b.lib = GlideLibraryOpen("Glide2x.dll");
    ASSERT_NE(b.lib, nullptr);
#define BOARD_BIND(name, bytes, result, params) \
  b.name = reinterpret_cast<glidefn::name*>(GlideLibrarySymbol(b.lib, "_" #name "@" #bytes));
    GLIDE_BOARD_ENTRIES(BOARD_BIND)
#undef BOARD_BIND
    b.grGlideInit();
    ASSERT_TRUE(b.grSstWinOpen(nullptr, resolution, 1, 0, 0, 2, 1));
    b.grDepthBufferMode(kDepthW);
    b.grDepthMask(1);
    b.grDepthBufferFunction(kCmpLessEqual);
    b.grDitherMode(0);
    b.grBufferClear(0, 0, 0xFFFF);
  }
  void TearDown() override {
    if (b.lib) {
      b.grGlideShutdown();
      GlideLibraryClose(b.lib);
    }
    HideEntry("");
  }

  // Colour and alpha straight from the texture of the chosen unit.
  void Textured() {
    b.grColorCombine(kFuncScaleOther, kFactorOne, kLocalIterated, kOtherTexture, 0);
    b.grAlphaCombine(kFuncScaleOther, kFactorOne, kLocalIterated, kOtherTexture, 0);
  }
  void Flat() {
    b.grColorCombine(kFuncLocal, kFactorZero, kLocalIterated, kOtherIterated, 0);
    b.grAlphaCombine(kFuncLocal, kFactorZero, kLocalIterated, kOtherIterated, 0);
  }
  // A square texture of one level at `start` on `tmu`, made current.
  void Source(int tmu, uint32_t start, int format, int lod, const void* texels) {
    b.grTexDownloadMipMapLevel(tmu, start, lod, lod, kAspect1x1, format, kMipLevelsBoth, texels);
    GlideTexInfo info{lod, lod, kAspect1x1, format, nullptr};
    b.grTexSource(tmu, start, kMipLevelsBoth, &info);
  }
  // A rectangle from (x0, y0) to (x1, y1) at 1/w `oow`, colour `argb`, texture 0..256.
  void Rect(float x0, float y0, float x1, float y1, float oow, uint32_t argb) {
    GlideVertex v[4]{};
    float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, ss[4] = {0, 256, 256, 0}, ts[4] = {0, 0, 256, 256};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xs[i], v[i].y = ys[i], v[i].oow = oow;
      v[i].r = float((argb >> 16) & 0xFF), v[i].g = float((argb >> 8) & 0xFF), v[i].b = float(argb & 0xFF);
      v[i].a = float(argb >> 24);
      v[i].tmu[0] = {ss[i] * oow, ts[i] * oow, oow};
    }
    b.grDrawTriangle(&v[0], &v[1], &v[2]);
    b.grDrawTriangle(&v[0], &v[2], &v[3]);
  }
  static uint32_t Pixel(int x, int y, int buffer = kBufferBack) {
    return raster::ReadPixel(ColourBuffer(buffer), x, y) & 0xFFFFFF;
  }
};

TEST_F(GlideBoard, LibraryIsFoundByNameAndEntryPointsByDecoratedName) {
  config.libraryPresent = true;
  Configure(config);
  EXPECT_EQ(GlideLibraryOpen("other.dll"), nullptr);
  GlideLibrary* lib = GlideLibraryOpen("GLIDE2X.DLL");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(GlideLibrarySymbol(lib, "_grDrawTriangle@12"), nullptr);
  EXPECT_NE(GlideLibrarySymbol(lib, "_grSplash@20"), nullptr) << "exported though it does nothing";
  EXPECT_EQ(GlideLibrarySymbol(lib, "grDrawTriangle"), nullptr);
  EXPECT_EQ(GlideLibrarySymbol(lib, "_grDrawTriangle@16"), nullptr);
  HideEntry("_grDrawTriangle@12");
  EXPECT_EQ(GlideLibrarySymbol(lib, "_grDrawTriangle@12"), nullptr);
  GlideLibraryClose(lib);
  config.libraryPresent = false;
  Configure(config);
  EXPECT_EQ(GlideLibraryOpen("Glide2x.dll"), nullptr);
}

TEST_F(GlideBoard, TexelFormatsDecode) {
  struct Case {
    int format;
    std::vector<uint8_t> texel;
    uint32_t rgb;
  };
  Open();
  Textured();
  uint32_t palette[256] = {};
  palette[7] = 0x00123456;
  b.grTexDownloadTable(kTmu0, kTablePalette, palette);
  for (const Case& k : {Case{kTexRgb565, {0x1F, 0xF8}, 0xFF00FF}, Case{kTexArgb1555, {0xE0, 0x83}, 0x00FF00},
                        Case{kTexArgb4444, {0x00, 0xFF}, 0xFF0000}, Case{kTexArgb8332, {0x1C, 0xFF}, 0x00FF00},
                        Case{kTexP8, {7}, 0x123456}}) {
    std::vector<uint8_t> texels;
    for (int i = 0; i < 4; ++i) texels.insert(texels.end(), k.texel.begin(), k.texel.end());
    Source(kTmu0, 0x1000, k.format, 7, texels.data());  // 2 x 2 texels
    Rect(0, 0, 64, 64, 1.0f, 0xFFFFFFFFu);
    uint32_t p = Pixel(20, 20);
    EXPECT_NEAR(int(p >> 16), int(k.rgb >> 16), 4) << k.format;
    EXPECT_NEAR(int((p >> 8) & 0xFF), int((k.rgb >> 8) & 0xFF), 4) << k.format;
    EXPECT_NEAR(int(p & 0xFF), int(k.rgb & 0xFF), 4) << k.format;
  }
  // Texel alpha reaches the blender: half-transparent white over black.
  uint8_t grey[8] = {0xFF, 0x8F, 0xFF, 0x8F, 0xFF, 0x8F, 0xFF, 0x8F};
  Source(kTmu0, 0x1000, kTexArgb4444, 7, grey);
  b.grBufferClear(0, 0, 0xFFFF);
  b.grAlphaBlendFunction(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero);
  Rect(0, 0, 64, 64, 1.0f, 0xFFFFFFFFu);
  EXPECT_NEAR(int(Pixel(20, 20) >> 16), 0x88, 8);
}

// Decoded textures are kept across palette changes and downloads elsewhere, and never outlive
// what they were decoded from: the palette drawn with, the bytes written over them.
TEST_F(GlideBoard, DecodedTexturesFollowPalettesAndDownloads) {
  Open();
  Textured();
  uint32_t red[256] = {}, green[256] = {};
  red[1] = 0x00FF0000, green[1] = 0x0000FF00;
  uint8_t ones[4] = {1, 1, 1, 1}, zeros[4] = {0, 0, 0, 0};
  uint16_t blue[4] = {0x001F, 0x001F, 0x001F, 0x001F}, white[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  auto draw = [&](int tmuStart, int format) {
    GlideTexInfo info{7, 7, kAspect1x1, format, nullptr};
    b.grTexSource(kTmu0, uint32_t(tmuStart), kMipLevelsBoth, &info);
    Rect(0, 0, 64, 64, 1.0f, 0xFFFFFFFFu);
    return Pixel(20, 20);
  };
  b.grTexDownloadMipMapLevel(kTmu0, 0x100, 7, 7, kAspect1x1, kTexP8, kMipLevelsBoth, ones);
  b.grTexDownloadMipMapLevel(kTmu0, 0x200, 7, 7, kAspect1x1, kTexRgb565, kMipLevelsBoth, blue);
  for (int round = 0; round < 2; ++round) {
    b.grTexDownloadTable(kTmu0, kTablePalette, red);
    EXPECT_EQ(draw(0x100, kTexP8), 0xFF0000u) << round;
    b.grTexDownloadTable(kTmu0, kTablePalette, green);
    EXPECT_EQ(draw(0x100, kTexP8), 0x00FF00u) << round;
    EXPECT_EQ(draw(0x200, kTexRgb565), 0x0000FFu) << round;
  }
  // Written over: the new texels; written next to it (the byte past its end): still blue.
  b.grTexDownloadMipMapLevel(kTmu0, 0x100, 7, 7, kAspect1x1, kTexP8, kMipLevelsBoth, zeros);
  EXPECT_EQ(draw(0x100, kTexP8), 0x000000u);
  b.grTexDownloadMipMapLevel(kTmu0, 0x208, 7, 7, kAspect1x1, kTexRgb565, kMipLevelsBoth, white);
  EXPECT_EQ(draw(0x200, kTexRgb565), 0x0000FFu);
  b.grTexDownloadMipMapLevel(kTmu0, 0x206, 7, 7, kAspect1x1, kTexRgb565, kMipLevelsBoth, white);
  b.grBufferClear(0, 0, 0xFFFF);
  Rect(0, 0, 64, 64, 1.0f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(50, 50), 0xFFFFFFu) << "its last texel written over";
  EXPECT_EQ(Pixel(10, 10), 0x0000FFu);
  // More palettes than are kept: each still draws its own colour.
  for (uint32_t i = 0; i < 300; ++i) {
    uint32_t palette[256] = {};
    palette[1] = (i & 0xFF) << 8 | i >> 8;
    b.grTexDownloadTable(kTmu0, kTablePalette, palette);
    b.grTexDownloadMipMapLevel(kTmu0, 0x100, 7, 7, kAspect1x1, kTexP8, kMipLevelsBoth, ones);
    uint32_t want = raster::UnpackColour(raster::PackColour(0xFF000000u | palette[1], raster::PixelLayout::Rgb565),
                                         raster::PixelLayout::Rgb565);
    ASSERT_EQ(draw(0x100, kTexP8), want & 0xFFFFFF) << i;
  }
}

// A texture that gives only alpha: where alpha is not used (opaque, or added) the pixels are
// those of the iterated colour alone; where it is, its transparent and keyed texels are not seen.
TEST_F(GlideBoard, AlphaOnlyTextureMattersWhereAlphaIsUsed) {
  Open();
  uint8_t texels[8] = {0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F};  // 4444: alpha 0, blue
  Source(kTmu0, 0, kTexArgb4444, 7, texels);
  auto picture = [&](bool alphaTexture, int32_t source, int32_t dest) {
    b.grColorCombine(kFuncLocal, kFactorZero, kLocalIterated, kOtherIterated, 0);
    b.grAlphaCombine(alphaTexture ? kFuncScaleOther : kFuncLocal, kFactorOne, kLocalIterated,
                     alphaTexture ? kOtherTexture : kOtherIterated, 0);
    b.grAlphaBlendFunction(source, dest, kBlendOne, kBlendZero);
    b.grBufferClear(0x00200000u, 0, 0xFFFF);
    Rect(0, 0, 64, 64, 1.0f, 0xFF604020u);
    return Pixel(20, 20);
  };
  EXPECT_EQ(picture(true, kBlendOne, kBlendZero), picture(false, kBlendOne, kBlendZero));
  EXPECT_EQ(picture(true, kBlendOne, kBlendOne), picture(false, kBlendOne, kBlendOne));
  EXPECT_NE(picture(false, kBlendOne, kBlendOne), picture(false, kBlendOne, kBlendZero));
  uint32_t clear = picture(false, kBlendZero, kBlendOne);
  EXPECT_EQ(picture(true, kBlendSrcAlpha, kBlendOneMinusSrcAlpha), clear);
  b.grAlphaTestFunction(kCmpGreater);
  EXPECT_EQ(picture(true, kBlendOne, kBlendZero), clear);
  EXPECT_NE(picture(false, kBlendOne, kBlendZero), clear);
  // A format without alpha gives opaque texels: under the alpha test as if untextured, unless
  // its key drops some.
  uint16_t magenta[4] = {0xF81F, 0xF81F, 0xF81F, 0xF81F};
  Source(kTmu0, 0, kTexRgb565, 7, magenta);
  b.grAlphaTestReferenceValue(0x80);
  EXPECT_EQ(picture(true, kBlendOne, kBlendZero), picture(false, kBlendOne, kBlendZero));
  b.grChromakeyValue(0x00FF00FF);
  b.grChromakeyMode(1);
  EXPECT_EQ(picture(true, kBlendOne, kBlendZero), clear);
}

TEST_F(GlideBoard, DownloadsStayInsideTheUnitsAddressRange) {
  config.texMin[0] = 0x10000;
  config.texMax[0] = 0x20000;
  Open();
  uint16_t texels[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  b.grTexDownloadMipMapLevel(kTmu0, 0x8000, 7, 7, kAspect1x1, kTexRgb565, kMipLevelsBoth, texels);
  b.grTexDownloadMipMapLevel(kTmu0, 0x1FFFC, 7, 7, kAspect1x1, kTexRgb565, kMipLevelsBoth, texels);
  b.grTexDownloadMipMapLevel(kTmu0, 0x1FFF8, 7, 7, kAspect1x1, kTexRgb565, kMipLevelsBoth, texels);
  const std::vector<uint8_t>& memory = TextureMemory(kTmu0);
  ASSERT_EQ(memory.size(), 0x20000u);
  EXPECT_EQ(memory[0x8000], 0) << "below the unit's first address";
  EXPECT_EQ(memory[0x1FFFC], 0xFF) << "the last whole level that fits";
  EXPECT_EQ(b.grTexMinAddress(kTmu0), 0x10000u);
  EXPECT_EQ(b.grTexMaxAddress(kTmu1), 0x200000u);
  // A chain's levels follow one another, largest first.
  GlideTexInfo chain{kLod1, 6, kAspect1x1, kTexRgb565, nullptr};
  EXPECT_EQ(b.grTexTextureMemRequired(kMipLevelsBoth, &chain), uint32_t(2 * (16 + 4 + 1)));
}

TEST_F(GlideBoard, DetailFactorChoosesWhichUnitsTexelIsDrawn) {
  config.texelUnits = 2;
  Open();
  uint16_t red[4] = {0xF800, 0xF800, 0xF800, 0xF800}, blue[4] = {0x001F, 0x001F, 0x001F, 0x001F};
  Source(kTmu0, 0, kTexRgb565, 7, red);
  Source(kTmu1, 0, kTexRgb565, 7, blue);
  b.grTexCombine(kTmu0, kFuncBlend, kFactorDetail, kFuncBlend, kFactorDetail, 0, 0);
  b.grTexCombine(kTmu1, kFuncLocal, kFactorZero, kFuncLocal, kFactorZero, 0, 0);
  Textured();
  b.grTexDetailControl(kTmu0, 0, 7, 0.0f);
  Rect(0, 0, 32, 32, 1.0f, 0xFFFFFFFFu);
  b.grTexDetailControl(kTmu0, 31, 7, 1.0f);
  Rect(32, 0, 64, 32, 1.0f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(Pixel(40, 10), 0x0000FFu);
}

TEST_F(GlideBoard, ChromaKeyRemovesMatchingTexels) {
  Open();
  uint16_t texels[4] = {0xF81F, 0x07E0, 0x07E0, 0xF81F};  // magenta, green / green, magenta
  Source(kTmu0, 0, kTexRgb565, 7, texels);
  Textured();
  b.grBufferClear(0x000000FFu, 0, 0xFFFF);
  b.grChromakeyValue(0x00FF00FF);
  b.grChromakeyMode(1);
  Rect(0, 0, 64, 64, 1.0f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(10, 10), 0x0000FFu) << "keyed: the clear colour stays";
  EXPECT_EQ(Pixel(50, 10), 0x00FF00u);
  b.grChromakeyMode(0);
  Rect(0, 0, 64, 64, 1.0f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(10, 10), 0xFF00FFu);
}

TEST_F(GlideBoard, DepthFunctionsCompareOneOverWAndBiasMovesNearer) {
  struct Case {
    int func;
    float secondOow;
    int bias;
    bool secondWins;
  };
  Open();
  Flat();
  for (Case k : {Case{kCmpLessEqual, 0.5f, 0, true}, Case{kCmpLessEqual, 0.1f, 0, false},
                 Case{kCmpLessEqual, 0.25f, 0, true}, Case{kCmpLess, 0.25f, 0, false},
                 Case{kCmpLess, 0.25f, -1, true}, Case{kCmpGreater, 0.1f, 0, true}, Case{kCmpAlways, 0.1f, 0, true}}) {
    b.grDepthMask(1);
    b.grBufferClear(0, 0, 0xFFFF);
    b.grDepthBufferFunction(kCmpLessEqual);
    b.grDepthBiasLevel(0);
    Rect(0, 0, 64, 64, 0.25f, 0xFFFF0000u);
    b.grDepthBufferFunction(k.func);
    b.grDepthBiasLevel(k.bias);
    Rect(0, 0, 64, 64, k.secondOow, 0xFF00FF00u);
    EXPECT_EQ(Pixel(20, 20), k.secondWins ? 0x00FF00u : 0xFF0000u) << k.func << " " << k.secondOow << " " << k.bias;
  }
}

TEST_F(GlideBoard, FogTableFogsFarSurfaces) {
  Open();
  Flat();
  uint8_t table[kFogTableSize];
  b.guFogGenerateExp2(table, 0.01f);
  EXPECT_LT(table[0], 2);
  EXPECT_EQ(table[kFogTableSize - 1], 255);
  for (int i = 1; i < kFogTableSize; ++i) EXPECT_GE(table[i], table[i - 1]);
  b.grFogTable(table);
  b.grFogColorValue(0x00FFFFFF);
  b.grFogMode(kFogWithTable);
  Rect(0, 0, 32, 32, 1.0f, 0xFF000000u);           // w = 1: clear
  Rect(32, 0, 64, 32, 1.0f / 10000.0f, 0xFF000000u);  // w = 10000: fog colour
  EXPECT_LT(Pixel(10, 10) & 0xFF, 0x10u);
  EXPECT_GT(Pixel(40, 10) & 0xFF, 0xF0u);
  b.grFogMode(kFogDisable);
  Rect(32, 0, 64, 32, 1.0f / 10000.0f, 0xFF000000u);
  EXPECT_EQ(Pixel(40, 10), 0u);
}

// A triangle whose fog changes steeply is drawn in many pieces: they tile it exactly (added
// over black it is the picture drawn over it; unfogged, no pixel inside is left out), and the
// fog follows the distance down the triangle.
// Table fog is looked up at every pixel's own w; fogged triangles sharing an edge tile their
// quad exactly, fogged or not.
TEST_F(GlideBoard, FogTableIsLookedUpPerPixelAndFoggedTrianglesTileExactly) {
  Open();
  Flat();
  b.grDepthBufferMode(kDepthDisable);
  uint8_t table[kFogTableSize];
  b.guFogGenerateExp2(table, 0.01f);
  b.grFogTable(table);
  b.grFogColorValue(0);
  // From the viewer at the bottom (w = 1) to w = 5000 at the top: fog from none to nearly all.
  auto draw = [&] {
    GlideVertex v[4]{};
    float xs[4] = {8, 248, 248, 8}, ys[4] = {8, 8, 232, 232}, oows[4] = {1 / 5000.0f, 1 / 5000.0f, 1, 1};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xs[i], v[i].y = ys[i], v[i].oow = oows[i];
      v[i].r = v[i].g = v[i].b = 160, v[i].a = 255;
    }
    b.grDrawTriangle(&v[0], &v[1], &v[2]);
    b.grDrawTriangle(&v[0], &v[2], &v[3]);
  };
  auto picture = [&] {
    std::vector<uint32_t> p;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 256; ++x) p.push_back(Pixel(x, y));
    return p;
  };
  b.grFogMode(kFogWithTable);
  draw();
  std::vector<uint32_t> once = picture();
  b.grBufferClear(0, 0, 0xFFFF);
  b.grAlphaBlendFunction(kBlendOne, kBlendOne, kBlendOne, kBlendZero);
  draw();
  EXPECT_EQ(picture(), once);  // added over black: a pixel two pieces shared would come out doubled
  // Fog goes down with the distance, row by row, from nearly all to none.
  EXPECT_LT(once[size_t(9 * 256 + 128)] & 0xFF, 0x10u);
  EXPECT_GT(once[size_t(230 * 256 + 128)] & 0xFF, 0x90u);
  for (int y = 11; y < 232; ++y) EXPECT_GE(once[size_t(y * 256 + 128)] & 0xFF, (once[size_t((y - 1) * 256 + 128)] & 0xFF));
  // Each row has the fog the table gives at its w (1/w runs linearly down the screen), to the
  // pixel's 5-bit step: in a row quantised as expected, and within one step everywhere.
  int exact = 0;
  for (int y = 9; y < 232; ++y) {
    float oow = 1 / 5000.0f + (1 - 1 / 5000.0f) * (float(y) - 8.0f) / 224.0f;
    int fog = raster::FogByRhw(table, oow);
    uint32_t v = uint32_t((160 * (255 - fog) + 127) / 255);
    int want = int(raster::UnpackColour(raster::PackColour(0xFF000000u | v, raster::PixelLayout::Rgb565),
                                        raster::PixelLayout::Rgb565) & 0xFF);
    int got = int(once[size_t(y * 256 + 128)] & 0xFF);
    EXPECT_LE(std::abs(got - want), 8) << "row " << y;
    exact += got == want;
  }
  EXPECT_GE(exact, 215);
  // Unfogged, the same triangles leave no pixel inside uncovered.
  b.grFogMode(kFogDisable);
  b.grAlphaBlendFunction(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
  b.grBufferClear(0, 0, 0xFFFF);
  draw();
  int gaps = 0;
  for (int y = 8; y < 232; ++y)
    for (int x = 8; x < 248; ++x) gaps += Pixel(x, y) == 0;
  EXPECT_EQ(gaps, 0);
}

TEST_F(GlideBoard, ClipWindowExcludesItsMaximumCorner) {
  Open();
  Flat();
  b.grClipWindow(10, 10, 20, 20);
  Rect(0, 0, 64, 64, 1.0f, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(19, 19), 0xFFFFFFu);
  EXPECT_EQ(Pixel(20, 19), 0u);
  EXPECT_EQ(Pixel(9, 15), 0u);
}

TEST_F(GlideBoard, FrameBufferLockAndBufferSwap) {
  Open(8);
  EXPECT_EQ(WindowWidth(), 800);
  GlideLfbInfo info{};
  info.size = int32_t(sizeof info);
  ASSERT_TRUE(b.grLfbLock(kLfbWriteOnly, kBufferBack, kLfbWriteModeAny, 0, 0, &info));
  EXPECT_EQ(info.writeMode, kLfbWriteMode565);
  EXPECT_EQ(info.stride, 1600);
  uint16_t white = 0xFFFF;
  std::memcpy(static_cast<uint8_t*>(info.pixels) + 5 * info.stride + 7 * 2, &white, 2);
  b.grLfbUnlock(kLfbWriteOnly, kBufferBack);
  EXPECT_EQ(Pixel(7, 5), 0xFFFFFFu);
  int swaps = SwapCount();
  b.grBufferSwap(1);
  EXPECT_EQ(SwapCount(), swaps + 1);
  EXPECT_EQ(Pixel(7, 5, kBufferFront), 0xFFFFFFu);
  EXPECT_EQ(Pixel(7, 5, kBufferBack), 0u);
  info.size = 20;
  EXPECT_FALSE(b.grLfbLock(kLfbReadOnly, kBufferFront, kLfbWriteModeAny, 0, 0, &info)) << "a record of another size";
  b.grSstWinClose();
  EXPECT_FALSE(WindowOpen());
  EXPECT_EQ(b.grSstWinOpen(nullptr, 3, 1, 0, 0, 2, 1), 0) << "a resolution the board lacks";
}

// Lit triangles drawn again at once with their highlight colour added (one/one blend, fog
// towards black) leave the very pixels they leave when the board draws the two passes apart
// (a frame-buffer lock between them makes it draw the first pass before the second begins):
// overlapping triangles at many depths, with the table fog, under the alpha test of an opaque
// texture with its chroma key on, and with a key that removes some texels.
TEST_F(GlideBoard, HighlightPassFoldedIntoTheLitPassLeavesThePixelsOfTwoPasses) {
  Open();
  uint32_t seed = 11;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  uint16_t texels[16 * 16];
  for (uint16_t& t : texels) t = uint16_t(next());
  texels[5] = texels[77] = 0xF81F;  // keyed when the key is on
  Source(kTmu0, 0, kTexRgb565, 4, texels);
  b.grTexFilterMode(kTmu0, kFilterBilinear, kFilterBilinear);
  uint8_t fog[kFogTableSize];
  b.guFogGenerateExp(fog, 0.4f);
  b.grFogTable(fog);
  // Triangles with lit colours and the highlights of every other one.
  std::vector<GlideVertex> lit, added;
  for (int t = 0; t < 60; ++t)
    for (int k = 0; k < 3; ++k) {
      GlideVertex v{};
      v.x = float(next() % 700) / 10.0f, v.y = float(next() % 500) / 10.0f;
      v.oow = 0.05f + float(next() % 1000) / 1000.0f;
      v.r = float(next() % 256), v.g = float(next() % 256), v.b = float(next() % 256), v.a = 255;
      v.tmu[0] = {float(next() % 512) * v.oow, float(next() % 512) * v.oow, v.oow};
      lit.push_back(v);
      v.r = float(next() % 200), v.g = float(next() % 200), v.b = float(next() % 200);
      if (t % 2) added.push_back(v);
    }
  enum Passes { kApart, kTogether, kLitAlone };
  auto frame = [&](Passes passes, bool alphaTest, bool key) {
    b.grChromakeyValue(0x00FF00FF);
    b.grChromakeyMode(key);
    b.grAlphaTestReferenceValue(192);
    b.grAlphaTestFunction(alphaTest ? kCmpGreaterEqual : kCmpAlways);
    b.grFogMode(kFogWithTable);
    b.grFogColorValue(0x405060);
    b.grBufferClear(0x00102030u, 0, 0xFFFF);
    b.grColorCombine(kFuncScaleOther, kFactorLocal, kLocalIterated, kOtherTexture, 0);
    b.grAlphaCombine(kFuncScaleOther, kFactorOne, kLocalConstant, kOtherTexture, 0);
    b.grAlphaBlendFunction(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
    for (size_t i = 0; i < lit.size(); i += 3) b.grDrawTriangle(&lit[i], &lit[i + 1], &lit[i + 2]);
    GlideLfbInfo info{};
    info.size = int32_t(sizeof info);
    if (passes == kApart) {
      EXPECT_TRUE(b.grLfbLock(kLfbReadOnly, kBufferBack, kLfbWriteModeAny, 0, 0, &info));
      b.grLfbUnlock(kLfbReadOnly, kBufferBack);
    }
    b.grAlphaBlendFunction(kBlendOne, kBlendOne, kBlendOne, kBlendZero);
    b.grColorCombine(kFuncLocal, kFactorZero, kLocalIterated, kOtherConstant, 0);
    b.grFogColorValue(0);
    if (passes != kLitAlone)
      for (size_t i = 0; i < added.size(); i += 3) b.grDrawTriangle(&added[i], &added[i + 1], &added[i + 2]);
    // The picture as a lock shows it.
    EXPECT_TRUE(b.grLfbLock(kLfbReadOnly, kBufferBack, kLfbWriteModeAny, 0, 0, &info));
    std::vector<uint16_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y)
      std::memcpy(&pixels[size_t(y) * 640], static_cast<const uint8_t*>(info.pixels) + y * info.stride, 640 * 2);
    b.grLfbUnlock(kLfbReadOnly, kBufferBack);
    return pixels;
  };
  for (int alphaTest = 0; alphaTest < 2; ++alphaTest)
    for (int key = 0; key < 2; ++key) {
      SCOPED_TRACE(testing::Message() << "alpha test " << alphaTest << " key " << key);
      std::vector<uint16_t> apart = frame(kApart, alphaTest, key);
      EXPECT_EQ(frame(kTogether, alphaTest, key), apart);
      EXPECT_NE(frame(kLitAlone, alphaTest, key), apart) << "the highlights add nothing";
    }
}

}  // namespace
