// A recording graphics context of 640 x 480 with the flight view's camera at 1000 m looking
// level, the sky's state cleared, and the sprites the sky drew read back from the recording.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "gx/recording_backend.h"
#include "render/scenebounds.h"
#include "render/sceneview.h"
#include "sky/sky.h"
#include "world/entity.h"
#include "world/events.h"
#include "world/registry.h"
#include "views/viewstate.h"

namespace skytest {

// One screen-space quad as the sky drew it.
struct Sprite {
  float cx, cy, half, depth, rhw;
  uint32_t colour;
  GXRenderState state;
};

class SkyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigSetDefaults();
    OpenRecordingContext(&context_);
    Look(0);
    SkyState = SkyStateRecord{};
    SceneFog.mode = 3;
    SceneFog.density = 0.0001f;
    lights_[0] = SceneAmbientLight, lights_[1] = SceneWorldLight, lights_[2] = SceneObjectLight2;
    clock_ = SimClock;
    Recording.Reset();
  }
  void TearDown() override {
    SceneAmbientLight = lights_[0], SceneWorldLight = lights_[1], SceneObjectLight2 = lights_[2];
    SimClock = clock_;
    SkyState = SkyStateRecord{};
    SceneBounds = SceneBoundsRecord{};
    CloseRecordingContext(&context_);
    ConfigSetDefaults();
  }
  // The camera at 1000 m turned by `heading` about Y, the frame's camera values recorded;
  // forward_ is the sign of z straight ahead at heading 0.
  void Look(float heading) {
    GXMatrixMode(2);
    GXResetMatrixStack();
    GXPerspective(60 * 0.017453292f, 4.0f / 3.0f, 2.0f, 15000.0f);
    GXMatrixMode(1);
    GXResetMatrixStack();
    GXSetCamera(0, 1000, 0, 0, 0, heading);
    GXMatrixMode(0);
    GXResetMatrixStack();
    SceneFrustumBounds();
    ViewMain.eye[0] = 0, ViewMain.eye[1] = 1000, ViewMain.eye[2] = 0;  // the view's eye there too
    ViewCurrent = 0;
    float ahead[4] = {0, 1000, 100, 1}, out[4];
    if (heading == 0) forward_ = GXProjectWorldPoint(out, ahead) ? 1.0f : -1.0f;
  }
  void At(int hours, int minutes) {
    SimClock.dayHours = static_cast<uint32_t>(hours);
    SimClock.dayMinutes = static_cast<uint32_t>(minutes);
    SimClock.daySeconds = 0;
  }
  // A day with the sun straight ahead at the viewer's height, far away.
  void SunAhead() {
    At(12, 0);
    SkyUpdateColours();
    float* s = SkyState.sunPosition;
    s[0] = 0, s[1] = 1000, s[2] = 100000 * forward_, s[3] = 1;
    Recording.Reset();
  }
  static std::vector<Sprite> Sprites() {
    std::vector<Sprite> out;
    for (const RecordedDraw& d : Recording.draws) {
      if (d.slot != "DrawTriangles" || d.vertices.empty()) continue;
      float x0 = d.vertices[0].x, x1 = x0, y0 = d.vertices[0].y, y1 = y0;
      for (const GXScreenVertex& v : d.vertices) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
      }
      out.push_back({(x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, d.vertices[0].z, d.vertices[0].rhw,
                     d.vertices[0].colour0, d.state});
    }
    return out;
  }
  GXC context_{};
  float forward_ = 1;
  GXLight lights_[3];
  SimClockRecord clock_;
};

// The same with an empty entity registry; Enter adds an entity under an id of its own (the
// registry keeps one entity per id).
class SkyWorldTest : public SkyTest {
 protected:
  void SetUp() override {
    SkyTest::SetUp();
    ASSERT_EQ(MemInit(), 1);
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    EntityIdBase = 0;
    EntityRegistry();
    EventBusInit();
  }
  void TearDown() override {
    EventBusShutdown();
    EntityRegistryShutdown();
    PoolDestroy(PoolSimNoFree);
    PoolSimNoFree = nullptr;
    MemShutdown();
    SkyTest::TearDown();
  }
  template <class T>
  T* Enter(EntityType* type, float x, float y, float z) {
    auto* e = EntityNew<T>();
    e->type = type;
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
    e->id = ++lastId_;
    EntityAdd(e, 0, -1);
    return e;
  }
  uint32_t lastId_ = 0;
};

}  // namespace skytest
