// The 3D display start-up: screen sizes by Resolution, the renderer attempts by 3DAPI on a
// back-end that fails on demand, the display-mode look-up and the pixel-format reading.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/config.h"
#include "app/mem.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "flight/gfxstart.h"
#include "gx/recording_backend.h"
#include "platform/ddraw.h"
#include "render/model.h"

namespace {

// The equality operator lets whole lists of attempts be compared with EXPECT_EQ.
struct Attempt {
  int api;
  uint32_t flags;
  bool operator==(const Attempt& o) const { return api == o.api && flags == o.flags; }
};
std::vector<Attempt> Attempts;

// The attempt is logged before the recording back-end decides the outcome, so failed starts appear
// in the list as well as successful ones.
int RecordAttempt(GXC* c, int width, int height, int depth, int option) {
  Attempts.push_back({c->api, c->deviceFlags});
  return RecordingStart(c, width, height, depth, option);
}

class GfxStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fast style runs the fatal statement in a child forked from the running test, so the
    // settings and scripted results made so far hold there too.
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_EQ(MemInit(), 1);
    PoolSimShapeData = PoolCreateFixed(sizeof(Model), 100, 0);
    PoolSimShapeOther = PoolCreate(0);
    ConfigSetDefaults();
    // Every back-end slot gets the recorder, so an attempt is logged whichever renderer the
    // start-up code picks.
    for (auto& start : GXBackendStarts) start = RecordAttempt;
    Recording.Reset();
    Attempts.clear();
    // A zero override leaves the screen size to the Resolution setting.
    GfxScreenSizeOverride[0] = GfxScreenSizeOverride[1] = 0;
  }
  void TearDown() override {
    // A test that calls GfxStart itself leaves the context open, so it is closed here while the
    // memory system is still up.
    if (GXCurrentContext == &GfxContext) GXDestroyContext(&GfxContext);
    GXCurrentContext = nullptr;
    ModelCacheForget();
    MemShutdown();
    // These globals outlive the fixture and would otherwise point into memory that MemShutdown has
    // released.
    PoolQ5GX = PoolSimShapeData = PoolSimShapeOther = nullptr;
    GfxModeCount = 0;
  }
  // Starts the display with the start results scripted (1 opens, 0 fails) and closes it again.
  int Start(std::vector<int> results) {
    // The results are used up one per back-end start, not one per call of GfxStart. An empty list
    // lets the first start open.
    Recording.startResults = std::move(results);
    int ok = GfxStart();
    // Closing the context and releasing its pool here lets a test call Start in a loop, each time
    // from a closed display.
    if (GXCurrentContext == &GfxContext) GXDestroyContext(&GfxContext);
    if (PoolQ5GX) MemPoolRelease(PoolQ5GX);
    PoolQ5GX = nullptr;
    return ok;
  }
};

TEST_F(GfxStartTest, ScreenSizeByResolutionAndAnUnknownCodeOpensAt640x480) {
  struct Case {
    int resolution, width, height;
  } cases[] = {{0, 640, 480}, {1, 800, 600}, {2, 1024, 768}, {90, 960, 720}, {3, 640, 480}, {-7, 640, 480}};
  for (const Case& c : cases) {
    ConfigValues.resolution = c.resolution;
    ASSERT_EQ(Start({}), 1) << c.resolution;
    EXPECT_EQ(GfxScreenWidth, c.width) << c.resolution;
    EXPECT_EQ(GfxScreenHeight, c.height) << c.resolution;
    EXPECT_EQ(GfxContext.displayWidth, c.width) << c.resolution;
  }
  int w = 0, h = 0;
  EXPECT_FALSE(GfxScreenSizeOf(3, &w, &h));  // the table itself knows no code 3
  // The resolution is still -7 from the last case, which alone would give 640x480, so 160x120 can
  // only come from the override.
  GfxScreenSizeOverride[0] = 160, GfxScreenSizeOverride[1] = 120;
  ASSERT_EQ(Start({}), 1);
  EXPECT_EQ(GfxScreenWidth, 160);
  EXPECT_EQ(GfxScreenHeight, 120);
}

