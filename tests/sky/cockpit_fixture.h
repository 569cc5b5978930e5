// A player aircraft of a chosen type on the recording context, with every cockpit model of the
// data kit already in the model cache (as the flight's loads leave them), and the cockpit,
// view and overlay state put back after each test.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/random.h"
#include "datakit/lib/models_cockpit.h"
#include "missions/mission.h"
#include "render/aircraft_fixture.h"
#include "render/model.h"
#include "sky/cockpit.h"
#include "sky/screenfx.h"
#include "views/viewstate.h"
#include "world/registry.h"

namespace cockpittest {

enum : uint32_t { kP51 = 4096, kP38 = 4097, kP47 = 4098, kBf109 = 4099, kMe262 = 4100, kFw190 = 4101,
                  kB17 = 4106, kSpitfire = 4108 };

class CockpitTest : public rendertest::AircraftTest {
 protected:
  void SetUp() override {
    AircraftTest::SetUp();
    // The seat rows at rest: the eye is then the type's constants alone.
    std::memset(ConfigValues.seatOffsets, 0, sizeof ConfigValues.seatOffsets);
    for (const auto& [name, desc] : datakit::CockpitModels()) {
      if (skipped_ == name) continue;
      // Loaded as the flight loads them: the cockpits at the world scale, the rest unscaled.
      Model* m = Build(desc, name.c_str(), name.find("cockpit.q5d") != std::string::npos || name.find("cockpitlo") != std::string::npos ? 1.65f : 1.0f);
      m->next = ModelCacheHead;
      ModelCacheHead = m;
    }
    RandomSeed(1);
    ViewMain = ViewState{};
    ViewMain.fov = 60;
    ViewMain.mode = 6;
  }
  void TearDown() override {
    PlayerAircraft = nullptr;
    CockpitModelSet = CockpitModelSetRecord{};
    CockpitKind = 0;
    for (int& s : PopupGaugeSlots) s = 0;
    for (float& s : CockpitNeedleSmoothing) s = 0;
    ScreenFxReset();
    ViewMain = ViewState{};
    ViewTarget = PopupViewedEntity = nullptr;
    ViewPadlock = 0;
    HeadYaw = HeadPitch = 0;
    TriggerCinemaFlag = 0;
    AircraftTest::TearDown();
  }
  // The player's aircraft of that type, in level flight at 1 g, with its cockpit loaded.
  Aircraft& Player(uint32_t type, int objectDetail = 3) {
    Aircraft& a = Make(type);
    a.loads[2] = 1;
    PlayerAircraft = &a;
    ConfigValues.objectDetail = objectDetail;
    CockpitLoad();
    Recording.Reset();
    CallNotes().clear();
    PopupOpen = 0;
    for (uint16_t& v : ViewPopup.viewport) v = 0;
    return a;
  }
  Model* Build(const datakit::ModelDesc& desc, const char* name, float scale) {
    std::vector<uint8_t> bytes = datakit::EncodeModel(desc);
    auto* m = static_cast<Model*>(PoolAllocFixed(PoolSimShapeData));
    std::memset(m, 0, sizeof *m);
    std::strncpy(m->name, name, sizeof m->name - 1);
    std::string error;
    EXPECT_TRUE(ModelParse(bytes.data(), bytes.size(), m, scale, &error)) << error;
    return m;
  }
  static int Triangles() { return static_cast<int>(Recording.Triangles().size() / 3); }
  // 1 when a renderer handed the frame to the pop-up window since the last look: the window,
  // closed in these tests, then puts its rectangle back in the bottom right corner.
  static int PopupWindows() {
    int n = ViewPopup.viewport[2] != 0 ? 1 : 0;
    for (uint16_t& v : ViewPopup.viewport) v = 0;
    return n;
  }
  // The bounding-box centre of everything drawn, in pixels.
  static bool DrawnCentre(float* x, float* y) {
    std::vector<GXScreenVertex> t = Recording.Triangles();
    if (t.empty()) return false;
    float x0 = t[0].x, x1 = x0, y0 = t[0].y, y1 = y0;
    for (const GXScreenVertex& v : t) x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    *x = (x0 + x1) / 2, *y = (y0 + y1) / 2;
    return true;
  }
  // The model matrix a part animation leaves, from identity.
  static GXMatrix AnimatedBy(void (*animate)(Entity*, ModelNode*), Aircraft& a, uint32_t partId) {
    ModelNode n{};
    n.partId = partId;
    GXMatrixMode(0);
    GXPushIdentity();
    animate(&a, &n);
    GXC* c = GXCurrentContext;
    GXMatrix m = c->stacks[0].matrices[c->stacks[0].depth];
    GXPopMatrix();
    return m;
  }
  static float AngleZ(const GXMatrix& m) { return static_cast<float>(std::atan2(m.m[1], m.m[0])); }
  std::string skipped_;  // a model left out of the cache
};

}  // namespace cockpittest
