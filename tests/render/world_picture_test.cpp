// The flight view drawn whole on the software back-end over the sample world: the picture
// shows the aircraft, vehicles and structures placed ahead of the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "../world/draw_fixture.h"
#include "datakit/lib/terrain.h"
#include "gx/gxtex.h"
#include "render/sceneview.h"
#include "render/sceneworld.h"
#include "render/visual.h"
#include "views/viewstate.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The pixels of a 32-bit BMP file the screen capture wrote (rows bottom-up, BGRA).
std::vector<uint32_t> ReadCapture(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> pixels(kWidth * kHeight);
  if (bytes.size() < 54 + pixels.size() * 4) return {};
  uint32_t offset;
  std::memcpy(&offset, bytes.data() + 10, 4);
  for (int y = 0; y < kHeight; y++)
    std::memcpy(&pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth], bytes.data() + offset + static_cast<size_t>(y) * kWidth * 4,
                kWidth * 4);
  return pixels;
}

class WorldPicture : public worldtest::TerrainDraw {
 protected:
  void SetUp() override {
    worldtest::TerrainDraw::SetUp();
    ViewStates[0] = ViewRecord{0, 0, {eye_[0], eye_[1], eye_[2]}, {0, 0, 0}, 60.0f, {0, 0, kWidth - 1, kHeight - 1}};
    ViewCurrentIndex = 0;
  }
  void TearDown() override {
    ViewStates[0].viewport[2] = 639, ViewStates[0].viewport[3] = 479;
    ViewStates[0].eye[0] = ViewStates[0].eye[1] = ViewStates[0].eye[2] = 0;
    worldtest::TerrainDraw::TearDown();
  }
  std::vector<uint32_t> Frame(const char* name) {
    SceneRenderView();
    SceneRenderWorld();
    GXEndFrame();
    EXPECT_EQ(GXSaveScreenBMP(name, 0, 0, kWidth, kHeight, 0), 1);
    return ReadCapture(std::string(name) + ".bmp");
  }
  template <class T>
  T* Place(const char* typeName, float ahead, float across) {
    auto* e = EntityNew<T>();
    e->type = EntityTypeGet(typeName);
    EXPECT_NE(e->type, nullptr) << typeName;
    EntitySetupVisual(e, 0);
    e->position[0] = eye_[0] + across;
    e->position[1] = eye_[1] - 4;
    e->position[2] = eye_[2] + ahead * forward_;
    EntityAddWithNewId(e);
    return e;
  }
  float eye_[3] = {(datakit::kSampleTileX0 + 1.5f) * 4004.0f, 400, (datakit::kSampleTileZ0 + 1.5f) * 4004.0f};
  float forward_ = 1;
};

TEST_F(WorldPicture, AircraftVehiclesAndStructuresShowInThePicture) {
  std::vector<uint32_t> empty = Frame("empty");
  ASSERT_EQ(empty.size(), static_cast<size_t>(kWidth * kHeight));
  float ahead[4] = {eye_[0], eye_[1], eye_[2] + 100, 1}, out[4];
  forward_ = GXProjectWorldPoint(out, ahead) ? 1.0f : -1.0f;

  std::vector<Entity*> placed = {Place<Aircraft>("P51", 40, -12), Place<GroundVehicle>("KINGTIGER", 40, 0),
                                 Place<Structure>("FARMHSE1", 60, 18)};
  std::vector<uint32_t> full = Frame("full");
  ASSERT_EQ(full.size(), empty.size());
  for (Entity* e : placed) {
    float p[4] = {e->position[0], e->position[1], e->position[2], 1}, s[4];
    ASSERT_TRUE(GXProjectWorldPoint(s, p)) << e->type->name;
    int cx = static_cast<int>(s[0]), cy = static_cast<int>(s[1]), changed = 0;
    for (int y = cy - 4; y <= cy + 4; y++)
      for (int x = cx - 4; x <= cx + 4; x++)
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) changed += full[y * kWidth + x] != empty[y * kWidth + x];
    EXPECT_GT(changed, 20) << e->type->name << " at " << cx << ", " << cy;
  }
}

}  // namespace
