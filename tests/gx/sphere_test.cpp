// The built-in sphere meshes.
#include <gtest/gtest.h>

#include <cmath>

#include "gx/gx.h"
#include "gx/gxtex.h"

namespace {

TEST(Sphere, LevelsMergeSharedCornersIntoUnitVertices) {
  GXBuildSphereMeshes();
  const int vertices[] = {12, 42, 162}, indices[] = {60, 240, 960};
  for (int level = 0; level < 3; ++level) {
    ASSERT_EQ(GXSphereVertexCount(level), vertices[level]) << level;
    ASSERT_EQ(GXSphereIndexCount(level), indices[level]) << level;
    const GXVertex* v = GXSphereVertices(level);
    for (int i = 0; i < vertices[level]; ++i) {
      EXPECT_NEAR(std::sqrt(v[i].x * v[i].x + v[i].y * v[i].y + v[i].z * v[i].z), 1.0, 1e-6);
      EXPECT_EQ(v[i].w, 1.0f);
      EXPECT_EQ(v[i].nx, v[i].x);
      EXPECT_FLOAT_EQ(v[i].u, (v[i].x + 1.0f) / 2.0f);
      EXPECT_FLOAT_EQ(v[i].v, (v[i].y + 1.0f) / 2.0f);
      for (int j = 0; j < i; ++j)
        ASSERT_GT(std::fabs(v[i].x - v[j].x) + std::fabs(v[i].y - v[j].y) + std::fabs(v[i].z - v[j].z), 1e-3f);
    }
    const uint16_t* idx = GXSphereIndices(level);
    for (int i = 0; i < indices[level]; ++i) EXPECT_LT(idx[i], vertices[level]);
  }
  // Level 0 keeps the icosahedron's corners in face order: the first face is (0, 1, 4).
  const GXVertex* v = GXSphereVertices(0);
  EXPECT_FLOAT_EQ(v[0].x, -0.5257311f);
  EXPECT_FLOAT_EQ(v[2].y, 0.8506508f);
  EXPECT_FLOAT_EQ(v[2].u, 0.5f);
  EXPECT_FLOAT_EQ(v[2].v, (0.8506508f + 1.0f) / 2.0f);
  EXPECT_EQ(GXSphereIndices(0)[3], 0);  // second face (0, 4, 9) reuses corners 0 and 4
  EXPECT_EQ(GXSphereIndices(0)[4], 2);
  EXPECT_EQ(GXSphereVertexCount(3), 0);
}

}  // namespace
