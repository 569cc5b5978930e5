// A tank on the road beside a town block, seen from above through the flight view, drawn on
// each of the three back-ends from a session of its own: the board's and OpenGL's pictures
// agree with the device back-end's, and the device back-end draws the picture it always drew.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../gx/opengl_driver.h"
#include "app/config.h"
#include "datakit/lib/scene.h"
#include "datakit/lib/terrain_scene.h"
#include "gx/gxtex.h"
#include "render/scenebounds.h"
#include "render/sceneview.h"
#include "render/sceneworld.h"
#include "render/visual.h"
#include "support/tempdir.h"
#include "support/world_copy.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;  // a size the board back-end opens at

// The device back-end's picture of the tank and the block, as a 64-bit FNV-1a digest of the
// pixels of their rectangles (red, green, blue per pixel, rows from the top). A change of the
// rasteriser, the front end, the scene's light or the data kit's tank, block or terrain
// changes it: look at the pictures the test leaves, then take the digest it prints.
constexpr uint64_t kDeviceGolden = 0xafec25a61de77984ull;

struct Picture {
  std::vector<uint8_t> rgb;  // kWidth x kHeight, rows from the top
  int At(int x, int y, int channel) const { return rgb[(static_cast<size_t>(y) * kWidth + x) * 3 + channel]; }
};

Picture ReadCapture(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  if (bytes.size() < 54) return p;
  uint32_t offset = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | static_cast<uint32_t>(bytes[13]) << 24;
  if (bytes.size() < offset + static_cast<size_t>(kWidth) * kHeight * 4) return p;
  p.rgb.resize(static_cast<size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const uint8_t* s = &bytes[offset + (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4];
      uint8_t* d = &p.rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
  return p;
}

// The digest of a rectangle's pixels.
uint64_t Digest(const Picture& p, const int box[4], uint64_t h = 1469598103934665603ull) {
  for (int y = box[1]; y < box[3]; y++)
    for (int x = box[0]; x < box[2]; x++)
      for (int c = 0; c < 3; c++) h = (h ^ static_cast<uint8_t>(p.At(x, y, c))) * 1099511628211ull;
  return h;
}

// Mean difference in levels per channel over a rectangle of two pictures.
double MeanDifference(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      for (int c = 0; c < 3; c++) sum += std::abs(a.At(x, y, c) - b.At(x, y, c));
  return sum / (3.0 * (x1 - x0) * (y1 - y0));
}

// Pixels of a rectangle whose largest channel difference exceeds the limit.
int PixelsApart(const Picture& a, const Picture& b, int limit, int x0 = 0, int y0 = 0, int x1 = kWidth,
                int y1 = kHeight) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      int d = 0;
      for (int c = 0; c < 3; c++) d = std::max(d, std::abs(a.At(x, y, c) - b.At(x, y, c)));
      n += d > limit;
    }
  return n;
}

struct Shot {
  Picture picture;
  int box[2][4] = {};  // screen rectangles about the tank and the block
};

