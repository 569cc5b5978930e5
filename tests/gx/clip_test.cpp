#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "gx/gx.h"
#include "recording_backend.h"

namespace {

GXC storage;
constexpr float kPi = 3.14159265358979f;

// A 101 x 101 view, 90 degrees, near 1, far 100, camera at the origin looking along +z:
// screen x = 100 * (x / 2z + 0.5), screen y = 100 - 100 * (y / 2z + 0.5), rhw = 1 / z.
class GXClipping : public testing::Test {
 protected:
  void SetUp() override {
    OpenRecordingContext(&storage, 101, 101);
    GXMatrixMode(2);
    GXPerspective(kPi / 2, 1.0f, 1.0f, 100.0f);
    GXMatrixMode(0);
    GXSetState(GX_RS_TWO_SIDED, 1);  // keep every triangle whatever its winding
  }
  void TearDown() override { CloseRecordingContext(&storage); }
};

struct Corner {
  float p[3];
  uint32_t colour;
  float u, v;
};

float Channel(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 255); }

// Every drawn vertex must lie in the view and carry the attributes that the original
// triangle has at the same eye-space point (linear in eye space: perspective-correct).
void CheckAgainstOriginal(const std::vector<GXScreenVertex>& drawn, const Corner (&t)[3]) {
  double e1[3], e2[3];
  for (int k = 0; k < 3; ++k) {
    e1[k] = t[1].p[k] - t[0].p[k];
    e2[k] = t[2].p[k] - t[0].p[k];
  }
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  double a11 = dot(e1, e1), a12 = dot(e1, e2), a22 = dot(e2, e2), det = a11 * a22 - a12 * a12;
  for (const GXScreenVertex& s : drawn) {
    EXPECT_GE(s.x, -1e-3f);
    EXPECT_LE(s.x, 100.001f);
    EXPECT_GE(s.y, -1e-3f);
    EXPECT_LE(s.y, 100.001f);
    EXPECT_GE(s.z, 0.0f);
    EXPECT_LE(s.z, 1.0f);
    double z = 1.0 / s.rhw;
    double X = s.x / 100.0, Y = (100.0 - s.y) / 100.0;
    double r[3] = {(2 * X - 1) * z - t[0].p[0], (2 * Y - 1) * z - t[0].p[1], z - t[0].p[2]};
    double r1 = dot(r, e1), r2 = dot(r, e2);
    double b1 = (a22 * r1 - a12 * r2) / det, b2 = (a11 * r2 - a12 * r1) / det, b0 = 1 - b1 - b2;
    double u = b0 * t[0].u + b1 * t[1].u + b2 * t[2].u;
    double v = b0 * t[0].v + b1 * t[1].v + b2 * t[2].v;
    EXPECT_NEAR(s.u, u, 2e-3) << "at " << s.x << "," << s.y;
    EXPECT_NEAR(s.v, v, 2e-3) << "at " << s.x << "," << s.y;
    for (int shift = 0; shift < 32; shift += 8) {
      double c = b0 * Channel(t[0].colour, shift) + b1 * Channel(t[1].colour, shift) + b2 * Channel(t[2].colour, shift);
      EXPECT_NEAR(Channel(s.colour0, shift), c, 1.01) << "channel " << shift << " at " << s.x << "," << s.y;
    }
  }
}

size_t Distinct(const std::vector<GXScreenVertex>& drawn) {
  std::set<std::tuple<float, float, float>> seen;
  for (const GXScreenVertex& s : drawn) seen.insert({s.x, s.y, s.z});
  return seen.size();
}

std::vector<GXScreenVertex> DrawLit(const Corner (&t)[3]) {
  GXLitVertex v[3];
  for (int i = 0; i < 3; ++i) v[i] = {t[i].p[0], t[i].p[1], t[i].p[2], 1, t[i].colour, 0, t[i].u, t[i].v};
  const uint16_t idx[3] = {0, 1, 2};
  Recording.Reset();
  GXTLR_LitTriList(v, 3, idx, 3, nullptr, 1);
  return Recording.Triangles();
}