TEST_F(GfxStartTest, RendererAttemptsBy3DApiWithTheRetryOnThePrimaryDevice) {
  const Attempt d3dPrimary{0, 0x0a}, d3dSoftware{0, 0x09};
  // One Direct3D attempt can take two starts, since a failed hardware start falls back to
  // software. Setting 4 with results 0, 0, 1 therefore fails on both, retries on the primary
  // device and opens at the third start.
  struct Case {
    int api3D;
    std::vector<int> results;
    int ok;
    std::vector<Attempt> attempts;  // every start of a back-end, the layer's own fallbacks included
  } cases[] = {
      {1, {1}, 1, {d3dPrimary}},
      {1, {0, 0}, 0, {d3dPrimary, d3dSoftware}},  // one attempt only
      {4, {0, 0, 1}, 1, {d3dPrimary, d3dSoftware, d3dPrimary}},
      {4, {0, 0, 0, 0}, 0, {d3dPrimary, d3dSoftware, d3dPrimary, d3dSoftware}},
      {99, {1}, 1, {d3dPrimary}},
      {2, {1}, 1, {{0, 0x12}}},
      {3, {1}, 1, {{1, 0}}},
      {3, {0, 1}, 1, {{1, 0}, d3dPrimary}},  // the board fails: the primary device, hardware
      {5, {1}, 1, {{2, 1}}},
      {5, {0, 0, 0}, 0, {{2, 1}, d3dPrimary, d3dSoftware}},
  };
  for (const Case& c : cases) {
    ConfigValues.api3D = c.api3D;
    Attempts.clear();
    Recording.Reset();
    EXPECT_EQ(Start(c.results), c.ok) << c.api3D;
    // Comparing the full lists checks the order of the attempts and also that none follows a
    // success.
    EXPECT_EQ(Attempts, c.attempts) << c.api3D;
  }
}

TEST_F(GfxStartTest, FontsAndGammaAreSetOnTheNewContext) {
  ConfigValues.api3D = 1;
  ConfigValues.gamma = 2.0f;
  Recording.startResults = {1};
  // GfxStart is called directly because the Start helper would close the context before its fonts
  // and gamma could be examined.
  ASSERT_EQ(GfxStart(), 1);
  EXPECT_EQ(GXCurrentContext, &GfxContext);
  EXPECT_NE(PoolQ5GX, nullptr);
  EXPECT_STREQ(GfxFontReadout.name, "aafont");
  EXPECT_STREQ(GfxFontMap.name, "MAP4");
  EXPECT_GT(GfxContext.gammaRed[64], 64);  // a gamma of 2 lifts the middle tones
  EXPECT_EQ(GfxContext.gammaGreen[64], GfxContext.gammaRed[64]);
  EXPECT_EQ(GfxContext.gammaAlpha[64], 64);  // alpha at 1.0
}

TEST_F(GfxStartTest, SoftwareRenderingAndANoDisplayAtAllAreFatal) {
  ConfigValues.api3D = 0;
  // The exit happens in a child process, so the test goes on to the second case. The text is
  // matched as a pattern against the child's error output.
  EXPECT_EXIT(GfxStart(), ::testing::ExitedWithCode(255), "Software rendering not supported.  Please view");
  ConfigValues.api3D = 1;
  // Setting 1 makes a single attempt of two starts, so two zeros exhaust it. GfxStart then only
  // returns 0, and it is FlightEnter that turns this into the fatal message.
  Recording.startResults = {0, 0};
  EXPECT_EXIT(FlightEnter(kStateFlightEnter, 0), ::testing::ExitedWithCode(255),
              "Video mode or video resolution not supported.  Please view README.TXT for instructions.");
}

