// The image view: zoom levels and their re-centring, clamps, the strip redraw of the
// off-screen copy, and clicks passed to the parent.
#include <cstdlib>
#include <vector>

#include "gui/guimenus.h"
#include "gui_fixture.h"
#include "platform/ddraw.h"

namespace {

using guitest::GuiTest;

GuiRect Scroll(const GuiImageView* v) { return v->scroll; }

// Copies the 16-bit pixels out row by row. No bitmap, no surface or a failed lock gives an empty
// vector, so callers must check for that before comparing two results.
std::vector<uint16_t> Pixels(GuiBitmap* b) {
  std::vector<uint16_t> out;
  dd::SurfaceDesc d;
  if (!b || !b->surface || b->surface->Lock(&d, dd::kLockWait | dd::kLockReadOnly) != dd::kOk) return out;
  for (uint32_t y = 0; y < d.height; ++y) {
    // The pitch is in bytes and may be larger than the visible row, so the row address is computed
    // before the cast to pixels.
    auto* row = reinterpret_cast<const uint16_t*>(d.memory + size_t(y) * size_t(d.pitch));
    out.insert(out.end(), row, row + d.width);
  }
  b->surface->Unlock();
  return out;
}

class ImageViewTest : public GuiTest {
 protected:
  // The default rectangle is 400 × 300, and the 4:3 shape is what the expected scroll sizes below
  // come from.
  GuiImageView* View(uint32_t style = kGuiImageViewCopy | kGuiImageViewSurface, const char* name = "bigpicture.bmp",
                     GuiRect r = {100, 100, 500, 400}) {
    return GuiCreateImageView(root, &r, 5, style, name);
  }
};

TEST_F(ImageViewTest, ZoomExampleAndClamps) {
  GuiImageView* v = View();
  ASSERT_EQ(v->imageWidth, 1000);
  EXPECT_EQ(v->zoom, 1);
  EXPECT_EQ(Scroll(v), (GuiRect{0, 0, 1000, 1000}));
  GuiSetImageViewZoom(v, 2, 0);
  // f = 1.45, vh = 689.7, vw widened to the view's aspect: 919.5.
  EXPECT_EQ(Scroll(v), (GuiRect{41, 156, 961, 846}));
  // Moved 50 to the right: shifted back inside the image, size kept.
  v->scroll.left += 50;
  v->scroll.right += 50;
  // The move made 91 to 1011, which is 11 past the image's right edge, so both sides go back by 11
  // to 80 and 1000 and the width stays 920.
  EXPECT_EQ(GuiImageViewUpdate(v), 1);
  EXPECT_EQ(Scroll(v), (GuiRect{80, 156, 1000, 846}));
  EXPECT_EQ(GuiImageViewUpdate(v), 0);  // nothing changed
  // The order matters, as a relative case starts from the level the one before it left: 2 + 20 is
  // held at 12, and 12 - 20 at 1. Absolute levels are held to 1 to 12 as well.
  struct Case {
    int32_t level;
    int relative;
    int32_t want;
  } cases[] = {{20, 1, 12}, {1, 1, 12}, {-20, 1, 1}, {-1, 1, 1}, {0, 0, 1}, {99, 0, 12}, {3, 0, 3}};
  for (const Case& c : cases) {
    GuiSetImageViewZoom(v, c.level, c.relative);
    EXPECT_EQ(v->zoom, c.want) << c.level << (c.relative ? " relative" : "");
    EXPECT_GE(v->scroll.left, 0);
    EXPECT_LE(v->scroll.right, 1000);
    EXPECT_GE(v->scroll.top, 0);
    EXPECT_LE(v->scroll.bottom, 1000);
  }
}

TEST_F(ImageViewTest, AspectStyleCentresInHome) {
  // The square picture is limited by the height of 300, and the 100 pixels left over in the width
  // are split into 50 on each side.
  GuiImageView* v = View(kGuiImageViewAspect, "bigpicture.bmp", {100, 100, 500, 400});
  // Zoom 1: the whole square picture fits a 300 × 300 window centred in the home rect.
  EXPECT_EQ(v->rect, (GuiRect{150, 100, 450, 400}));
}

TEST_F(ImageViewTest, FiftyPixelMoveRedrawsOneStrip) {
  GuiImageView* v = View();
  ASSERT_NE(v->copy, nullptr);
  ASSERT_NE(v->copy->surface, nullptr);
  GuiSetImageViewZoom(v, 2, 0);
  // Starts at the left edge with the size of zoom 2, 920 × 690. That leaves 80 pixels on the
  // right, so the move by 50 is not clamped.
  v->scroll = {0, 156, 920, 846};
  GuiImageViewUpdate(v);
  // Cleared after the update that brings the copy to the start position, so only the move is
  // counted.
  GuiImageViewStats = {};
  v->scroll.left += 50;
  v->scroll.right += 50;
  EXPECT_EQ(GuiImageViewUpdate(v), 1);
  EXPECT_EQ(GuiImageViewStats.strips, 1u);
  EXPECT_EQ(GuiImageViewStats.fullCopies, 0u);
  // The moved copy matches a full redraw of the same part but for the seams of the scaling.
  std::vector<uint16_t> moved = Pixels(v->copy);
  GuiImageView* fresh = View();
  fresh->scroll = v->scroll;
  GuiImageViewUpdate(fresh);
  std::vector<uint16_t> full = Pixels(fresh->copy);
  ASSERT_EQ(moved.size(), full.size());
  ASSERT_FALSE(moved.empty());
  size_t differ = 0;
  for (size_t i = 0; i < moved.size(); ++i) differ += moved[i] != full[i];
  // Fewer than one pixel in twenty may differ; a copy of 120,000 pixels would allow 5,999.
  EXPECT_LT(differ, moved.size() / 20);
  // A change of size copies the whole picture.
  GuiImageViewStats = {};
  GuiSetImageViewZoom(v, 1, 1);
  EXPECT_EQ(GuiImageViewStats.fullCopies, 1u);
}

TEST_F(ImageViewTest, NoPictureOrEmptyHomeDividesNothing) {
  GuiImageView* none = View(kGuiImageViewCopy | kGuiImageViewSurface, nullptr);
  EXPECT_EQ(none->imageWidth, 0);
  GuiSetImageViewZoom(none, 5, 0);
  EXPECT_EQ(none->zoom, 0);  // stays
  // Left equals right, so the home rectangle has no width and the zoom stays at 0, as it does
  // without a picture.
  GuiImageView* flat = View(kGuiImageViewCopy | kGuiImageViewSurface, "bigpicture.bmp", {10, 10, 10, 300});
  GuiSetImageViewZoom(flat, 4, 0);
  EXPECT_EQ(flat->zoom, 0);
  GuiImageView* v = View();
  GuiImageViewStats = {};
  v->scroll = {10, 10, 10, 500};  // no width
  // The update still reports the changed scroll rectangle, but with no width there is nothing to
  // copy.
  EXPECT_EQ(GuiImageViewUpdate(v), 1);
  EXPECT_EQ(GuiImageViewStats.strips + GuiImageViewStats.fullCopies, 0u);
}

TEST_F(ImageViewTest, ClickReachesParentUnchanged) {
  GuiRect r{0, 0, 800, 600};
  GuiWindow* parent = GuiCreateWindow(root, &r, guitest::Recorder, 44, 0, nullptr, 1);
  r = {100, 100, 500, 400};
  GuiImageView* v = GuiCreateImageView(parent, &r, 5, 0, "bigpicture.bmp");
  guitest::Log().clear();
  // Static so that the handler below can use it without a capture, which a lambda passed as a
  // plain function cannot have.
  static GuiParam seen[2];
  GuiSetHandler(parent, [](GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) -> int32_t {
    if (m == kGuiLeftDown) {
      seen[0] = a;
      seen[1] = b;
      return 7;
    }
    return GuiWindowProc(w, m, a, b);
  });
  // The parent's 7 comes back through the view, along with both parameters as sent.
  EXPECT_EQ(GuiSendMessage(v, kGuiLeftDown, 33, 44), 7);
  EXPECT_EQ(seen[0], 33u);
  EXPECT_EQ(seen[1], 44u);
  // Click only queues events and GuiRunFrame delivers them. The view starts at (100, 100), so the
  // parent gets (200, 150), the view's own coordinates, although the parent itself starts at (0,
  // 0).
  guitest::Click(300, 250);
  GuiRunFrame();
  EXPECT_EQ(seen[0], 200u);
  EXPECT_EQ(seen[1], 150u);
  GuiDestroyWindow(parent);
  // Destroying the parent takes the view with it, so `v` must not be read after this.
  EXPECT_FALSE(GuiIsWindowAlive(v));
}

}  // namespace
