// The board back-end: binding and start, render states, drawing with the specular pass,
// texture slots and palettes, clearing, fog and frame-buffer reads.
#include <algorithm>
#include <cstdlib>

#include "glide_fixture.h"
#include "platform/raster.h"

namespace {

using glidetest::AddTexture;
using glidetest::GlideContext;

// Counts the log lines that begin with the prefix. A bare call name matches the call with whatever
// arguments; adding arguments to the prefix narrows the match.
int Count(const std::vector<std::string>& log, const std::string& prefix) {
  return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// ---- binding and start -------------------------------------------------------------------

TEST_F(GlideContext, MissingEntryPointFailsTheStartAndALaterStartLoadsAgain) {
  // A stand-alone context used only for its address: it is made current before each failing start,
  // to show that the failure puts the old pointer back.
  GXC other{};
  for (const char* missing : {"_grSplash@20", "_guTexSource@4", "_grDrawTriangle@12"}) {
    glideboard::HideEntry(missing);
    glideboard::Configure(board);
    // The open and close counts run on across starts, so the tests compare them with a value taken
    // just before instead of with fixed numbers.
    int opens = glideboard::LibraryOpens(), closes = glideboard::LibraryCloses();
    GXCurrentContext = &other;
    EXPECT_FALSE(glidetest::Create(&context_)) << missing;
    EXPECT_EQ(GXCurrentContext, &other) << "the previous context stays current";
    EXPECT_EQ(glideboard::LibraryOpens(), opens + 1);
    EXPECT_EQ(glideboard::LibraryCloses(), closes + 1);
    EXPECT_EQ(GXGlideUseCount(), 0);
    glideboard::HideEntry("");
  }
  // The pointer still refers to a local of this test, so it is cleared before the fixture's
  // context is opened.
  GXCurrentContext = nullptr;
  int opens = glideboard::LibraryOpens();
  Open();
  EXPECT_EQ(glideboard::LibraryOpens(), opens + 1);
  EXPECT_EQ(GXGlideUseCount(), 1);
}

TEST_F(GlideContext, AbsentLibraryOrUnknownSizeFailsTheStart) {
  board.libraryPresent = false;
  glideboard::Configure(board);
  EXPECT_FALSE(glidetest::Create(&context_));
  board.libraryPresent = true;
  glideboard::Configure(board);
  glideboard::SetLogging(true);
  // This start has a library but asks for a size that is refused. The refusal comes after
  // grGlideInit and before grSstWinOpen, which is why one call is counted once and the other not
  // at all.
  EXPECT_FALSE(glidetest::Create(&context_, 1280, 1024));
  EXPECT_EQ(Count(glideboard::Log(), "grGlideInit"), 1) << "the library was bound and started first";
  EXPECT_EQ(Count(glideboard::Log(), "grSstWinOpen"), 0);
  EXPECT_EQ(GXCurrentContext, nullptr);
}

// A start that fails after the library was bound and the board initialised undoes both, so
// the next start binds and initialises afresh.
TEST_F(GlideContext, AFailedStartLetsTheBoardAndTheLibraryGo) {
  struct Case {
    const char* what;
    int boards, width;
  } const cases[] = {{"unsupported size", 1, 1280}, {"no board", 0, 640}};
  for (const Case& k : cases) {
    board.boardCount = k.boards;
    glideboard::Configure(board);
    glideboard::SetLogging(true);
    glideboard::Log().clear();
    int opens = glideboard::LibraryOpens(), closes = glideboard::LibraryCloses();
    // Both cases fail after the library has been opened, at different points: one on the size, the
    // other because no board is found. Each must give back one library open and one grGlideInit,
    // or the use count would stay above zero and the next start would skip its loading.
    EXPECT_FALSE(glidetest::Create(&context_, k.width, 480)) << k.what;
    EXPECT_EQ(Count(glideboard::Log(), "grGlideInit"), 1) << k.what;
    EXPECT_EQ(Count(glideboard::Log(), "grGlideShutdown"), 1) << k.what;
    EXPECT_EQ(GXGlideUseCount(), 0) << k.what;
    EXPECT_EQ(glideboard::LibraryOpens(), opens + 1) << k.what;
    EXPECT_EQ(glideboard::LibraryCloses(), closes + 1) << k.what;

    board.boardCount = 1;
    Open();
    EXPECT_EQ(glideboard::LibraryOpens(), opens + 2) << k.what << ": the next start loads again";
    EXPECT_EQ(GXGlideUseCount(), 1) << k.what;
    GXDestroyContext(&context_);
    // The test destroyed the context itself, so the fixture's flag has to be cleared by hand to
    // match.
    open_ = false;
    EXPECT_EQ(glideboard::LibraryCloses(), closes + 2) << k.what;
  }
}

TEST_F(GlideContext, ContextsOneAfterAnotherBindAndReleaseTheLibraryEachTime) {
  int opens = glideboard::LibraryOpens(), closes = glideboard::LibraryCloses();
  for (int i = 0; i < 2; ++i) {
    Open();
    GXDestroyContext(&context_);
    open_ = false;
  }
  EXPECT_EQ(glideboard::LibraryOpens(), opens + 2);
  EXPECT_EQ(glideboard::LibraryCloses(), closes + 2);
  // The variable is in the process environment, so it is still readable after both contexts are
  // gone.
  EXPECT_STREQ(std::getenv("FX_GLIDE_NO_SPLASH"), "1");
}

TEST_F(GlideContext, TextureUnitCountFollowsTheFirstBoard) {
  struct Case {
    int type, texelUnits, units;
  };
  // Each row is board type, texel units on the board, and units the context should use. The result
  // is capped at two (three units still give 2), and type 2 gives one unit even when the board
  // reports two.
  for (Case k : {Case{0, 1, 1}, Case{0, 2, 2}, Case{0, 3, 2}, Case{1, 1, 1}, Case{1, 2, 2}, Case{3, 2, 2},
                 Case{2, 2, 1}}) {
    board.boardType = k.type;
    board.texelUnits = k.texelUnits;
    Open();
    EXPECT_EQ(C().textureUnits, k.units) << k.type << " " << k.texelUnits;
    GXDestroyContext(&context_);
    open_ = false;
  }
}

TEST_F(GlideContext, NoBoardFailsTheStart) {
  board.boardCount = 0;
  glideboard::Configure(board);
  EXPECT_FALSE(glidetest::Create(&context_));
}

TEST_F(GlideContext, StartAnnouncesFormatsCapabilitiesAndOffsets) {
  // The lambda below captures nothing, so the request can only be copied out to something with
  // static storage. It then passes the request on to the normal answer, and the start goes on as
  // usual.
  static GXModeRequest seen;
  GXGlideModeRequest = [](GXModeRequest* r) {
    seen = *r;
    return glidetest::AnswerHere(r);
  };
  glideboard::Configure(board);
  // GXCreateContext is called directly in order to pass a size of 800 x 600 and a depth of 32.
  ASSERT_TRUE(GXCreateContext(&context_, glidetest::Allocate, glidetest::Free, glidetest::ReadFile,
                              glidetest::FreeFile, glidetest::Spare, nullptr, 1, 0, 800, 600, 32, 0));
  open_ = true;
  EXPECT_EQ(seen.kind, 1);
  EXPECT_EQ(seen.depth, 16) << "the depth argument is not used";
  EXPECT_EQ(glideboard::WindowWidth(), 800);
  // The order of the codes is checked as well as the set, since the lines below address formats by
  // position: formats[0] is code 6 and formats[1] is code 68.
  std::vector<int> codes;
  for (int i = 0; i < C().formatCount; ++i) codes.push_back(C().formats[i].code);
  // No 8-3-3-2: textures with graded alpha take 4-4-4-4.
  EXPECT_EQ(codes, (std::vector<int>{6, 68, 37, 18}));
  EXPECT_EQ(C().TextureFormatOfKind(67, 0), 68);
  EXPECT_EQ(C().formats[1].alphaMask, 0xF000u);
  EXPECT_EQ(C().formats[0].alphaShift, 31);
  EXPECT_EQ(C().textOffsetX, 0.5f) << "glyphs sampled at their texel centres, as the board samples pixels";
  EXPECT_EQ(C().textOffsetY, 0.0f);
  EXPECT_EQ(C().textureCacheManaged, 1);
  EXPECT_EQ(C().capRgbColourKey, 1);
  EXPECT_EQ(C().capFilteredColourKey, 0);
  EXPECT_EQ(C().capSpecular, 0);
  EXPECT_EQ(C().bestMinFilter, 4);
  EXPECT_EQ(C().glide->windowStatus, 2);
}

TEST_F(GlideContext, WindowOpenRetriesRefreshRates) {
  // Three tries are made in all. With two failures the third try opens the window; with three
  // failures no try is left and the start fails. Both cases log the same three calls.
  for (int failures : {2, 3}) {
    board.failWindowOpens = failures;
    glideboard::Configure(board);
    glideboard::SetLogging(true);
    glideboard::Log().clear();
    bool ok = glidetest::Create(&context_);
    EXPECT_EQ(ok, failures < 3);
    std::vector<std::string> opens;
    for (const auto& l : glideboard::Log())
      if (l.rfind("grSstWinOpen", 0) == 0) opens.push_back(l);
    // The second number is the refresh rate: it is tried twice as 1 and then once as 0, with the
    // other arguments unchanged.
    EXPECT_EQ(opens, (std::vector<std::string>{"grSstWinOpen 7 1 0 0 2 1", "grSstWinOpen 7 1 0 0 2 1",
                                               "grSstWinOpen 7 0 0 0 2 1"}));
    if (ok) GXDestroyContext(&context_);
  }
}

// ---- render states -----------------------------------------------------------------------

TEST_F(GlideContext, RenderStatesBecomeBoardCalls) {
  struct Case {
    int state;
    uint32_t value;
    const char* call;
  };
  Open();
  glideboard::SetLogging(true);
  // grTexClampMode carries both directions in one call, so V is fixed first and only the U number
  // differs between the two address cases.
  GXSetState(GX_RS_ADDRESS_V, 1);
  // The rows share one context, so the order matters where a call carries two states: the
  // magnification row expects the minification number 1 that the row before it left behind. Depth
  // functions are sent as the state minus one, 4 becoming 3 and 8 becoming 7.
  for (Case k : {Case{GX_RS_DEPTH_FUNC, 4, "grDepthBufferFunction 3"}, Case{GX_RS_DEPTH_FUNC, 8, "grDepthBufferFunction 7"},
                 Case{GX_RS_ADDRESS_U, 2, "grTexClampMode 0 1 0"}, Case{GX_RS_ADDRESS_U, 1, "grTexClampMode 0 0 0"},
                 Case{GX_RS_MIN_FILTER, 2, "grTexMipMapMode 0 0 0"}, Case{GX_RS_MIN_FILTER, 3, "grTexMipMapMode 0 1 0"},
                 Case{GX_RS_MIN_FILTER, 3, "grTexFilterMode 0 1 1"}, Case{GX_RS_MAG_FILTER, 7, "grTexFilterMode 0 1 0"},
                 Case{GX_RS_DEPTH_BIAS, 3, "grDepthBiasLevel -3"}, Case{GX_RS_DITHER, 0, "grDitherMode 0"},
                 Case{GX_RS_COLOUR_MASK, 0, "grColorMask 0 1"}}) {
    GXSetState(k.state, k.value + 1);  // something else first, so that the value is a change
    C().ApplyStates(0);
    // The mark is taken after the other value has been applied, so a match can only come from the
    // change to the value under test.
    size_t from = glideboard::Log().size();
    GXSetState(k.state, k.value);
    C().ApplyStates(0);
    auto log = LogFrom(from);
    EXPECT_NE(std::find(log.begin(), log.end(), k.call), log.end()) << k.call;
  }
  size_t from = glideboard::Log().size();
  // The last depth function applied above was 8, so 0 is a real change and the missing call is not
  // just a repeated value being skipped.
  GXSetState(GX_RS_DEPTH_FUNC, 0);
  C().ApplyStates(0);
  EXPECT_EQ(Count(LogFrom(from), "grDepthBufferFunction"), 0) << "depth function 0 sends nothing";
}

TEST_F(GlideContext, VertexSnapFollowsState15) {
  Open();
  struct Case {
    uint32_t snap;
    float in, out;
  };
  // With snap 1 a coordinate goes to the nearest sixteenth: 100.04 x 16 = 1600.64, rounded to
  // 1601, is 100.0625. With snap 0 it goes to a whole number and halves go to the even one, so
  // 100.5 gives 100 while 101.5 gives 102.
  for (Case k : {Case{1, 100.04f, 100.0625f}, Case{0, 100.04f, 100.0f}, Case{1, 100.5f, 100.5f},
                 Case{0, 100.5f, 100.0f}, Case{0, 101.5f, 102.0f}}) {
    GXSetState(GX_RS_SNAP, k.snap);
    C().ApplyStates(0);
    EXPECT_EQ(GXGlideSnap(k.in), k.out) << k.snap << " " << k.in;
  }
}

TEST_F(GlideContext, LargestTextureSizeIsClampedToWhatTheBoardHolds) {
  Open();
  AddTexture("big", 512, 0xFF0000, 0x00FF00);
  GXSetState(GX_RS_MAX_TEXTURE_SIZE, 10);
  GXTexture* t = GXLoadTexture("big", 6, 0);
  ASSERT_NE(t, &C().nullTexture);
  // A size code is one more than the power of two, so 9 means 256 texels and the 10 asked for
  // means 512. The 512 file is therefore loaded at half size.
  EXPECT_EQ(t->sizeCode, 9);
  EXPECT_EQ(t->width, 256);
  EXPECT_EQ(GXGetState(GX_RS_MAX_TEXTURE_SIZE), 9u);
  // The load above lowered the state itself to 9. Setting it to 10 again shows that ApplyStates
  // clamps it too, with no texture load involved.
  GXSetState(GX_RS_MAX_TEXTURE_SIZE, 10);
  C().ApplyStates(0);
  EXPECT_EQ(GXGetState(GX_RS_MAX_TEXTURE_SIZE), 9u);
}

// ---- drawing -------------------------------------------------------------------------------

class GlideDraw : public GlideContext {
 protected:
  void SetUp() override {
    Open();
    GXBeginFrame(0, 0, 639, 479);
    GXClear(0xFF000000u, 3);
    GXSetState(GX_RS_DITHER, 0);  // exact colours: two dithered passes can both round down
    C().ApplyStates(0);
  }
  // Builds a vertex at w = 1 and mid depth. The value-initialised struct leaves the texture
  // coordinates at zero, and callers that need others set them afterwards.
  static GXScreenVertex V(float x, float y, uint32_t diffuse, uint32_t specular) {
    GXScreenVertex v{};
    v.x = x, v.y = y, v.z = 0.5f, v.rhw = 1.0f;
    v.colour0 = diffuse;
    v.colour1 = specular;
    return v;
  }
  void Blend(uint32_t mode) {
    GXSetState(GX_RS_BLEND, mode);
    C().ApplyStates(0);
  }
  // Reads the buffer being drawn to, so the tests need no swap before looking at a pixel. The mask
  // drops the top byte and leaves plain red, green and blue.
  static uint32_t Pixel(int x, int y) { return raster::ReadPixel(glideboard::ColourBuffer(1), x, y) & 0xFFFFFF; }
  // The whole texture on a square of white vertices from (x, y), in the opaque mode.
  void DrawTexturedSquare(GXTexture* t, float x, float y, float side) {
    // The texture has to be bound before the draw and stays pushed until after it. Blend() also
    // runs ApplyStates, so filter states a test has set just before reach the board here at the
    // latest.
    GXPushTexture(t);
    GXTextureCacheBind(0);
    Blend(0);
    GXScreenVertex v[4] = {V(x, y, 0xFFFFFFFFu, 0), V(x + side, y, 0xFFFFFFFFu, 0),
                           V(x + side, y + side, 0xFFFFFFFFu, 0), V(x, y + side, 0xFFFFFFFFu, 0)};
    // Only the right-hand corners get u = 1 and only the lower ones v = 1; the remaining
    // coordinates are already zero from V().
    v[1].u = v[2].u = 1.0f;
    v[2].v = v[3].v = 1.0f;
    uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    C().DrawTriangles(v, 4, idx, 6);
    GXPopTexture();
  }
};

// Numbers of primitives drawn between the set-ups of the specular pass: normal runs and
// passes alternate, starting with a normal run.
std::vector<int> Runs(const std::vector<std::string>& log, const char* draw) {
  std::vector<int> runs{0};
  for (const auto& l : log) {
    // The first function adds the source to what is in the buffer and the second replaces it, so
    // either one marks a change of pass. Two set-ups without a draw between them leave a zero run,
    // which is removed at the end: draw, draw, add, draw, draw, replace gives {2, 2}.
    if (l == "grAlphaBlendFunction 4 4 4 0" || l == "grAlphaBlendFunction 4 0 4 0") runs.push_back(0);
    else if (l == draw) ++runs.back();
  }
  runs.erase(std::remove(runs.begin(), runs.end(), 0), runs.end());
  return runs;
}

TEST_F(GlideDraw, SpecularPassRunsWhenItsQueueIsFullAndAtTheEnd) {
  struct Case {
    int kind;  // 0 triangles, 1 lines, 2 points
    int count;
    std::vector<int> runs;
  };
  std::vector<GXScreenVertex> v;
  // The specular colour is not black, so there is something for the second pass to add.
  for (int i = 0; i < 1000; ++i) v.push_back(V(float(i % 600), float(i / 600 * 10 + 5), 0xFF808080u, 0x00101010u));
  std::vector<uint16_t> idx;
  // The indices stay below 900 and so inside the 1000 vertices. The longest list used is 301
  // triangles x 3 = 903 entries.
  for (int i = 0; i < 1000; ++i) idx.push_back(uint16_t(i % 900));
  glideboard::SetLogging(true);
  // The queue holds 300 vertices: 100 triangles, 150 lines or 300 points. Each case draws one
  // primitive more than a multiple of that, so the expected runs are full queues, each followed by
  // its specular pass, and then a single primitive with its own pass.
  for (const Case& k : {Case{0, 301, {100, 100, 100, 100, 100, 100, 1, 1}}, Case{1, 151, {150, 150, 1, 1}},
                        Case{2, 301, {300, 300, 1, 1}}}) {
    Blend(1);
    size_t from = glideboard::Log().size();
    int per = k.kind == 0 ? 3 : k.kind == 1 ? 2 : 1;
    auto slot = k.kind == 0 ? C().DrawTriangles : k.kind == 1 ? C().DrawLines : C().DrawPoints;
    slot(v.data(), int(v.size()), idx.data(), k.count * per);
    const char* draw = k.kind == 0 ? "grDrawTriangle" : k.kind == 1 ? "grDrawLine" : "grDrawPoint";
    EXPECT_EQ(Runs(LogFrom(from), draw), k.runs) << draw;
  }
  // Blend mode 2 has no specular pass.
  Blend(2);
  size_t from = glideboard::Log().size();
  C().DrawTriangles(v.data(), int(v.size()), idx.data(), 30);
  // Thirty indices are ten triangles; a second pass would bring the count to twenty.
  EXPECT_EQ(Count(LogFrom(from), "grDrawTriangle"), 10);
}

TEST_F(GlideDraw, SpecularColourIsAddedInBothOpaqueModes) {
  for (uint32_t mode : {0u, 1u}) {
    GXClear(0xFF000000u, 3);
    Blend(mode);
    GXScreenVertex v[3] = {V(50, 50, 0xFF404040u, 0x00302010u), V(200, 50, 0xFF404040u, 0x00302010u),
                           V(50, 200, 0xFF404040u, 0x00302010u)};
    uint16_t idx[3] = {0, 1, 2};
    C().DrawTriangles(v, 3, idx, 3);
    uint32_t p = Pixel(80, 80);
    // The sums per channel are 0x40 + 0x30, 0x40 + 0x20 and 0x40 + 0x10. The tolerance of 8 is
    // about one step of a five-bit colour channel.
    EXPECT_NEAR(int(p >> 16), 0x70, 8) << mode;
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x60, 8) << mode;
    EXPECT_NEAR(int(p & 0xFF), 0x50, 8) << mode;
  }
}

TEST_F(GlideDraw, TriangleAlphaIsForcedOpaqueInModes0And1) {
  struct Case {
    uint32_t mode;
    float alpha;
  };
  // In modes 0 and 1 the vertex alpha 0x20 is replaced by 255 and the pixel comes out white. Mode
  // 2 blends with the alpha as given, so white over black leaves about 0x20.
  for (Case k : {Case{0, 255}, Case{1, 255}, Case{2, 0x20}}) {
    Blend(k.mode);
    // The conversion shows in what the board blends: white at alpha 0x20 over black.
    GXScreenVertex tri[3] = {V(10, 10, 0x20FFFFFFu, 0), V(20, 10, 0x20FFFFFFu, 0), V(10, 20, 0x20FFFFFFu, 0)};
    uint16_t idx[3] = {0, 1, 2};
    GXClear(0xFF000000u, 3);
    C().DrawTriangles(tri, 3, idx, 3);
    uint32_t p = Pixel(12, 12);
    EXPECT_NEAR(int(p >> 16), k.alpha == 255 ? 255 : 0x20, 10) << k.mode;
  }
}

// The specular colour added by the second pass fades with the fog (towards black) as on the
// other back-ends, and the fog colour comes back afterwards.
TEST_F(GlideDraw, SpecularPassFadesWithTheFog) {
  C().SetFog(2, 0.0f, 0.0f, 0.0f, 0, 0, 0.01f);  // black fog; at w = 64 about 47% fog
  for (uint32_t mode : {0u, 1u}) {
    Blend(mode);
    GXClear(0xFF000000u, 3);
    GXScreenVertex tri[3] = {V(10, 10, 0xFF000000u, 0x00FF0000u), V(60, 10, 0xFF000000u, 0x00FF0000u),
                             V(10, 60, 0xFF000000u, 0x00FF0000u)};
    // A reciprocal of 1/64 puts the triangle at w = 64, where fog of density 0.01 leaves
    // exp(-0.64), about 0.527, of the colour: 0.527 x 255 is roughly 134. The diffuse colour is
    // black, so all the red comes from the specular pass.
    for (auto& v : tri) v.rhw = 1.0f / 64.0f;
    uint16_t idx[3] = {0, 1, 2};
    glideboard::SetLogging(true);
    size_t from = glideboard::Log().size();
    C().DrawTriangles(tri, 3, idx, 3);
    EXPECT_NEAR(int(Pixel(15, 15) >> 16), 134, 8) << "mode " << mode << ": red faded by the fog, not 255";
    auto log = LogFrom(from);
    EXPECT_EQ(Count(log, "grFogMode"), 0) << mode;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "grFogColorValue 0") << "the fog colour is restored (black here)";
    // One call sets black for the added pass and the other restores the fog colour, which here is
    // black as well. Black is needed because the pass adds to the buffer: any other fog colour
    // would be added to the picture a second time.
    EXPECT_EQ(Count(log, "grFogColorValue 0"), 2) << mode;
  }
  // With black fog the set-up and the restoring call look the same. White fog tells them apart,
  // since only the restoring call can send 0xFFFFFF, which is 16777215.
  C().SetFog(2, 1.0f, 1.0f, 1.0f, 0, 0, 0.01f);
  size_t from = glideboard::Log().size();
  GXScreenVertex tri[3] = {V(10, 10, 0xFF000000u, 0x00FF0000u), V(60, 10, 0xFF000000u, 0x00FF0000u),
                           V(10, 60, 0xFF000000u, 0x00FF0000u)};
  uint16_t idx[3] = {0, 1, 2};
  C().DrawTriangles(tri, 3, idx, 3);
  auto log = LogFrom(from);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "grFogColorValue 16777215") << "white comes back after the pass";
  C().SetFog(0, 0, 0, 0, 0, 0, 0);
}

