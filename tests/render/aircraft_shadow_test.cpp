// Aircraft shadows: the height and sun limits, the cross-fade of the two shadow models with
// the bank, the alpha by height, and the drawing of the shadow's parts by their damage.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>

#include "aircraft_fixture.h"
#include "app/res.h"
#include "datakit/lib/terrain.h"
#include "support/tempdir.h"
#include "world/terrain.h"
#include "render/scenebounds.h"
#include "render/shadows.h"
#include "sky/sky.h"
#include "views/viewstate.h"

namespace {

using rendertest::AircraftTest;

constexpr float kRadians = 0.017453292f;

class Shadows : public AircraftTest {
 protected:
  void SetUp() override {
    AircraftTest::SetUp();
    SkySunDown = 0;
    SceneBounds = SceneBoundsRecord{};
  }
  void TearDown() override {
    SceneBounds = SceneBoundsRecord{};
    ViewMain.eye[0] = ViewMain.eye[1] = ViewMain.eye[2] = 0;
    SkySunPosition[0] = -4000.0f;
    AircraftTest::TearDown();
  }
  // An aircraft at that height over the ground (height 0 without terrain), seen from 20 away,
  // with both shadow models.
  Aircraft& Flying(uint32_t kind, float height, float bankDegrees = 0) {
    Aircraft& a = Make(kind);
    a.position[0] = 100, a.position[1] = height, a.position[2] = 200;
    a.attitude[2] = bankDegrees * kRadians;
    a.models[2] = a.models[3] = &shadowModel_;
    SceneBounds.camera[0] = 100, SceneBounds.camera[1] = height + 20, SceneBounds.camera[2] = 200;
    Eye();
    return a;
  }
  // The view's eye where the scene's camera is.
  static void Eye() {
    for (int i = 0; i < 3; i++) ViewMain.eye[i] = SceneBounds.camera[i];
    ViewCurrent = 0;
  }
  Model shadowModel_{};
};

TEST_F(Shadows, NoneFromFarAboveTheGroundOrWithTheSunDown) {
  Aircraft& a = Flying(0x1000, 900);
  a.shadowPoint[0] = 5;
  EXPECT_EQ(ShadowPrepare(&a, 0), 0);
  EXPECT_EQ(a.shadowPoint[0], -1.0f);

  Aircraft& b = Flying(0x1000, 100);
  EXPECT_EQ(ShadowPrepare(&b, 0), 1);
  SkySunDown = 1;
  EXPECT_EQ(ShadowPrepare(&b, 0), 0);
  SkySunDown = 0;
  SceneBounds.camera[2] = 200 + 1501;  // beyond 1500 from the eye
  Eye();
  EXPECT_EQ(ShadowPrepare(&b, 0), 0);
  Aircraft& c = Flying(0x1000, 100);
  c.models[2] = nullptr;
  EXPECT_EQ(ShadowPrepare(&c, 0), 0);
}

TEST_F(Shadows, ProjectedFromTheSunOntoTheGround) {
  Aircraft& a = Flying(0x1000, 100);
  SkySunPosition[0] = 0;  // light 1000 to the -x side, at 1000
  ASSERT_EQ(ShadowPrepare(&a, 0), 1);
  // From the light (x - 1000, 1000) through the aircraft down to the ground: k = 1000 / 900.
  EXPECT_NEAR(a.shadowPoint[0], (100 - 1000) + 1000 * (1000.0f / 900.0f), 0.01f);
  EXPECT_FLOAT_EQ(a.shadowPoint[1], 0);
  EXPECT_FLOAT_EQ(a.shadowPoint[2], 200);
  EXPECT_EQ(ShadowState.projected, 1);
  ASSERT_EQ(ShadowPrepare(&a, 1), 1);
  EXPECT_EQ(ShadowState.projected, 0);
}

TEST_F(Shadows, ModelsCrossFadeWithTheBank) {
  struct Case {
    float bank, height;
    int first;
    float firstWidth;
    int second;
    float secondWidth, secondFlip;
  } cases[] = {
      {45, 100, 1, 0.5f, 1, 0.5f, 3.14159265f},
      {-45, 100, 1, 0.5f, 1, 0.5f, 0},
      {90, 100, 1, 0.0f, 1, 1.0f, 3.14159265f},  // edge-on: the flat model vanishes
      {0, 100, 1, 1.0f, 1, 0.0f, 0},
      {90, 760, 0, 0.0f, -1, 0, 0},  // high up and edge-on: no shadow at all
      {0, 3, 1, 1.0f, 0, 0, 0},      // near the ground the second model is not drawn
  };
  for (const Case& c : cases) {
    Aircraft& a = Flying(0x1000, c.height, c.bank);
    EXPECT_EQ(ShadowPrepare(&a, 0), c.first) << c.bank << " at " << c.height;
    EXPECT_NEAR(a.shadowBank, c.firstWidth, 1e-4) << c.bank;
    if (c.second < 0) continue;
    EXPECT_EQ(ShadowPrepare(&a, 1), c.second) << c.bank << " at " << c.height;
    if (!c.second) continue;
    EXPECT_NEAR(a.shadowBank, c.secondWidth, 1e-4) << c.bank;
    EXPECT_FLOAT_EQ(a.shadowFlip, c.secondFlip) << c.bank;
  }
  // The twin-boom kind's second model closes in just before and after edge-on.
  Aircraft& p38 = Flying(0x1001, 100, 85);
  ShadowPrepare(&p38, 0);
  ShadowPrepare(&p38, 1);
  EXPECT_NEAR(p38.shadowBank, 0.5f, 1e-3);
}

TEST_F(Shadows, AlphaFallsWithHeight) {
  Aircraft& a = Flying(0x1000, 100);
  ShadowPrepare(&a, 0);
  EXPECT_FLOAT_EQ(ShadowAlphaTable[0], 0.4f);
  EXPECT_NEAR(ShadowAlphaTable[499], 0.4f - 0.000571428f * 499, 1e-6);
  EXPECT_NEAR(ShadowAlphaTable[500], 0.114286f, 1e-5);
  EXPECT_NEAR(ShadowAlphaTable[799], 0.114286f * (1 - 299 * 0.0033333334f), 1e-5);
  for (int i = 1; i < 800; i++) ASSERT_LT(ShadowAlphaTable[i], ShadowAlphaTable[i - 1]) << i;
}

// The shadow drawn through the recording back-end, also from just below the ground, and a
// wrecked wing missing from it.
TEST_F(Shadows, DrawnFromTheShadowModelByDamage) {
  datakit::ModelDesc d;
  std::vector<datakit::ModelVertexDesc> v;
  std::vector<uint16_t> t;
  Square(v, t, 0, 0, 0);
  const float zero[3] = {0, 0, 0}, left[3] = {-2, 0, 0}, right[3] = {2, 0, 0};
  int root = d.AddNode("Base_Grp", -1, zero, {}, {}, {});
  int wl = d.AddNode("WingLft_Grp", root, left, {}, {}, {});
  d.AddNode("WingLft", wl, zero, v, t, {});
  int wr = d.AddNode("WingRgt_Grp", root, right, {}, {}, {});
  d.AddNode("WingRgt", wr, zero, v, t, {});
  Model* shadow = Build(d, "shadowtest.q5d");
  Aircraft& a = Flying(0x1000, -3);  // slightly below the ground under it
  a.models[2] = shadow;
  a.models[3] = nullptr;
  SceneBounds.camera[1] = 30;
  Eye();
  GXMatrixMode(1);
  GXResetMatrixStack();
  GXSetCamera(100, 30, 200, 0, -1.5f, 0);  // looking down on it
  GXMatrixMode(0);
  auto drawn = [&] {
    Recording.Reset();
    ShadowDrawEntity(&a, 18.0f);
    return Recording.draws.size();
  };
  size_t whole = drawn();
  ASSERT_GT(whole, 0u);
  EXPECT_FLOAT_EQ(ShadowState.height, -3.0f);  // drawn at the alpha of entry 0
  a.damage.leftWing = 95;  // gone: neither look draws it
  size_t withoutWing = drawn();
  EXPECT_LT(withoutWing, whole);
  a.damage.leftWing = 50;  // the damaged look in pass 5 instead of the intact one
  EXPECT_EQ(drawn(), whole);
}

// Ground at 300 over tile (1, 1) (centre 2002, 2002), read through the resource file system.
class RaisedGround : public Shadows {
 protected:
  void SetUp() override {
    Shadows::SetUp();
    dir_ = testsupport::UniqueTempDir("shadowground");
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directories(dir_ / "DATA");
    datakit::TileDesc t;
    t.textures = {"grass"};
    datakit::TileBlock b;
    b.vertices = {{-2002, 300, -2002, 0, 1, 0, 0, 0}, {-2002, 300, 2002, 0, 1, 0, 0, 1},
                  {2002, 300, 2002, 0, 1, 0, 1, 1},   {2002, 300, -2002, 0, 1, 0, 1, 0}};
    b.indices = {0, 1, 2, 0, 2, 3};
    b.narrowIndices = true;
    t.groups.push_back(b);
    t.ground = b;
    std::vector<uint8_t> bytes = datakit::EncodeTile(t);
    datakit::WriteFile(dir_ / "DATA" / "x001_y001.q5t", bytes.data(), bytes.size());
    ResMount("DATA\\*.*");
    TerrainReset();
  }
  void TearDown() override {
    TerrainForgetAll();
    ResShutdown();
    std::filesystem::current_path(saved_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    Shadows::TearDown();
  }
  std::filesystem::path dir_, saved_;
};

TEST_F(RaisedGround, NoShadowFromTheLightsHeightUp) {
  Aircraft& a = Flying(0x1000, 990);
  a.position[0] = a.position[2] = 1500;
  SceneBounds.camera[0] = SceneBounds.camera[2] = 1500;
  Eye();
  ASSERT_NEAR(TerrainHeightAt(a.position, nullptr), 300.0f, 0.01f);
  SkySunPosition[0] = 1.0f / 3.0048077e-5f;  // the light straight above
  EXPECT_EQ(ShadowPrepare(&a, 0), 1);  // 690 above the ground, below the light
  EXPECT_NEAR(a.shadowPoint[0], 1500.0f, 0.5f);
  EXPECT_FLOAT_EQ(a.shadowPoint[1], 300.0f);
  // At and above the light's height the projection would divide by zero or turn over.
  for (float altitude : {1000.0f, 1050.0f}) {
    a.position[1] = altitude;
    SceneBounds.camera[1] = altitude + 20;
    Eye();
    EXPECT_EQ(ShadowPrepare(&a, 0), 0) << altitude;
    EXPECT_EQ(a.shadowPoint[0], -1.0f) << altitude;
  }
}

}  // namespace
