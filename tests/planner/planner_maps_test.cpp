// The planner's map transforms and the keeping in step of its two maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "frontend/planner/planner.h"
#include "gui/guimenus.h"
#include "missions/missionfile.h"
#include "views/input.h"

namespace {

constexpr int kW = 2400, kH = 1546;  // large image
constexpr int kClientW = 600, kClientH = 400;

// A large map at the zoom (the scroll rect 1/zoom of the image) centred at (cx, cy).
GuiImageView LargeView(int zoom, int cx, int cy) {
  // The scroll rect is half-open with right = left + w, so its size is exactly the divided image
  // size even when that is odd. Zoom 5 at (800, 500) gives 480 by 309: left 560, top 346, right
  // 1040, bottom 655.
  GuiImageView v;
  v.rect = {10, 20, 10 + kClientW, 20 + kClientH};
  v.imageWidth = kW, v.imageHeight = kH;
  v.zoom = zoom;
  int w = kW / zoom, h = kH / zoom;
  v.scroll = {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
  return v;
}

TEST(PlannerMaps, TransformsRoundTrip) {
  GuiImageView whole = LargeView(1, kW / 2, kH / 2);
  float origin[3] = {0, 0, 0};
  // Starts at -1 so that the zeros expected below can only come from the call.
  int32_t p[2] = {-1, -1};
  ASSERT_EQ(PlannerWorldToMapIn(&whole, origin, p), 1);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], kClientH) << "z = 0 is the image's bottom row";
  float far[3] = {kPlannerWorldWidth, 0, kPlannerWorldHeight};
  PlannerWorldToMapIn(&whole, far, p);
  EXPECT_EQ(p[0], kClientW);
  EXPECT_EQ(p[1], 0);

  for (int zoom : {1, 5, 12}) {
    // Zoom 1 reuses the centred view, since a full-size scroll rect centred at (800, 500) would
    // start at x = -400, outside the image.
    GuiImageView v = zoom == 1 ? whole : LargeView(zoom, 800, 500);
    for (int32_t x = 0; x <= kClientW; x += 37)
      for (int32_t y = 0; y <= kClientH; y += 29) {
        int32_t in[2] = {x, y}, back[2];
        float world[3] = {0, -7, 0};
        ASSERT_EQ(PlannerMapToWorldIn(&v, in, world), 1);
        EXPECT_EQ(world[1], -7) << "y is not written";
        ASSERT_EQ(PlannerWorldToMapIn(&v, world, back), 1);
        // Points are whole pixels, so the way there and back may round by one.
        EXPECT_LE(std::abs(back[0] - x), 1) << zoom << " " << x << "," << y;
        EXPECT_LE(std::abs(back[1] - y), 1) << zoom << " " << x << "," << y;
      }
  }
}

TEST(PlannerMaps, EmptySizesMoveNothing) {
  // Each case collapses one size of an otherwise valid view to zero; both transforms must then
  // return 0 and leave their output as it was.
  struct Case {
    const char* what;
    void (*spoil)(GuiImageView&);
  } cases[] = {
      {"no scroll width", [](GuiImageView& v) { v.scroll.right = v.scroll.left; }},
      {"no scroll height", [](GuiImageView& v) { v.scroll.bottom = v.scroll.top; }},
      {"no image", [](GuiImageView& v) { v.imageWidth = 0; }},
      {"no image height", [](GuiImageView& v) { v.imageHeight = 0; }},
      {"no window", [](GuiImageView& v) { v.rect.right = v.rect.left; }},
  };
  for (const Case& c : cases) {
    GuiImageView v = LargeView(1, kW / 2, kH / 2);
    c.spoil(v);
    int32_t p[2] = {123, 456};
    float w[3] = {1, 2, 3};
    EXPECT_EQ(PlannerWorldToMapIn(&v, w, p), 0) << c.what;
    EXPECT_EQ(PlannerMapToWorldIn(&v, p, w), 0) << c.what;
    EXPECT_EQ(p[0], 123);
    EXPECT_EQ(w[0], 1);
  }
  // The forms without a view argument work on PlannerLargeMap and must return 0 while it is null.
  PlannerLargeMap = nullptr;
  int32_t p[2] = {5, 5};
  float w[3] = {1, 2, 3};
  EXPECT_EQ(PlannerWorldToMap(w, p), 0);
  EXPECT_EQ(PlannerMapToWorld(p, w), 0);
}