TEST_F(GlideDraw, TextureCoordinatesSpanTheBoardsTwoHundredFiftySixTexels) {
  Blend(1);
  GXScreenVertex v[3] = {V(10, 10, 0x00FFFFFFu, 0), V(20, 10, 0x00FFFFFFu, 0), V(10, 20, 0x00FFFFFFu, 0)};
  v[0].u = 0.0f, v[1].u = 1.0f;
  v[0].v = 0.25f, v[1].v = 1.0f;
  v[0].rhw = v[1].rhw = v[2].rhw = 0.5f;
  uint16_t idx[3] = {0, 1, 2};
  for (int kind : {0, 1, 2}) {  // triangle, line, point
    auto slot = kind == 0 ? C().DrawTriangles : kind == 1 ? C().DrawLines : C().DrawPoints;
    slot(v, 3, idx, kind == 0 ? 3 : kind == 1 ? 2 : 1);
    const GlideVertex* last = glideboard::LastPrimitive();
    // The board takes coordinates scaled to 256 texels and already multiplied by the reciprocal w:
    // v = 0.25 gives 0.25 x 256 x 0.5 = 32, and u = 1 gives 128.
    EXPECT_EQ(last[0].tmu[0].sow, 0.0f) << kind;
    EXPECT_EQ(last[0].tmu[0].tow, 32.0f) << kind;
    // A point has only one vertex, so the second entry is looked at for triangles and lines only.
    if (kind < 2) EXPECT_EQ(last[1].tmu[0].sow, 128.0f) << kind;
    if (kind < 2) EXPECT_EQ(last[1].tmu[0].tow, 128.0f) << kind;
    EXPECT_EQ(last[0].a, kind == 0 ? 255.0f : 0.0f) << "only triangles are forced opaque";
    EXPECT_EQ(last[0].oow, 0.5f);
  }
}

