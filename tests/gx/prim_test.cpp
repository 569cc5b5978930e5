#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gx/gx.h"
#include "gx/internal.h"
#include "recording_backend.h"

namespace {

GXC storage;
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kFinal2D = GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL | GX_PRIM_TEXCOORDS;

class GXPrimitives : public testing::Test {
 protected:
  void SetUp() override {
    OpenRecordingContext(&storage, 101, 101);
    GXMatrixMode(2);
    GXPerspective(kPi / 2, 1.0f, 1.0f, 100.0f);
    GXMatrixMode(0);
    GXDebugLineCount = 0;
  }
  void TearDown() override {
    CloseRecordingContext(&storage);
    GXDebugLineCount = 0;
  }

  // One screen triangle at depth z, tagged by its u.
  void Submit2D(float z, float tag) {
    GXScreenVertex v[3] = {{10, 10, z, 1, 0x80FFFFFF, 0, tag, 0},
                           {20, 10, z, 1, 0x80FFFFFF, 0, tag, 0},
                           {10, 20, z, 1, 0x80FFFFFF, 0, tag, 0}};
    const uint16_t idx[3] = {0, 1, 2};
    uint32_t flags = kFinal2D;
    GXDrawTriList2D(&flags, v, 3, idx, 3, 0);
  }
};

TEST_F(GXPrimitives, DeferredTrianglesAreDrawnBackToFrontAfterTheOpaqueOnes) {
  GXSetPipelineState(1, 2);
  GXSetState(GX_RS_BLEND, 2);
  Submit2D(0.1f, 1);  // near
  Submit2D(0.9f, 2);  // far
  Submit2D(0.5f, 3);  // middle
  EXPECT_TRUE(Recording.draws.empty());
  GXSetPipelineState(1, 1);
  GXSetState(GX_RS_BLEND, 0);
  Submit2D(0.3f, 9);  // opaque, drawn at once
  ASSERT_EQ(Recording.draws.size(), 1u);
  GXEndFrame();
  std::vector<GXScreenVertex> tris = Recording.Triangles();
  ASSERT_EQ(tris.size(), 12u);
  const float order[4] = {9, 2, 3, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tris[i * 3].u, order[i]);
  // Translucent triangles are drawn with the states they were submitted under; the flush
  // leaves the states, pipeline and texture stack as it found them.
  EXPECT_EQ((Recording.draws.back().state.words[1] >> 4) & 15, 2u);
  EXPECT_EQ(GXGetState(GX_RS_BLEND), 0u);
  EXPECT_EQ(storage.drawMode, 1u);
  EXPECT_EQ(storage.stateStackDepth, 0);
  EXPECT_EQ(storage.textureStackDepth, 1);
  EXPECT_EQ(storage.deferredPrimCount, 0);
  EXPECT_EQ(Recording.calls.back(), "EndFrame");
}

TEST_F(GXPrimitives, FlushUnderFullStacksLeavesStatesAsFound) {
  testing::internal::CaptureStderr();
  for (int i = 0; i < GX_STACK_DEPTH; ++i) {
    GXPushState();
    GXPushPipelineState();
  }
  GXSetPipelineState(1, 2);
  GXSetState(GX_RS_BLEND, 2);
  Submit2D(0.5f, 1);
  GXSetState(GX_RS_BLEND, 1);
  GXSetPipelineState(1, 2);
  GXEndFrame();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Recording.Triangles().size(), 3u);
  EXPECT_EQ(GXGetState(GX_RS_BLEND), 1u);
  EXPECT_EQ(storage.drawMode, 2u);
  EXPECT_EQ(storage.stateStackDepth, GX_STACK_DEPTH);
  EXPECT_EQ(storage.pipelineStackDepth, GX_STACK_DEPTH);
}

