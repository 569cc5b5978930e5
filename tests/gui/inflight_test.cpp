// The in-flight forms: GUI bitmaps drawn as textured screen quads through the graphics layer,
// checked on the recording back-end.
#include "gui_fixture.h"
#include "gx/gxtex.h"

// The recording back-end of the graphics tests, built into this program too.
#include "../gx/recording_backend.cpp"

using namespace guitest;

namespace {

TEST(GuiInFlight, BitmapCellBecomesAQuadWithCellUVs) {
  GuiEnvironment::Start();
  static GXC context;
  OpenRecordingContext(&context, 640, 480);
  ASSERT_EQ(GuiOpenSession(Recorder, 1), 1);
  GuiBitmap* b = GuiBitmapCacheAcquire("dialog.BMP", kGuiBmpSizesOnly | kGuiBmpMask);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->textureName, "3ddialog");
  EXPECT_EQ(b->info.width, 48);
  EXPECT_EQ(b->info.height, 60);
  Recording.Reset();
  GuiRect cell{12, 24, 36, 48};
  float rect[4] = {100, 100, 200, 150};
  ASSERT_EQ(GuiDrawBitmapInFlight(b, rect, &cell, 0.0f), 1);
  std::vector<GXScreenVertex> tri = Recording.Triangles();
  ASSERT_EQ(tri.size(), 6u);
  // Corners in index order 0, 1, 2, 0, 2, 3: left-top, right-top, right-bottom, ..., left-bottom.
  float sx = float(GuiSession.viewWidth) / 800, sy = float(GuiSession.viewHeight) / 600;
  EXPECT_NEAR(tri[0].x, 100 * sx, 0.01);
  EXPECT_NEAR(tri[0].y, 100 * sy, 0.01);
  EXPECT_NEAR(tri[0].u, 12.0 / 48, 1e-6);
  EXPECT_NEAR(tri[0].v, 24.0 / 60, 1e-6);
  EXPECT_NEAR(tri[1].u, 35.0 / 48, 1e-6);
  EXPECT_NEAR(tri[1].v, 24.0 / 60, 1e-6);
  EXPECT_NEAR(tri[2].x, 200 * sx, 0.01);
  EXPECT_NEAR(tri[2].u, 35.0 / 48, 1e-6);
  EXPECT_NEAR(tri[2].v, 47.0 / 60, 1e-6);
  EXPECT_NEAR(tri[5].u, 12.0 / 48, 1e-6);
  EXPECT_NEAR(tri[5].v, 47.0 / 60, 1e-6);
  // A bitmap without a companion texture draws nothing.
  GuiBitmap* plain = GuiBitmapCacheAcquire("ButBlk.bmp", kGuiBmpSizesOnly);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GuiDrawBitmapInFlight(plain, rect, nullptr, 0.0f), 0);
  // A whole in-flight frame draws the root and the cursor without touching the display.
  Recording.Reset();
  GuiRunFrameInFlight();
  EXPECT_GE(Recording.Count("DrawTriangles"), 1);
  GuiBitmapCacheRelease(b);
  GuiBitmapCacheRelease(plain);
  GuiCloseSession();
  CloseRecordingContext(&context);
}

}  // namespace