TEST_F(GXClipping, TriangleCrossingTheNearPlane) {
  const Corner t[3] = {{{0, 0, 2}, 0xFFFF0000, 0, 0}, {{0.2f, 0, 2}, 0xFFFF0000, 1, 0}, {{0, 0.2f, 0.5f}, 0xFF0000FF, 0, 1}};
  std::vector<GXScreenVertex> drawn = DrawLit(t);
  ASSERT_EQ(drawn.size(), 6u);  // a quadrilateral fanned into two triangles
  EXPECT_EQ(Distinct(drawn), 4u);
  int onNear = 0;
  for (const GXScreenVertex& s : drawn)
    if (std::fabs(s.z) < 1e-5f) {
      ++onNear;
      EXPECT_NEAR(s.rhw, 1.0f, 1e-5f);
    }
  EXPECT_GE(onNear, 2);
  // On the edge from A (z 2) to C (z 0.5) the near plane lies two thirds of the way.
  bool found = false;
  for (const GXScreenVertex& s : drawn)
    if (std::fabs(s.z) < 1e-5f && std::fabs(s.x - 50.0f) < 1e-3f) {
      found = true;
      EXPECT_EQ(s.colour0, 0xFF5500AAu);
      EXPECT_NEAR(s.v, 2.0f / 3.0f, 1e-4f);
    }
  EXPECT_TRUE(found);
  CheckAgainstOriginal(drawn, t);
}

TEST_F(GXClipping, SidePlaneAttributesArePerspectiveCorrect) {
  // P and R at depth 1 inside, Q at depth 4 left of the view: the left plane cuts both edges
  // halfway across the screen but a fifth of the way in eye space.
  const Corner t[3] = {{{0, 0, 1}, 0xFF000000, 0, 0}, {{-8, 0, 4}, 0xFFFFFFFF, 1, 0}, {{0, 0.5f, 1}, 0xFF000000, 0, 0}};
  std::vector<GXScreenVertex> drawn = DrawLit(t);
  ASSERT_EQ(drawn.size(), 6u);
  int onLeft = 0;
  for (const GXScreenVertex& s : drawn)
    if (s.x == 0.0f) {
      ++onLeft;
      EXPECT_NEAR(s.u, 0.2f, 1e-5f);
      EXPECT_EQ(s.colour0, 0xFF333333u);
    }
  EXPECT_GE(onLeft, 2);
  CheckAgainstOriginal(drawn, t);
}

TEST_F(GXClipping, TrianglesCrossingTwoAndAllPlanes) {
  const Corner two[3] = {{{0, 0, 2}, 0xFF00FF00, 0, 0}, {{0, 0.2f, 2}, 0xFF00FF00, 1, 0}, {{-3, 0, 0.5f}, 0x800000FF, 0.5f, 1}};
  std::vector<GXScreenVertex> drawn = DrawLit(two);
  EXPECT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn.size() % 3, 0u);
  CheckAgainstOriginal(drawn, two);

  const Corner all[3] = {{{-300, -300, 150}, 0xFFFF0000, 0, 0},
                         {{300, -300, 150}, 0xFF00FF00, 1, 0},
                         {{0, 300, 0.5f}, 0xFF0000FF, 0, 1}};
  drawn = DrawLit(all);
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn.size() % 3, 0u);
  CheckAgainstOriginal(drawn, all);
  EXPECT_EQ(storage.drawMode, 1u);

  // Wholly beyond the far plane: dropped.
  const Corner gone[3] = {{{0, 0, 200}, 0, 0, 0}, {{1, 0, 200}, 0, 0, 0}, {{0, 1, 300}, 0, 0, 0}};
  EXPECT_TRUE(DrawLit(gone).empty());
}

TEST_F(GXClipping, MaskedFarPlaneLeavesDepthToTheClamp) {
  GXSetPipelineState(0, 255 & ~32u);
  const Corner t[3] = {{{0, 0, 50}, 0, 0, 0}, {{0.5f, 0, 50}, 0, 0, 0}, {{0, 0, 150}, 0, 0, 0}};
  std::vector<GXScreenVertex> drawn = DrawLit(t);
  ASSERT_EQ(drawn.size(), 3u);
  float deepest = 0;
  for (const GXScreenVertex& d : drawn) deepest = std::max(deepest, d.z);
  EXPECT_EQ(deepest, 1.0f);
}