TEST_F(GXPrimitives, DeferredBuffersFlushEarlyWhenFull) {
  GXSetPipelineState(1, 2);
  for (int i = 0; i < 199; ++i) Submit2D(0.5f, 0);
  EXPECT_TRUE(Recording.draws.empty());
  Submit2D(0.5f, 0);  // the 200th needs a batch record: the 199 are drawn first
  EXPECT_EQ(Recording.draws.size(), 199u);
  EXPECT_EQ(storage.deferredPrimCount, 1);
  GXEndFrame();

  std::vector<GXScreenVertex> v(3, GXScreenVertex{10, 10, 0.5f, 1, 0, 0, 0, 0});
  std::vector<uint16_t> idx(3000);
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint16_t>(i % 3);
  GXSetPipelineState(1, 2);
  Recording.Reset();
  uint32_t flags = kFinal2D;
  GXDrawTriList2D(&flags, v.data(), 3, idx.data(), 3000, 0);
  EXPECT_TRUE(Recording.draws.empty());
  GXDrawTriList2D(&flags, v.data(), 3, idx.data(), 3000, 0);  // 1000 + 1000 would reach 1999
  ASSERT_EQ(Recording.draws.size(), 1u);
  EXPECT_EQ(Recording.draws[0].vertices.size(), 3000u);
  GXEndFrame();
  EXPECT_EQ(Recording.Triangles().size(), 6000u);

  // A submission larger than the buffers is recorded and drawn in parts, none lost.
  idx.resize(4500);
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint16_t>(i % 3);
  GXSetPipelineState(1, 2);
  Recording.Reset();
  GXDrawTriList2D(&flags, v.data(), 3, idx.data(), 4500, 0);
  GXEndFrame();
  EXPECT_EQ(Recording.Triangles().size(), 4500u);
}

TEST_F(GXPrimitives, CullingCompactionAndDrawModes) {
  // Two triangles of a quad at depth 5: one faces the eye, the other (reversed) away.
  GXLitVertex v[4] = {{-1, -1, 5, 1, 0xFFFFFFFF, 0, 0, 0},
                      {1, -1, 5, 1, 0xFFFFFFFF, 0, 1, 0},
                      {1, 1, 5, 1, 0xFFFFFFFF, 0, 1, 1},
                      {-1, 1, 5, 1, 0xFFFFFFFF, 0, 0, 1}};
  const uint16_t idx[6] = {0, 2, 1, 0, 2, 3};
  GXTLR_LitTriList(v, 4, idx, 6, nullptr, 0);
  ASSERT_EQ(Recording.draws.size(), 1u);
  EXPECT_EQ(Recording.draws[0].vertices.size(), 3u);
  GXSetState(GX_RS_TWO_SIDED, 1);
  Recording.Reset();
  GXTLR_LitTriList(v, 4, idx, 6, nullptr, 0);
  ASSERT_EQ(Recording.draws.size(), 1u);
  ASSERT_EQ(Recording.draws[0].vertices.size(), 6u);
  EXPECT_EQ(Recording.draws[0].vertices[4].u, 0.0f);  // the back one turned: 0, 3, 2
  EXPECT_EQ(Recording.draws[0].vertices[4].v, 1.0f);

  // Compaction numbers vertices by first use.
  GXVertex m[10] = {};
  for (int i = 0; i < 10; ++i) m[i] = {static_cast<float>(i), static_cast<float>(i * i % 7), 5, 1, 0, 0, -1, 0, 0, 0};
  const uint16_t list[6] = {0, 5, 9, 9, 5, 7};
  const float faces[8] = {0, 0, -1, 0, 0, 0, -1, 0};
  uint16_t compact[10], out[6];
  int nv = 10, ni = 6;
  uint32_t flags = 0;
  GXCullAndCompact(&flags, compact, &nv, out, &ni, m, faces, list);
  ASSERT_EQ(nv, 4);
  ASSERT_EQ(ni, 6);
  EXPECT_EQ(std::vector<uint16_t>(compact, compact + 4), (std::vector<uint16_t>{0, 5, 9, 7}));
  EXPECT_EQ(std::vector<uint16_t>(out, out + 6), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
  const float away[8] = {0, 0, 1, 0, 0, 0, 1, 0};
  nv = 10, ni = 6, flags = 0;
  GXSetState(GX_RS_TWO_SIDED, 0);
  GXCullAndCompact(&flags, compact, &nv, out, &ni, m, away, list);
  EXPECT_EQ(nv, 0);
  EXPECT_EQ(ni, 0);
  EXPECT_EQ(flags, GX_PRIM_CULLED);

  // Draw mode 0 draws nothing; mode 2 keeps no lines or points.
  GXSetState(GX_RS_TWO_SIDED, 1);
  const uint16_t pair[2] = {0, 2};
  for (uint32_t mode : {0u, 2u}) {
    GXSetPipelineState(1, mode);
    Recording.Reset();
    GXTLR_LitTriList(v, 4, idx, 6, nullptr, 1);
    GXTLR_LitLineList(v, 4, pair, 2, 1);
    GXTLR_LitPointList(v, 4, pair, 2, 1);
    GXEndFrame();
    size_t expected = mode == 2 ? 1u : 0u;  // the deferred triangles alone
    EXPECT_EQ(Recording.draws.size(), expected) << "mode " << mode;
    for (const RecordedDraw& d : Recording.draws) EXPECT_EQ(d.slot, "DrawTriangles");
  }
}

TEST_F(GXPrimitives, CapacitiesAreCheckedNeverOverrun) {
  std::vector<GXLitVertex> v(GX_MAX_VERTICES + 1, GXLitVertex{0, 0, 5, 1, 0xFFFFFFFF, 0, 0, 0});
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].x = static_cast<float>(i % 50) * 0.1f - 2.5f;
    v[i].y = static_cast<float>(i / 50) * 0.1f - 2.5f;
  }
  GXSetState(GX_RS_TWO_SIDED, 1);
  const uint16_t tri[3] = {0, 1, 50};
  testing::internal::CaptureStderr();
  GXTLR_LitTriList(v.data(), GX_MAX_VERTICES + 1, tri, 3, nullptr, 1);  // too many vertices
  const uint16_t bad[3] = {0, 1, 7};
  GXTLR_LitTriList(v.data(), 7, bad, 3, nullptr, 1);  // index outside the vertex array
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Recording.draws.empty());
  EXPECT_NE(err.find("not drawn"), std::string::npos);

  // 2500 triangles are drawn in two parts.
  std::vector<uint16_t> idx;
  for (int t = 0; t < 2500; ++t) {
    int base = (t % 2400);
    idx.insert(idx.end(), {static_cast<uint16_t>(base), static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 50)});
  }
  GXTLR_LitTriList(v.data(), GX_MAX_VERTICES, idx.data(), static_cast<int>(idx.size()), nullptr, 0);
  ASSERT_EQ(Recording.draws.size(), 2u);
  EXPECT_EQ(Recording.Triangles().size(), 7500u);

  // Thousands of crossing triangles: the clipper stops at its capacity and says so.
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].z = (i % 2) ? 0.2f : 50.0f;
    v[i].x *= 40;
  }
  Recording.Reset();
  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  GXTLR_LitTriList(v.data(), GX_MAX_VERTICES, idx.data(), 6000, nullptr, 1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("capacity"), std::string::npos);
  EXPECT_FALSE(Recording.draws.empty());
}