// A texture drawn texel for texel shows every texel on its own pixel: no column of the next
// texel creeps in (bars between glyphs) and nothing drifts across the width.
TEST_F(GlideDraw, ATextureDrawnTexelForTexelShowsEveryTexel) {
  datakit::Bmp8 pic = datakit::MakeTexture(64, false, 0xFF0000, 0x0000FF);
  // Neighbouring texels always differ, so a sample that is off by one texel in x or y shows the
  // wrong colour.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pic.At(x, y) = uint8_t(1 + ((x + y) & 1));  // a checker of single texels
  glidetest::Files()["one.bmp"] = datakit::EncodeBmp8(pic);
  GXTexture* t = GXLoadTexture("one", 6, 0);
  GXSetState(GX_RS_MAG_FILTER, 1);
  GXSetState(GX_RS_MIN_FILTER, 1);
  // A square of 64 pixels for 64 texels maps one texel to one pixel. Even sums of x and y are
  // entry 1, red, and odd sums are entry 2, blue.
  DrawTexturedSquare(t, 100, 100, 64);
  int wrong = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) wrong += Pixel(100 + x, 100 + y) != ((x + y) & 1 ? 0x0000FFu : 0xFF0000u);
  EXPECT_EQ(wrong, 0) << "pixels showing another texel than their own";
}