TEST_F(GXClipping, LitModelColoursInterpolateAcrossTheCut) {
  // Unlit model path: float colours from the lighting stage, interpolated by the clipper.
  GXLight off = GXDefaultLight;
  off.ambient[0] = off.ambient[1] = off.ambient[2] = 0;
  GXSetLight(0, &off);
  GXLight sun{};
  sun.kind = 1;
  sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 1;
  sun.direction[2] = 1;
  sun.intensity = 1;
  GXSetLight(1, &sun);
  GXVertex v[3] = {{0, 0, 2, 1, 0, 0, -1, 0, 0, 0}, {0.2f, 0, 2, 1, 0, 0, -1, 0, 1, 0}, {0, 0.2f, 0.5f, 1, 0, 0, 1, 0, 0, 1}};
  const uint16_t idx[3] = {0, 1, 2};
  Recording.Reset();
  GXTLR_TriList(v, 3, idx, 3, nullptr, 1);
  std::vector<GXScreenVertex> drawn = Recording.Triangles();
  ASSERT_EQ(drawn.size(), 6u);
  const Corner t[3] = {{{0, 0, 2}, 0xFFFFFFFF, 0, 0}, {{0.2f, 0, 2}, 0xFFFFFFFF, 1, 0}, {{0, 0.2f, 0.5f}, 0xFF000000, 0, 1}};
  CheckAgainstOriginal(drawn, t);
}

TEST_F(GXClipping, LinesAndPoints) {
  GXLitVertex v[3] = {{0, 0, 10, 1, 0xFFFFFFFF, 0, 0, 0}, {0, 0, 300, 1, 0xFF000000, 0, 1, 0}, {50, 0, 10, 1, 0, 0, 0, 0}};
  const uint16_t line[2] = {0, 1};
  Recording.Reset();
  GXTLR_LitLineList(v, 3, line, 2, 1);
  ASSERT_EQ(Recording.draws.size(), 1u);
  const std::vector<GXScreenVertex>& seg = Recording.draws[0].vertices;
  ASSERT_EQ(seg.size(), 2u);
  EXPECT_NEAR(seg[0].rhw, 0.1f, 1e-6f);  // the inside end stays first
  EXPECT_NEAR(seg[1].z, 1.0f, 1e-5f);    // cut at the far plane
  EXPECT_NEAR(1.0f / seg[1].rhw, 100.0f, 1e-2f);

  const uint16_t points[3] = {0, 2, 0};
  Recording.Reset();
  GXTLR_LitPointList(v, 3, points, 3, 1);
  ASSERT_EQ(Recording.draws.size(), 1u);
  ASSERT_EQ(Recording.draws[0].vertices.size(), 1u);  // duplicate kept once, outside point dropped
  EXPECT_NEAR(Recording.draws[0].vertices[0].x, 50.0f, 1e-4f);
}

TEST_F(GXClipping, ScreenTrianglesClipToTheViewport) {
  GXBeginFrame(10, 10, 89, 89);
  GXScreenVertex v[3] = {{0, 50, 0.5f, 1, 0xFF000000, 0, 0, 0}, {50, 50, 0.5f, 1, 0xFFC8C8C8, 0, 1, 0}, {50, 60, 0.5f, 1, 0xFFC8C8C8, 0, 1, 1}};
  const uint16_t idx[3] = {0, 1, 2};
  uint32_t flags = GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL | GX_PRIM_TEXCOORDS;
  Recording.Reset();
  GXDrawTriList2D(&flags, v, 3, idx, 3, 1);
  std::vector<GXScreenVertex> drawn = Recording.Triangles();
  ASSERT_EQ(drawn.size(), 6u);
  for (const GXScreenVertex& s : drawn) EXPECT_GE(s.x, 10.0f);
  EXPECT_NE(flags & GX_PRIM_SUBMITTED, 0u);
  EXPECT_NE(flags & GX_PRIM_CLIPPED_SIDES, 0u);
  // The caller's three vertices are left as they were.
  EXPECT_EQ(v[0].x, 0.0f);

  // Everything left of the view: nothing is written or drawn.
  GXScreenVertex away[3] = {{0, 20, 0, 1, 0, 0, 0, 0}, {5, 20, 0, 1, 0, 0, 0, 0}, {5, 30, 0, 1, 0, 0, 0, 0}};
  flags = GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL | GX_PRIM_TEXCOORDS;
  Recording.Reset();
  GXDrawTriList2D(&flags, away, 3, idx, 3, 1);
  EXPECT_TRUE(Recording.draws.empty());
  EXPECT_EQ(flags & GX_PRIM_CLIPPED_SIDES, 0u);
}

}  // namespace
