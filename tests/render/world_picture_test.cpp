// The flight view drawn whole on the software back-end over the sample world: the picture
// shows the aircraft, vehicles and structures placed ahead of the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "../world/draw_fixture.h"
#include "datakit/lib/terrain.h"
#include "gx/gxtex.h"
#include "render/scenebounds.h"
#include "render/sceneview.h"
#include "render/sceneworld.h"
#include "render/terrain_draw.h"
#include "render/visual.h"
#include "views/viewstate.h"
#include "world/terrain.h"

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
    ViewMain = ViewState{};
    for (int i = 0; i < 3; ++i) ViewMain.eye[i] = eye_[i];
    ViewMain.fov = 60.0f;
    ViewMain.viewport[2] = kWidth - 1, ViewMain.viewport[3] = kHeight - 1;
    ViewCurrent = 0;
  }
  void TearDown() override {
    ViewMain.viewport[2] = 639, ViewMain.viewport[3] = 479;
    ViewMain.eye[0] = ViewMain.eye[1] = ViewMain.eye[2] = 0;
    SceneBounds = SceneBoundsRecord{};  // the eye of the tests that follow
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

// One entity of every family of draws, each at its own place ahead of the eye: the picture
// changes around each of them.
TEST_F(WorldPicture, EveryKindFamilyShowsInThePicture) {
  std::vector<uint32_t> empty = Frame("empty");
  ASSERT_EQ(empty.size(), static_cast<size_t>(kWidth * kHeight));
  float ahead[4] = {eye_[0], eye_[1], eye_[2] + 100, 1}, out[4];
  forward_ = GXProjectWorldPoint(out, ahead) ? 1.0f : -1.0f;

  auto* rocket = Place<Ordnance>("ROCKET", 14, -3);
  rocket->motor = 1;
  auto* fragment = Place<BehaviourObject>("P51FRAG", 30, 6);
  fragment->partIndex = 0;  // the left wing
  struct Spot {
    Entity* entity;
    int least;  // pixels that must change around its place
    int radius = 4;  // of the square searched around it
  } spots[] = {
      {Place<Aircraft>("P51", 40, -12), 20},          {Place<GroundVehicle>("KINGTIGER", 40, 0), 20},
      {Place<GroundVehicle>("JEEP", 40, 12), 20},      {Place<GroundVehicle>("M16", 60, -24), 10},
      {Place<Structure>("FARMHSE1", 60, 18), 20},      {Place<Structure>("WOODBRIDGE", 150, 0), 20},
      {rocket, 6},                                     {fragment, 20, 12},  // the wing lies beside its origin
  };
  // A forest of two trees on the ground below, placed ahead of the eye.
  float centre[3] = {eye_[0] - 10, 0, eye_[2] + 45 * forward_};
  BehaviourObject* forest = ForestCreate(centre, 2);
  ASSERT_NE(forest, nullptr);
  int count = 0;
  float* trees = ForestTrees(forest, &count);
  ASSERT_EQ(count, 2);
  for (int i = 0; i < 2; i++)
    trees[i * 3] = centre[0] + static_cast<float>(i), trees[i * 3 + 1] = eye_[1] - 6, trees[i * 3 + 2] = centre[2];

  std::vector<uint32_t> full = Frame("full");
  ASSERT_EQ(full.size(), empty.size());
  auto changedAround = [&](const float position[3], const char* name, int radius) {
    float p[4] = {position[0], position[1], position[2], 1}, s[4];
    EXPECT_TRUE(GXProjectWorldPoint(s, p)) << name;
    int cx = static_cast<int>(s[0]), cy = static_cast<int>(s[1]), changed = 0;
    for (int y = cy - radius; y <= cy + radius; y++)
      for (int x = cx - radius; x <= cx + radius; x++)
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) changed += full[y * kWidth + x] != empty[y * kWidth + x];
    return changed;
  };
  for (const Spot& spot : spots)
    EXPECT_GE(changedAround(spot.entity->position, spot.entity->type->name, spot.radius), spot.least) << spot.entity->type->name;
  EXPECT_GE(changedAround(trees, "LARGEPINE", 4), 10);
}

// An aircraft low over the ground casts its shadow in the picture, and none without a shadow
// model.
TEST_F(WorldPicture, AircraftShadowOnTheGround) {
  ConfigValues.shadows = 1;
  eye_[1] = ViewMain.eye[1] = TerrainHeightAt(eye_, nullptr) + 30.0f;
  std::vector<uint32_t> empty = Frame("ground");
  float ahead[4] = {eye_[0], eye_[1], eye_[2] + 100, 1}, out[4];
  forward_ = GXProjectWorldPoint(out, ahead) ? 1.0f : -1.0f;
  auto* a = Place<Aircraft>("P51", 80, 0);
  ASSERT_NE(a->models[2], nullptr);  // loaded with the Shadows setting on
  a->position[1] = TerrainHeightAt(a->position, nullptr) + 6.0f;
  std::vector<uint32_t> with = Frame("with");
  EXPECT_NE(a->shadowPoint[0], -1.0f);
  Model* shadow = a->models[2];
  a->models[2] = a->models[3] = nullptr;
  std::vector<uint32_t> without = Frame("without");
  a->models[2] = shadow;
  ASSERT_EQ(with.size(), without.size());
  int changed = 0;
  for (size_t i = 0; i < with.size(); i++) changed += with[i] != without[i];
  EXPECT_GT(changed, 20);
  EXPECT_EQ(empty.size(), with.size());
}

}  // namespace
