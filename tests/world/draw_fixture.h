// A live session on the sample world with a headless graphics context that reads through the
// resource file system.
#pragma once

#include "datakit/lib/terrain_scene.h"
#include "session_fixture.h"
#include "world/terrain.h"

namespace worldtest {

class TerrainDraw : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    std::string error;
    ASSERT_TRUE(datakit::OpenTerrainContext(&context_, 0, 160, 120, &error)) << error;
  }
  void TearDown() override {
    GXDestroyContext(&context_);
    SessionTest::TearDown();
  }
  static bool GroupsBound(const TerrainTile& t) {
    for (MeshGroup* g = t.groups; g; g = g->next)
      if (!g->texture) return false;
    return t.groups != nullptr;
  }
  GXC context_{};
};

}  // namespace worldtest