TEST(PlannerMaps, SyncKeepsTheFrameAndTheLargeMapInStep) {
  GuiImageView large = LargeView(5, 800, 500);
  GuiImageView small;
  small.rect = {0, 0, 240, 155};
  small.imageWidth = kW / 10, small.imageHeight = kH / 10;
  PlannerLargeMap = &large;
  PlannerSmallMap = &small;
  MissionZoom = {};
  PlannerSyncMaps(&large);
  // The small image is a tenth of the large one, so the frame is the large scroll rect divided by
  // 10 in whole numbers: {56, 34, 104, 65}.
  EXPECT_EQ(small.scroll, (GuiRect{large.scroll.left / 10, large.scroll.top / 10, large.scroll.right / 10,
                                   large.scroll.bottom / 10}));
  EXPECT_EQ(MissionZoom.present, 1);
  EXPECT_EQ(MissionZoom.level, 5);
  EXPECT_NEAR(MissionZoom.centreX, 800, 1);
  EXPECT_NEAR(MissionZoom.centreY, 500, 1);

  // The small frame dragged: the large map follows its centre.
  small.scroll = {100, 60, 148, 90};
  PlannerSyncMaps(&small);
  // The frame's centre (123.5, 74.5) stands for (1235, 745) on the large image; the tolerance of
  // 10 is one small-map pixel.
  EXPECT_NEAR((large.scroll.left + large.scroll.right - 1) / 2.0, 10 * (100 + 148 - 1) * 0.5, 10);
  EXPECT_NEAR((large.scroll.top + large.scroll.bottom - 1) / 2.0, 10 * (60 + 90 - 1) * 0.5, 10);
  EXPECT_EQ(large.scroll.right - large.scroll.left, kW / 5) << "the size stays";

  // Neither map changed: only the zoom record.
  GuiRect before = large.scroll;
  PlannerSyncMaps(nullptr);
  EXPECT_EQ(large.scroll, before);
  PlannerSmallMap = nullptr;
  // Cleared so that a record written by the earlier calls can't be taken for one written by the
  // next.
  MissionZoom = {};
  PlannerSyncMaps(&large);
  EXPECT_EQ(MissionZoom.present, 0) << "nothing without both maps";
  // The globals point at this test's local views, so both must be null before it returns; the
  // small map's already is.
  PlannerLargeMap = nullptr;
}

TEST(PlannerMaps, ArrowKeysScrollUnlessCtrlOrAltIsHeld) {
  struct Case {
    const char* what;
    uint32_t modifiers;
    bool scrolls;
  } cases[] = {{"none", 0, true},          {"left Shift", 0x100, true},  {"right Shift", 0x200, true},
               {"left Ctrl", 0x400, false}, {"right Ctrl", 0x800, false}, {"both Ctrl", 0xC00, false},
               {"left Alt", 0x1000, false}, {"right Alt", 0x2000, false}};
  struct Key {
    uint32_t scan;
    int dx, dy;
  } keys[] = {{200, 0, -10}, {203, -10, 0}, {205, 10, 0}, {208, 0, 10}};
  for (const Case& c : cases)
    for (const Key& k : keys) {
      // A fresh view for each pair keeps the steps from adding up, and its centre leaves more than
      // 10 pixels to every image edge, so no limit at an edge can shorten a step.
      GuiImageView v = LargeView(5, 800, 500);
      GuiRect before = v.scroll;
      EXPECT_EQ(PlannerLargeMapKey(&v, k.scan, c.modifiers), c.scrolls ? 1 : 0) << c.what << " " << k.scan;
      GuiRect want = before;
      if (c.scrolls) want = {before.left + k.dx, before.top + k.dy, before.right + k.dx, before.bottom + k.dy};
      EXPECT_EQ(v.scroll, want) << c.what << " " << k.scan;
    }
  GuiImageView v = LargeView(5, 800, 500);
  EXPECT_EQ(PlannerLargeMapKey(&v, 0x1E, 0), 0) << "other keys are not the map's";
}

TEST(PlannerMaps, NCentresUnderThePointer) {
  GuiImageView v = LargeView(5, 800, 500);
  // Outside the view: not handled.
  MouseSetPosition(v.rect.right + 5, v.rect.top + 5, 0);
  EXPECT_EQ(PlannerLargeMapKey(&v, 0x31, 0), 0);
  // At the view's right-hand quarter: the centre moves a quarter of the scroll width right.
  int32_t px = v.rect.left + 3 * kClientW / 4, py = v.rect.top + kClientH / 2;
  MouseSetPosition(px, py, 0);
  int32_t x, y, z;
  MouseGetPosition(&x, &y, &z);
  if (x != px || y != py) GTEST_SKIP() << "the pointer is kept to a smaller screen";
  int width = v.scroll.right - v.scroll.left;
  int32_t cx = (v.scroll.left + v.scroll.right - 1) / 2;
  // Shift doesn't block the key. The pointer at (460, 220) is three quarters across the view, so
  // the 480-wide scroll rect moves 120 right and its centre goes from 799 to 919.
  EXPECT_EQ(PlannerLargeMapKey(&v, 0x31, 0x100), 1);
  EXPECT_NEAR((v.scroll.left + v.scroll.right - 1) / 2, cx + width / 4, 1);
  MouseGetPosition(&x, &y, &z);
  // The pointer is moved to the view's middle, (309, 219), and so stays over the image point it
  // had marked.
  EXPECT_EQ(x, (v.rect.left + v.rect.right - 1) / 2);
  EXPECT_EQ(y, (v.rect.top + v.rect.bottom - 1) / 2);
  // The pointer is now inside the view, so this refusal comes from Ctrl and not from the position.
  EXPECT_EQ(PlannerLargeMapKey(&v, 0x31, 0x400), 0);
}

}  // namespace