TEST_F(GlideDraw, ClearOfDepthOnlyKeepsColourAndRestoresTheMasks) {
  GXClear(0xFF00FF00u, 1);
  glideboard::SetLogging(true);
  size_t from = glideboard::Log().size();
  // Flag 1 clears colour and flag 2 depth. The colour passed here is red on purpose: if the clear
  // reached the colour buffer, the green from the line before would be gone.
  GXClear(0xFFFF0000u, 2);
  EXPECT_EQ(Pixel(5, 5), 0x00FF00u);
  auto log = LogFrom(from);
  // The lines below index up to log[3], so a shorter log has to stop the test here. The colour
  // mask must go off before the clear, because the board's clear writes both buffers and only the
  // masks hold one back.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "grColorMask 0 0");
  EXPECT_EQ(log[1], "grDepthMask 1");
  EXPECT_EQ(log[3], "grColorMask 1 1") << "the colour mask is back to what state 3 says";
}

TEST_F(GlideDraw, FogModeOneKeepsTheBoardsFogButIsRecorded) {
  glideboard::SetLogging(true);
  C().SetFog(3, 0.5f, 0.25f, 1.0f, 0, 0, 0.01f);
  EXPECT_EQ(glideboard::LastFogDensity(), 0.01f);
  size_t from = glideboard::Log().size();
  C().SetFog(1, 0, 0, 0, 0, 0, 0.5f);
  // Mode 1 sends nothing, yet the context takes over the new mode and density, so from here on the
  // context's fields and the board's fog differ until the next SetFog.
  EXPECT_TRUE(LogFrom(from).empty());
  EXPECT_EQ(C().fogMode, 1);
  EXPECT_EQ(C().fogDensity, 0.5f);
  C().SetFog(2, 0.5f, 0.25f, 1.0f, 0, 0, 0.02f);
  auto log = LogFrom(from);
  // Channels are scaled to 255 and rounded: 0.5 gives 0x80, 0.25 gives 0x40 and 1 gives 0xFF.
  EXPECT_NE(std::find(log.begin(), log.end(), "grFogColorValue 8405247"), log.end());  // 0x8040FF
  EXPECT_EQ(log.back(), "grFogMode 2");
}