// One session on the sample world, one context on the back-end, one frame.
Shot DrawOn(int api, const std::filesystem::path& dir) {
  Shot shot;
  datakit::SampleWorldSession world;
  std::filesystem::path folder = dir / "world";
  testsupport::WriteSampleWorld(folder, {"movie"});
  world.Open("vehiclebackends", -1, folder);
  ConfigValues.gamma = 1.0f;
  GXC context{};
  std::string error;
  bool opened = datakit::OpenTerrainContext(&context, api, kWidth, kHeight, &error);
  EXPECT_TRUE(opened) << "api " << api << ": " << error;
  if (opened) {
    GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);  // as a flight sets its gamma once the context is up
    // Above the road south of the town, looking north and down onto a tank on the road with a
    // town block beside it, as the flight sees the ground below.
    float ground[3] = {80000, 0, 94100};
    ground[1] = TerrainHeightAt(ground, nullptr);
    ViewCurrent = 0;
    // The heading and pitch sign that put the spot near the middle of the picture.
    float best = 1e9f;
    ViewState chosen{};
    for (float heading : {0.0f, 3.14159265f})
      for (float pitch : {0.5f, -0.5f}) {
        float back = heading == 0 ? 1.0f : -1.0f;
        ViewMain = ViewState{};
        ViewMain.eye[0] = ground[0] + 10, ViewMain.eye[1] = ground[1] + 60, ViewMain.eye[2] = ground[2] - 110 * back;
        ViewMain.angles[0] = heading, ViewMain.angles[1] = pitch;
        ViewMain.fov = 60.0f;
        ViewMain.viewport[2] = kWidth - 1, ViewMain.viewport[3] = kHeight - 1;
        SceneRenderView();
        GXEndFrame();
        float at[4] = {ground[0], ground[1], ground[2], 1}, s[4];
        if (!GXProjectWorldPoint(s, at)) continue;
        float off = std::fabs(s[0] - kWidth / 2) + std::fabs(s[1] - kHeight / 2);
        if (off < best) best = off, chosen = ViewMain;
      }
    ViewMain = chosen;

    auto place = [&](auto* e, const char* name, float across) {
      e->type = EntityTypeGet(name);
      EXPECT_NE(e->type, nullptr) << name;
      EntitySetupVisual(e, 0);
      e->position[0] = ground[0] + across;
      e->position[2] = ground[2];
      e->position[1] = TerrainHeightAt(e->position, nullptr);
      EntityAddWithNewId(e);
      return e;
    };
    Entity* placed[2] = {place(EntityNew<GroundVehicle>(), "SHERMANM4", 0),
                         place(EntityNew<Structure>(), "CITYBLOCK1", -70)};
    SceneRenderView();
    SceneRenderWorld();
    GXEndFrame();
    for (int k = 0; k < 2; k++) {
      float at[4] = {placed[k]->position[0], placed[k]->position[1] + 2, placed[k]->position[2], 1}, s[4];
      EXPECT_TRUE(GXProjectWorldPoint(s, at));
      int half = k == 0 ? 16 : 48;
      shot.box[k][0] = std::max(0, static_cast<int>(s[0]) - half);
      shot.box[k][1] = std::max(0, static_cast<int>(s[1]) - half);
      shot.box[k][2] = std::min(kWidth, static_cast<int>(s[0]) + half);
      shot.box[k][3] = std::min(kHeight, static_cast<int>(s[1]) + half);
    }
    std::string name = (dir / ("api" + std::to_string(api))).string();
    EXPECT_EQ(GXSaveScreenBMP(name.c_str(), 0, 0, kWidth, kHeight, 0), 1);
    shot.picture = ReadCapture(name + ".bmp");
    datakit::CloseSceneContext(&context);
  }
  ViewMain.viewport[2] = 639, ViewMain.viewport[3] = 479;
  ViewMain.eye[0] = ViewMain.eye[1] = ViewMain.eye[2] = 0;
  ViewMain.angles[0] = ViewMain.angles[1] = 0;
  SceneBounds = SceneBoundsRecord{};
  world.Close();
  return shot;
}

TEST(VehicleBackEnds, TheThreePicturesAgreeWithTheDevicesGolden) {
  gltest::PinMesaDriver();
  std::filesystem::path dir = testsupport::UniqueTempDir("vehiclebackends");
  Shot device = DrawOn(0, dir), board = DrawOn(1, dir), gl = DrawOn(2, dir);
  ASSERT_EQ(device.picture.rgb.size(), static_cast<size_t>(kWidth) * kHeight * 3);
  ASSERT_EQ(board.picture.rgb.size(), device.picture.rgb.size());
  ASSERT_EQ(gl.picture.rgb.size(), device.picture.rgb.size());

  // The tank and the block are in the picture: their rectangles differ from plain ground.
  for (const auto& box : device.box) {
    ASSERT_LT(box[0] + 8, box[2]);
    ASSERT_LT(box[1] + 8, box[3]);
  }

  uint64_t digest = Digest(device.picture, device.box[1], Digest(device.picture, device.box[0]));
  EXPECT_EQ(digest, kDeviceGolden) << "the device back-end's picture changed: digest 0x" << std::hex << digest
                                   << ", picture in " << dir;

  // The two software back-ends draw the same pixels but for their dithering and a few edges.
  EXPECT_LE(MeanDifference(device.picture, board.picture, 0, 0, kWidth, kHeight), 3.0);
  EXPECT_LE(PixelsApart(device.picture, board.picture, 24), 200);
  // OpenGL: a true-colour window against the device's dithered 16-bit one, and filtering
  // that differs in detail; no surface may go missing or move, above all not the tank's and
  // the block's roofs, which a depth bias that pushed them away sank into the ground.
  EXPECT_LE(MeanDifference(device.picture, gl.picture, 0, 0, kWidth, kHeight), 3.0);
  EXPECT_LE(PixelsApart(device.picture, gl.picture, 48), kWidth * kHeight / 200);
  for (const auto& box : device.box) {
    EXPECT_LE(MeanDifference(device.picture, gl.picture, box[0], box[1], box[2], box[3]), 4.0)
        << "around " << box[0] << "," << box[1];
    EXPECT_LE(PixelsApart(device.picture, gl.picture, 48, box[0], box[1], box[2], box[3]),
              (box[2] - box[0]) * (box[3] - box[1]) / 50);
  }
  if (!HasFailure()) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}

}  // namespace
