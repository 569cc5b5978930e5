// A recording graphics context with a camera at the origin and the session's shape pools, for
// drawing models built in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/mem.h"
#include "datakit/lib/models.h"
#include "gx/recording_backend.h"
#include "render/model.h"
#include "support/look_from_origin.h"

namespace rendertest {

// The memory pools and the session's shape pools, with an empty model cache.
inline int OpenShapePools() {
  if (MemInit() != 1) return 0;
  PoolSimShapeData = PoolCreateFixed(sizeof(Model), 100, 0);
  PoolSimShapeOther = PoolCreate(0);
  ModelCacheForget();
  return 1;
}
inline void CloseShapePools() {
  ModelCacheForget();
  PoolDestroy(PoolSimShapeData);
  PoolDestroy(PoolSimShapeOther);
  PoolSimShapeData = PoolSimShapeOther = nullptr;
  MemShutdown();
}

using testsupport::LookFromOrigin;

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(OpenShapePools(), 1);
    OpenRecordingContext(&context_);
    forward_ = LookFromOrigin();
  }
  void TearDown() override {
    CloseRecordingContext(&context_);
    CloseShapePools();
  }
  Model* Build(const datakit::ModelDesc& desc, const char* name = "test.q5d") {
    std::vector<uint8_t> bytes = datakit::EncodeModel(desc);
    auto* m = static_cast<Model*>(PoolAllocFixed(PoolSimShapeData));
    std::memset(m, 0, sizeof *m);
    std::strncpy(m->name, name, sizeof m->name - 1);
    std::string error;
    EXPECT_TRUE(ModelParse(bytes.data(), bytes.size(), m, 1.0f, &error)) << error;
    return m;
  }
  // A double-sided square of side 1 centred at (x, y, z), as the vertices of one node.
  static void Square(std::vector<datakit::ModelVertexDesc>& v, std::vector<uint16_t>& t, float x, float y, float z) {
    uint16_t b = static_cast<uint16_t>(v.size());
    for (auto [dx, dy] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
      v.push_back({x + dx, y + dy, z, 0, 0, 1, 0, 0});
    for (int i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) t.push_back(static_cast<uint16_t>(b + i));
  }
  GXC context_{};
  float forward_ = 1;
};

}  // namespace rendertest
