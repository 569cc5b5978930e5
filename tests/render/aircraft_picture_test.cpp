// Every aircraft kind's model from the data kit, drawn once through its kind callbacks on the
// software device back-end, leaves a picture: the callbacks and the model's part names fit.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "app/config.h"
#include "app/mem.h"
#include "datakit/lib/models_aircraft.h"
#include "datakit/lib/scene.h"
#include "draw_fixture.h"
#include "gx/gx.h"
#include "gx/gxtex.h"
#include "platform/bytes.h"
#include "platform/ddraw.h"
#include "render/kindcallbacks.h"
#include "render/model.h"
#include "support/tempdir.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/types.h"

namespace {

// Takes each model through the full drawing path and counts the pixels it leaves. Load encodes a
// kit model to file bytes and parses them back into a pooled Model; the test binds it and the
// kind's callbacks to a local Aircraft and draws that in two passes; Drawn saves the frame as a
// bitmap and reads it back. The shape pools open before the context and close after it, and no
// model goes back to its pool before then.
constexpr int kWidth = 160, kHeight = 120;
constexpr uint32_t kKinds[] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007,
                               0x1008, 0x1009, 0x100a, 0x100b, 0x100c, 0x100e, 0x100f};

class AircraftPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(rendertest::OpenShapePools(), 1);
    ConfigSetDefaults();
    ViewMain.mode = 1;
    dir_ = testsupport::UniqueTempDir("aircraftpicture");
    dd::DisplayScript script = dd::DisplayDefaultScript();
    // The script must list this size before OpenSceneContext asks for it.
    script.drivers[0].modes.push_back({uint32_t(kWidth), uint32_t(kHeight), 16});
    dd::DisplaySetScript(script);
    std::string error;
    ASSERT_TRUE(datakit::OpenSceneContext(&context_, 0, kWidth, kHeight, 10, &error)) << error;
    // Set only once the open has succeeded: a failed assertion leaves SetUp early, but TearDown
    // still runs and must not close a context that never opened.
    open_ = true;
  }
  void TearDown() override {
    if (open_) datakit::CloseSceneContext(&context_);
    rendertest::CloseShapePools();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Model* Load(uint32_t kind) {
    std::vector<uint8_t> bytes = datakit::EncodeModel(datakit::AircraftModel(kind));
    auto* m = static_cast<Model*>(PoolAllocFixed(PoolSimShapeData));
    std::memset(m, 0, sizeof *m);
    std::snprintf(m->name, sizeof m->name, "kind%x.q5d", kind);
    std::string error;
    // An EXPECT, because an ASSERT cannot stand in a function that returns a value; after a failed
    // parse the test goes on with this model.
    EXPECT_TRUE(ModelParse(bytes.data(), bytes.size(), m, 1.0f, &error)) << error;
    return m;
  }
  // Pixels of the frame that differ from the clear colour.
  int Drawn(const char* name) {
    std::string file = (dir_ / name).string();
    EXPECT_TRUE(GXSaveScreenBMP(file.c_str(), 0, 0, kWidth, kHeight, 0));
    std::ifstream in(file + ".bmp", std::ios::binary);
    std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A bitmap's two headers take 14 + 40 = 54 bytes, so a missing or cut-off file counts as no
    // pixels.
    if (bmp.size() < 54) return 0;
    uint32_t offset = LeU32(bmp.data() + 10);
    int bytes = LeU16(bmp.data() + 28) / 8;
    int lit = 0;
    // Walks the pixels as one run without skipping row padding. This holds at width 160, where a
    // 24-bit row is 480 bytes, a multiple of 4; at width 150 it would be 450 bytes plus 2 of
    // padding.
    for (size_t p = offset; p + bytes <= bmp.size(); p += bytes) {
      bool any = false;
      // At most three bytes are looked at, so the fourth byte of a 32-bit pixel cannot make a
      // black one count.
      for (int i = 0; i < std::min(bytes, 3); i++) any |= bmp[p + i] > 8;
      lit += any;
    }
    return lit;
  }
  GXC context_{};
  bool open_ = false;
  std::filesystem::path dir_;
};

TEST_F(AircraftPicture, EveryKindDrawsItsModel) {
  GXLight light = GXOffLight;
  light.kind = 1;
  for (int i = 0; i < 3; i++) light.ambient[i] = 0.4f, light.diffuse[i] = 0.8f;
  light.direction[0] = 0.3f, light.direction[1] = -0.8f, light.direction[2] = 0.5f;
  light.intensity = 1.0f;
  for (uint32_t kind : kKinds) {
    EntityType type{};
    type.classWord = kClassAircraft;
    type.subtype = kind;
    Aircraft a;
    a.type = &type;
    const KindCallbacks* k = KindCallbacksOf(kind);
    ASSERT_NE(k, nullptr) << std::hex << kind;
    a.draw = k->draw;
    a.animateParts = k->animate;
    a.filterPart = k->filter;
    a.models[0] = Load(kind);
    a.gearCommand = 1;
    for (float& g : a.gearPosition) g = 0;
    a.engines[0].rpm = 1500;
    bool large = kind == 0x1006 || kind == 0x1008 || kind == 0x1009 || kind == 0x100a || kind == 0x100b || kind == 0x100e;
    a.position[2] = large ? 35.0f : 16.0f;
    a.attitude[0] = 1.2f;  // seen from the side
    GXBeginFrame(0, 0, kWidth, kHeight);
    GXPerspective(1.0f, float(kWidth) / float(kHeight), 1.0f, 400.0f);
    GXClear(0xFF000000, 3);
    GXMatrixMode(1);
    GXResetMatrixStack();
    GXSetCamera(0, 2, 0, 0, -0.05f, 0);
    GXMatrixMode(0);
    GXResetMatrixStack();
    GXSetLight(0, &light);
    a.draw(&a, 0);
    // The blended pass follows the opaque one, so that it mixes with what is already drawn.
    a.draw(&a, 2);
    GXEndFrame();
    char name[32];
    std::snprintf(name, sizeof name, "kind%x", kind);
    int lit = Drawn(name);
    // 150 of the frame's 19200 pixels is under 1 percent: enough to catch a model that does not
    // show, not one that looks wrong.
    EXPECT_GT(lit, 150) << std::hex << kind;
    a.type = nullptr;
  }
}

}  // namespace
