// The built-in sphere meshes.
#include <gtest/gtest.h>

#include <cmath>

#include "gx/gx.h"
#include "gx/gxtex.h"

namespace {

// Each level splits every triangle into four: 20, 80 and 320 faces give 60, 240 and 960 indices. A
// closed mesh of this kind has faces / 2 + 2 corners, so 12, 42 and 162 vertices remain only if
// shared corners are merged.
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
      // On a unit sphere about the origin the normal equals the position.
      EXPECT_EQ(v[i].nx, v[i].x);
      EXPECT_FLOAT_EQ(v[i].u, (v[i].x + 1.0f) / 2.0f);
      EXPECT_FLOAT_EQ(v[i].v, (v[i].y + 1.0f) / 2.0f);
      // Compares each vertex with all earlier ones; a corner stored twice would give a sum near 0.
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
  // Corner 4 was the third one met, so it became vertex 2; the second face therefore starts 0, 2.
  EXPECT_EQ(GXSphereIndices(0)[3], 0);  // second face (0, 4, 9) reuses corners 0 and 4
  EXPECT_EQ(GXSphereIndices(0)[4], 2);
  // A level past the last one has no vertices.
  EXPECT_EQ(GXSphereVertexCount(3), 0);
}

}  // namespace

#include "texsupport.h"

namespace {

class SphereDraw : public texsupport::TexContext {};

TEST_F(SphereDraw, ColouredSphereWritesDepthOnlyWhenOpaque) {
  Create();
  // The top byte is alpha: 255 is opaque, 0x80 translucent. Blending is expected to be 2 for both;
  // only the depth write differs.
  for (uint32_t colour : {0xFF00FF00u, 0x8000FF00u}) {
    texsupport::Dev().batches.clear();
    GXBeginFrame(0, 0, 639, 479);
    GXPerspective(1.5707964f, 640.0f / 480.0f, 1.0f, 200.0f);
    GXMatrixMode(1);
    GXSetCamera(0, 0, 0, 0, 0, 0);
    GXMatrixMode(0);
    GXDrawColouredSphere(colour, 0.0f, 0.0f, 10.0f, 2.0f);
    // The two spheres lie on opposite sides of the camera position along z.
    GXDrawColouredSphere(colour, 0.0f, 0.0f, -10.0f, 2.0f);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(texsupport::Dev().batches.empty()) << std::hex << colour;
    for (const auto& b : texsupport::Dev().batches) {
      EXPECT_EQ(b.depthWrite, colour >> 24 == 255 ? 1u : 0u);
      EXPECT_EQ(b.blend, 2u);
      EXPECT_EQ(b.texture, "");
    }
    // Everything it changed is put back.
    EXPECT_EQ(GXGetState(GX_RS_BLEND), 0u);
    EXPECT_EQ(GXGetState(GX_RS_DEPTH_WRITE), 1u);
    EXPECT_EQ(C().currentMaterial, &C().materialStack[0]);
    EXPECT_EQ(C().textureStackDepth, 1);
  }
}

TEST(TrianglePlanes, OneFaceRecordPerTriangle) {
  GXBuildSphereMeshes();
  const int n = GXSphereIndexCount(1);
  // Four floats per triangle: 240 indices make 80 faces and 320 floats. The filler -7 lies far
  // outside any plane of a unit sphere, so a fourth value left unwritten shows up at the end of
  // the loop.
  std::vector<float> faces(static_cast<size_t>(n / 3) * 4, -7.0f);
  GXTrianglePlanes(faces.data(), GXSphereVertices(1), GXSphereIndices(1), n);
  const GXVertex* v = GXSphereVertices(1);
  const uint16_t* idx = GXSphereIndices(1);
  for (int t = 0; t < n / 3; ++t) {
    const float* f = &faces[static_cast<size_t>(t) * 4];
    EXPECT_NEAR(f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 1.0, 1e-2);  // fast square root
    const GXVertex &p0 = v[idx[3 * t]], &p1 = v[idx[3 * t + 1]], &p2 = v[idx[3 * t + 2]];
    // Perpendicular to both edges, and pointing out of the sphere.
    EXPECT_NEAR(f[0] * (p1.x - p0.x) + f[1] * (p1.y - p0.y) + f[2] * (p1.z - p0.z), 0.0, 1e-4);
    EXPECT_NEAR(f[0] * (p2.x - p0.x) + f[1] * (p2.y - p0.y) + f[2] * (p2.z - p0.z), 0.0, 1e-4);
    EXPECT_GT(std::fabs(f[0] * p0.x + f[1] * p0.y + f[2] * p0.z), 0.5f);
    EXPECT_NE(f[3], -7.0f);
  }
}

}  // namespace