TEST_F(GlideDraw, FrameBufferReadCopiesWholeWordsThenAHalfWord) {
  GXClear(0xFFFFFFFFu, 1);
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  ASSERT_EQ(C().LockFB(&lock, &format, 1, 0), -1);
  EXPECT_EQ(format.code, 6);
  uint8_t out[8];
  // The filler differs from the white being read, so a byte that was not written can be told from
  // one that was.
  std::memset(out, 0xAB, sizeof out);
  // Seven bytes are asked for from pixel (3, 4). One word of four and one half word of two are
  // copied, and the odd seventh byte stays untouched in out.
  C().ReadFB(&lock, 3, 4, 7, out);
  C().UnlockFB(&lock);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 0xFF) << i;
  EXPECT_EQ(out[6], 0xAB);
}

// ---- textures ------------------------------------------------------------------------------

TEST_F(GlideDraw, PaletteIsDownloadedOnlyWhenItChanges) {
  AddTexture("pa", 16, 0xFF0000, 0x0000FF);
  AddTexture("pb", 16, 0x00FF00, 0xFFFFFF);
  GXTexture* a = GXLoadTexture("pa", 18, 0);
  GXTexture* b = GXLoadTexture("pb", 18, 0);
  ASSERT_EQ(a->format.code, 18);
  glideboard::SetLogging(true);
  size_t from = glideboard::Log().size();
  auto bind = [](GXTexture* t, int force) {
    GXPushTexture(t);
    GXTextureCacheBind(force);
    GXPopTexture();
  };
  bind(a, 0);
  bind(b, 0);
  bind(a, 0);
  // Only the last palette sent counts as present, so going back to the first texture costs a third
  // download.
  EXPECT_EQ(Count(LogFrom(from), "grTexDownloadTable"), 3) << "alternating textures";
  bind(a, 1);
  EXPECT_EQ(Count(LogFrom(from), "grTexDownloadTable"), 3) << "the same palette twice in a frame";
  // Both repeated binds pass force = 1, so the new frame is the only difference between the bind
  // that sends no palette and the one that does.
  GXBeginFrame(0, 0, 639, 479);
  bind(a, 1);
  EXPECT_EQ(Count(LogFrom(from), "grTexDownloadTable"), 4) << "a new frame forgets the last palette";
}