TEST(GfxModes, FirstMatchingModeOrNone) {
  // The mode table is global and this test has no fixture, so it empties the table both before and
  // after use.
  GfxModeCount = 0;
  EXPECT_EQ(GfxFindMode(800, 600, 16), -1);  // empty table
  GfxAddMode(640, 480, 16);
  GfxAddMode(800, 600, 16);
  GfxAddMode(800, 600, 16);
  GfxAddMode(800, 600, 32);
  // Rows 1 and 2 are identical, and the lower index must win. The duplicate is still stored, which
  // puts the 32-bit mode at index 3.
  EXPECT_EQ(GfxFindMode(800, 600, 16), 1);
  EXPECT_EQ(GfxFindMode(800, 600, 32), 3);
  EXPECT_EQ(GfxFindMode(800, 600, 8), -1);
  // Four modes are already stored, so fifty more would make 54 without the limit.
  for (int i = 0; i < 50; i++) GfxAddMode(1024, 768, 16);
  EXPECT_EQ(GfxModeCount, kGfxModeCapacity);  // the enumeration stops at 40
  GfxModeCount = 0;
}

TEST(GfxPixelFormats, MasksIntoMaximaReductionsAndPositions) {
  dd::DrawObject* draw = nullptr;
  ASSERT_EQ(dd::DisplayCreate(nullptr, &draw), dd::kOk);
  auto surface = [&](uint32_t bits, uint32_t r, uint32_t g, uint32_t b) {
    dd::SurfaceDesc d;
    d.flags = dd::kSdCaps | dd::kSdWidth | dd::kSdHeight | dd::kSdPixelFormat;
    d.width = d.height = 4;
    d.caps = dd::kScOffscreen | dd::kScSystemMemory;
    // A red mask of zero stands for a palettized surface in this helper.
    d.format.flags = r ? dd::kPfRgb : dd::kPfPalette8;
    d.format.bitCount = bits;
    d.format.redMask = r, d.format.greenMask = g, d.format.blueMask = b;
    dd::Surface* s = nullptr;
    EXPECT_EQ(draw->CreateSurface(d, &s), dd::kOk);
    return s;
  };
  struct Case {
    uint32_t r, g, b;
    GfxPixelFormat want;  // blue, green, red in each group
  } cases[] = {
      {0xF800, 0x07E0, 0x001F, {31, 63, 31, 0, 3, 2, 3, 0, 0, 5, 11}},
      {0x7C00, 0x03E0, 0x001F, {31, 31, 31, 0, 3, 3, 3, 0, 0, 5, 10}},
  };
  // The green mask 0x07E0 has six bits starting at bit 5, so its maximum is 63, its reduction from
  // eight bits is 2 and its position is 5. The five-bit mask 0x7C00 gives 31, 3 and 10.
  for (const Case& c : cases) {
    dd::Surface* s = surface(16, c.r, c.g, c.b);
    ASSERT_NE(s, nullptr);
    GfxPixelFormat f;
    // The fill pattern makes any byte that the reader leaves alone recognisable afterwards.
    std::memset(&f, 0xAB, sizeof f);
    ASSERT_TRUE(GfxReadPixelFormat(s, &f));
    EXPECT_EQ(f.blueMax, c.want.blueMax);
    EXPECT_EQ(f.greenMax, c.want.greenMax);
    EXPECT_EQ(f.redMax, c.want.redMax);
    EXPECT_EQ(f.spare1, 0xAB);  // spare bytes are not written
    EXPECT_EQ(f.blueReduction, c.want.blueReduction);
    EXPECT_EQ(f.greenReduction, c.want.greenReduction);
    EXPECT_EQ(f.redReduction, c.want.redReduction);
    EXPECT_EQ(f.spare2, 0xAB);
    EXPECT_EQ(f.bluePosition, c.want.bluePosition);
    EXPECT_EQ(f.greenPosition, c.want.greenPosition);
    EXPECT_EQ(f.redPosition, c.want.redPosition);
    s->Release();
  }
  // A palettized surface has no colour masks: false, the record untouched, no endless search.
  dd::Surface* palettized = surface(8, 0, 0, 0);
  ASSERT_NE(palettized, nullptr);
  {
    GfxPixelFormat f;
    std::memset(&f, 0x5A, sizeof f);
    EXPECT_FALSE(GfxReadPixelFormat(palettized, &f));
    EXPECT_EQ(f.redMax, 0x5A);
    palettized->Release();
  }
  // A null surface must be refused before the output record is touched, since that pointer is null
  // as well.
  EXPECT_FALSE(GfxReadPixelFormat(nullptr, nullptr));
  draw->Release();
}

}  // namespace