TEST_F(GXPrimitives, VertexFog) {
  GXScreenVertex s[1] = {{0, 0, 0.5f, 0.1f, 0xFF808080, 0x40102030, 0, 0}};
  const uint16_t list[1] = {0};
  uint32_t flags = GX_PRIM_PACKED;
  storage.SetFog(1, 0, 0, 0, 0, 0, 0.5f);
  GXApplyVertexFog(&flags, s, list, 1);
  EXPECT_EQ(s[0].colour1, 0x40102030u);  // linear fog is the device's business
  EXPECT_EQ(flags & GX_PRIM_FOGGED, GX_PRIM_FOGGED);

  storage.SetFog(2, 0, 0, 0, 0, 0, 0.0f);
  GXApplyVertexFog(&flags, s, list, 1);
  EXPECT_EQ(s[0].colour1, 0xFF102030u);  // density 0: no fog, factor 1 in the alpha

  Recording.vertexFogFlag = 0;
  storage.SetFog(3, 0, 0, 0, 0, 0, 0.1f);
  s[0].colour1 = 0x40FF8040;
  GXApplyVertexFog(&flags, s, list, 1);  // w = 10: x = -1
  float f = GXFogFactor(-1.0f);
  uint32_t bits = 2u * 1065353216u - 1076754509u;  // between the patterns of 1.0 and e
  EXPECT_EQ(std::memcmp(&f, &bits, 4), 0);
  EXPECT_NEAR(f, std::exp(-1.0f), 0.05f);
  uint32_t r = static_cast<uint32_t>(std::nearbyint(255 * f)), g = static_cast<uint32_t>(std::nearbyint(128 * f)),
           b = static_cast<uint32_t>(std::nearbyint(64 * f));
  EXPECT_EQ(s[0].colour1, r << 16 | g << 8 | b);  // alpha 0 without the vertex-fog flag

  EXPECT_EQ(GXFogFactor(0.0f), 1.0f);
  EXPECT_EQ(GXFogFactor(-93.0f) > 0.0f, true);
  EXPECT_EQ(GXFogFactor(-100.0f), 0.0f);  // far behind the fog start: wholly fogged
  EXPECT_EQ(GXFogFactor(-1e6f), 0.0f);

  GXScreenVertex d[1] = {{1, 1, 5, 2, 0, 0, 0, 0}};
  GXPerspectiveDivide(&flags, d, list, 1);
  EXPECT_EQ(d[0].z, 1.0f);
  EXPECT_EQ(d[0].rhw, 0.5f);
}