TEST_F(GlideDraw, TexturedTriangleShowsTheTexelsAndTheKeyRemovesTexels) {
  // The kit's texture: a checker of entries 1 and 2; entry 0 (magenta) is the key.
  datakit::Bmp8 pic = datakit::MakeTexture(16, false, 0xFF0000, 0x0000FF);
  // The texture is 16 rows high and is drawn 256 pixels high, so these eight rows cover pixel rows
  // 0 to 127. Pixel (100, 40) falls in the keyed half and row 200 in the solid half.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) pic.At(x, y) = 0;  // top half keyed
  glidetest::Files()["tk.bmp"] = datakit::EncodeBmp8(pic);
  GXTexture* t = GXLoadTexture("tk", 6, 0);
  GXClear(0xFF00FF00u, 3);
  DrawTexturedSquare(t, 0, 0, 256);
  EXPECT_EQ(Pixel(100, 40), 0x00FF00u) << "keyed texels leave the clear colour";
  std::vector<uint32_t> seen;
  // Each texel is 16 pixels wide, so starting at 8 and stepping by 16 samples the middle of every
  // column.
  for (int x = 8; x < 256; x += 16) seen.push_back(Pixel(x, 200));
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0xFF0000u), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0x0000FFu), seen.end());
  EXPECT_TRUE(t->resident);
}

TEST_F(GlideDraw, LockedLevelsBlockBindingAndLevelsSitInTheChain) {
  AddTexture("mip", 64, 0xFF0000, 0x0000FF, true);
  GXTexture* t = GXLoadTexture("mip", 6, GX_TEXLOAD_MIPMAPPED);
  ASSERT_EQ(t->sizeCode, 7);
  auto* part = static_cast<GXTextureGlide*>(t->backend);
  GXImage image;
  ASSERT_EQ(C().LockTexture(&image, t, 0, 4), -1);
  // The levels lie one after another from the largest down. Size code 4 is the 8 x 8 level, behind
  // those of 64, 32 and 16: (4096 + 1024 + 256) texels x 2 bytes = 10752.
  EXPECT_EQ(image.pixels - static_cast<uint8_t*>(part->info.data), 10752);
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.pitch, 16);
  glideboard::SetLogging(true);
  size_t from = glideboard::Log().size();
  // Level 4 is still locked, so SetTexture gives up with 6 and sends no grTexSource. The unlock
  // afterwards has to name the same level.
  EXPECT_EQ(C().SetTexture(t), 6);
  EXPECT_EQ(Count(LogFrom(from), "grTexSource"), 0);
  C().UnLockTexture(t, 4);
  EXPECT_EQ(C().LockTexture(&image, t, 0, 8), 1) << "a level above the top is not in the chain";
  t->pinned = 1;
  EXPECT_EQ(C().LockTexture(&image, t, 2, 7), 5);
  // A pinned texture still downloads from its own image.
  ASSERT_EQ(C().LoadVideoTexture(t, 1, 7), -1);
  // The full chain of a 64 texel texture has seven levels: 64, 32, 16, 8, 4, 2 and 1.
  EXPECT_EQ(t->residentLevelCount, 7);
  const auto& memory = glideboard::TextureMemory(part->glideUnit);
  // Only the top level is compared, 64 x 64 texels of two bytes, at the address the texture was
  // given in its unit's memory.
  EXPECT_EQ(std::memcmp(memory.data() + part->start, part->info.data, 64 * 64 * 2), 0);
  t->pinned = 0;
  // LoadVideoTexture was called directly instead of through GXTextureCacheBind, so the test takes
  // the texture off the board itself.
  C().EvictTexture(t);
}