TEST_F(GXPrimitives, ScreenShapes) {
  // A rectangle partly outside the view is cut to it, blended, without depth writes.
  GXDrawRect2D(-50, 20, 40, 500, 0x80FF0000);
  ASSERT_EQ(Recording.draws.size(), 1u);
  const RecordedDraw& rect = Recording.draws[0];
  for (const GXScreenVertex& s : rect.vertices) {
    EXPECT_GE(s.x, 0.0f);
    EXPECT_LE(s.y, 100.0f);
    EXPECT_EQ(s.colour0, 0x80FF0000u);
  }
  EXPECT_EQ((rect.state.words[1] >> 4) & 15, 2u);  // translucent
  EXPECT_EQ((rect.state.words[1] >> 9) & 1, 0u);   // no depth writes
  EXPECT_EQ(GXGetState(GX_RS_BLEND), 0u);          // restored afterwards
  EXPECT_EQ(rect.textureSerial, 0u);

  // A textured rectangle maps texels to coordinates of the current texture.
  GXTexture t{};
  t.serial = 77;
  t.width = t.height = 64;
  GXPushTexture(&t);
  Recording.Reset();
  GXDrawTexturedRect2D(0, 0, 32, 16, 0, 0, 64, 32, 0.5f);
  ASSERT_EQ(Recording.draws.size(), 1u);
  const std::vector<GXScreenVertex>& q = Recording.draws[0].vertices;
  EXPECT_EQ(q[1].u, 1.0f);
  EXPECT_EQ(q[2].v, 0.5f);
  EXPECT_EQ(q[0].colour0, 0x80FFFFFFu);
  EXPECT_EQ(Recording.draws[0].textureSerial, 77u);
  GXPopTexture();

  // With the null texture (no width, no height) there is nothing to take texture coordinates
  // from: they stay 0 rather than the texels divided by zero.
  GXPushTexture(&storage.nullTexture);
  Recording.Reset();
  GXDrawTexturedRect2D(0, 0, 32, 16, 0, 0, 64, 32, 1.0f);
  ASSERT_EQ(Recording.draws.size(), 1u);
  for (const GXScreenVertex& s : Recording.draws[0].vertices) {
    EXPECT_EQ(s.u, 0.0f);
    EXPECT_EQ(s.v, 0.0f);
  }
  GXPopTexture();

  // Texture coordinates of 2D vertices pass through the texture matrix unless already final.
  GXMatrixMode(3);
  GXScale(2, 4, 1);
  GXMatrixMode(0);
  GXScreenVertex tv[3] = {{1, 1, 0, 1, 0, 0, 0.25f, 0.125f}, {9, 1, 0, 1, 0, 0, 0, 0}, {1, 9, 0, 1, 0, 0, 0, 0}};
  const uint16_t tidx[3] = {0, 1, 2};
  uint32_t tflags = GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL;
  Recording.Reset();
  GXDrawTriList2D(&tflags, tv, 3, tidx, 3, 0);
  EXPECT_EQ(Recording.draws[0].vertices[0].u, 0.5f);
  EXPECT_EQ(Recording.draws[0].vertices[0].v, 0.5f);
  GXMatrixMode(3);
  GXResetMatrixStack();
  GXMatrixMode(0);

  // Colours already final are left exactly as built; otherwise they pass the gamma tables.
  GXSetGamma(2.0f, 2.0f, 2.0f, 1.0f);
  GXScreenVertex v[3] = {{1, 1, 0, 1, 0xFF404040, 0, 0, 0}, {9, 1, 0, 1, 0xFF404040, 0, 0, 0}, {1, 9, 0, 1, 0xFF404040, 0, 0, 0}};
  const uint16_t idx[3] = {0, 1, 2};
  uint32_t flags = kFinal2D;
  Recording.Reset();
  GXDrawTriList2D(&flags, v, 3, idx, 3, 1);
  EXPECT_EQ(Recording.draws[0].vertices[0].colour0, 0xFF404040u);
  flags = GX_PRIM_PACKED;
  Recording.Reset();
  GXDrawTriList2D(&flags, v, 3, idx, 3, 0);
  EXPECT_EQ(Recording.draws[0].vertices[0].colour0, 0xFF7F7F7Fu);

  Recording.Reset();
  GXDrawLine2D(0xFF004000, 1, 2, 30, 40);
  ASSERT_EQ(Recording.draws.size(), 1u);
  EXPECT_EQ(Recording.draws[0].slot, "DrawLines");
  EXPECT_EQ(Recording.draws[0].vertices[1].x, 30.0f);
  EXPECT_EQ(Recording.draws[0].vertices[1].colour0, 0xFF007F00u);  // green through the gamma-2 table
}

}  // namespace