TEST_F(GlideDraw, SwitchingFromTheNullTextureSendsTheBlendModeBeforeBinding) {
  AddTexture("sw", 16, 0xFF0000, 0x0000FF);
  GXTexture* t = GXLoadTexture("sw", 6, 0);
  glideboard::SetLogging(true);
  size_t from = glideboard::Log().size();
  GXPushTexture(t);
  GXTextureCacheBind(0);
  GXPopTexture();
  auto log = LogFrom(from);
  auto combine = std::find(log.begin(), log.end(), "grColorCombine 3 1 0 1 0");
  auto source = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("grTexSource", 0) == 0; });
  // Both calls must have been found before their positions are compared; otherwise a missing
  // grTexSource would count as the end of the log and the order check could pass.
  ASSERT_NE(combine, log.end());
  ASSERT_NE(source, log.end());
  EXPECT_LT(combine - log.begin(), source - log.begin());
}

}  // namespace

namespace {

using glidetest::AddTexture;
using glidetest::GlideContext;

// Does the same as Count() above. It needs another name because both unnamed namespaces in a
// source file are one and the same, so a second Count() with this signature would be a
// redefinition.
int CountLines(const std::vector<std::string>& log, const std::string& prefix) {
  return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

void Bind(GXTexture* t) {
  GXPushTexture(t);
  GXTextureCacheBind(0);
  GXPopTexture();
}

TEST_F(GlideContext, ShortTextureMemoryEvictsOlderTexturesAndRetries) {
  // With a single unit all five textures compete for the same memory, of which a 64 x 64 texture
  // takes 64 x 64 x 2 = 8192 bytes.
  board.texelUnits = 1;
  board.texMax[0] = 3 * 8192;  // room for three 64 x 64 textures of 16 bits
  Open();
  std::vector<GXTexture*> textures;
  for (int i = 0; i < 5; ++i) {
    std::string name = "t" + std::to_string(i);
    AddTexture(name, 64, 0x102030u * uint32_t(i + 1), 0xFFFFFF);
    textures.push_back(GXLoadTexture(name.c_str(), 6, 0));
  }
  for (GXTexture* t : textures) {
    Bind(t);
    // Residence is checked straight after each bind, because a later bind may push this texture
    // out again.
    EXPECT_TRUE(t->resident) << t->name;
  }
  int resident = 0;
  for (GXTexture* t : textures) resident += t->resident;
  EXPECT_LE(resident, 3);
  EXPECT_LE(C().residentBytes, 3u * 8192u);
}

TEST_F(GlideContext, TextureAskedForTheSecondUnitIsBoundThere) {
  board.texelUnits = 2;
  Open();
  AddTexture("second", 16, 0xFF0000, 0x00FF00);
  GXTexture* t = GXLoadTexture("second", 18, GX_TEXLOAD_UNIT1);
  // Logging starts after the load, so the downloads counted below belong to the bind.
  glideboard::SetLogging(true);
  Bind(t);
  auto& log = glideboard::Log();
  EXPECT_EQ(t->textureUnitUsed, 1);
  // The space after the 1 closes the unit number, so the prefix matches unit 1 alone. The detail
  // control call below goes to unit 0 although the texture sits on unit 1.
  EXPECT_EQ(CountLines(log, "grTexSource 1 "), 1);
  EXPECT_EQ(CountLines(log, "grTexDetailControl 0 31 7 1"), 1);
  EXPECT_EQ(CountLines(log, "grTexDownloadTable 1 2"), 1);
  EXPECT_EQ(CountLines(log, "grTexDownloadMipMapLevel 1 "), 1);
}

TEST_F(GlideContext, DisplayClosesAndReopensWithItsStates) {
  Open();
  AddTexture("c", 16, 0xFF0000, 0x00FF00);
  GXTexture* t = GXLoadTexture("c", 6, 0);
  Bind(t);
  ASSERT_TRUE(t->resident);
  C().CloseDisplay();
  EXPECT_FALSE(t->resident) << "every texture leaves the board";
  EXPECT_FALSE(glideboard::WindowOpen());
  // Logging starts only after the close, so the depth function counted below was sent by
  // ReopenDisplay, although no state was set in between.
  glideboard::SetLogging(true);
  EXPECT_EQ(C().ReopenDisplay(), 1);
  EXPECT_TRUE(glideboard::WindowOpen());
  EXPECT_EQ(glideboard::WindowWidth(), 640);
  EXPECT_EQ(CountLines(glideboard::Log(), "grDepthBufferFunction 3"), 1) << "states sent again";
}

}  // namespace
