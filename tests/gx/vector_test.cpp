/*
 * Checks the GX vector, plane and view-volume routines against values that can be worked out by
 * hand. The vector and plane tests pass plain arrays and open no context, while the visibility
 * test opens a recording context, sets the projection and then the camera, and closes it at the
 * end. Approximate results are compared within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gx/gx.h"
#include "recording_backend.h"

namespace {

GXC storage;
constexpr float kPi = 3.14159265358979f;

TEST(GXVectors, NormaliseAndMeasure) {
  float tiny[3] = {1e-7f, 0, 0};
  // Too short to normalise: the call returns 0 and leaves the vector as it was.
  EXPECT_EQ(GXVecNormalize(tiny), 0);
  EXPECT_EQ(tiny[0], 1e-7f);
  float v[3] = {3, 4, 0};
  EXPECT_EQ(GXVecNormalize(v), 1);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  EXPECT_FLOAT_EQ(v[1], 0.8f);

  const float w[3] = {3, 4, 0};
  float fast = GXVecFastLength(w);
  EXPECT_NEAR(fast, 5.0f, 0.05f);
  // The fast length is an approximation, and this keeps it distinct from the exact one below.
  EXPECT_NE(fast, 5.0f);
  EXPECT_FLOAT_EQ(GXVecLength(w), 5.0f);
  float zero[3] = {0, 0, 0};
  GXVecFastNormalize(zero);
  EXPECT_EQ(zero[0], 0.0f);

  const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
  // Four elements, because the cross product also writes a zero into the fourth.
  float c[4];
  GXVecCross(c, a, b);
  EXPECT_EQ(c[2], 1.0f);
  EXPECT_EQ(c[3], 0.0f);
}

TEST(GXVectors, PlanesAndSegments) {
  const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
  float face[4];
  ASSERT_EQ(GXFaceNormal(face, p0, p1, p2), 1);
  EXPECT_NEAR(face[2], 1.0f, 0.02f);
  float plane[4];
  // Two equal points span no plane, so the result is 0.
  EXPECT_EQ(GXPlaneFromPoints(plane, p0, p1, p1), 0);

  const float n[3] = {0, 0, 1}, on[3] = {0, 0, 0};
  const float top[3] = {0.2f, 0.2f, 1}, bottom[3] = {0.2f, 0.2f, -1}, onPlane[3] = {0.2f, 0.2f, 0};
  float hit[4] = {9, 9, 9, 9};
  // A segment that merely ends on the plane is no hit, and the output keeps its old values.
  EXPECT_EQ(GXIntersectSegmentPlane(hit, n, on, top, onPlane), 0);
  EXPECT_EQ(hit[0], 9.0f);
  ASSERT_EQ(GXIntersectSegmentPlane(hit, n, on, top, bottom), 1);
  EXPECT_FLOAT_EQ(hit[2], 0.0f);
  EXPECT_EQ(hit[3], 1.0f);

  struct Case {
    float x, y;
    float u, v;
    int inside;
  };
  // A point is inside while u + v is at most 1, edges included. At (1, 1) the sum is 2, a miss,
  // yet u and v are still written.
  const Case cases[] = {{1, 0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 0.25f, 1}, {1, 1, 1, 1, 0}};
  for (const Case& c : cases) {
    const float a[3] = {c.x, c.y, 1}, b[3] = {c.x, c.y, -1};
    float u = -1, v = -1;
    EXPECT_EQ(GXSegmentHitsTriangle(&u, &v, a, b, p0, p1, p2, face), c.inside);
    EXPECT_NEAR(u, c.u, 0.02f);
    EXPECT_NEAR(v, c.v, 0.02f);
  }
}

TEST(GXVisibility, SpheresAndBoxesAgainstTheView) {
  OpenRecordingContext(&storage, 640, 480);
  GXMatrixMode(2);
  // A 90 degree view is as wide to each side as it is deep, so at depth 10 the side planes lie at
  // x = -10 and x = 10.
  GXPerspective(kPi / 2, 1.0f, 1.0f, 100.0f);
  GXMatrixMode(1);
  GXSetCamera(0, 0, 0, 0, 0, 0);
  GXMatrixMode(0);

  const float onFar[3] = {0, 0, 100};
  EXPECT_EQ(GXSphereInView(onFar, 0), 1);
  // The nearest point is at depth 103 - 2 = 101, just past the far plane at 100.
  const float beyond[3] = {0, 0, 103};
  EXPECT_EQ(GXSphereInView(beyond, 2), 0);
  const float behind[3] = {0, 0, -5};
  EXPECT_EQ(GXSphereInView(behind, 1), 0);

  struct Case {
    float centre[3];
    float radius;
    int result, flags;
  };
  const Case cases[] = {
      {{-10, 0, 10}, 1, 1, 1},     // straddles the left plane only
      {{30, 0, 10}, 1, 0, 0},      // wholly right of the right plane
      {{0, 0, 1.5f}, 1, 1, 16},    // reaches the near plane
      {{0, 0, 99.5f}, 1, 1, 32},   // reaches the far plane
      {{0, 10, 10}, 1, 1, 8},      // top
      {{0, 0, 50}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    int flags = -1;
    int r = GXSphereClipFlags(&flags, c.centre, c.radius);
    EXPECT_EQ(r, c.result) << c.centre[0] << "," << c.centre[1] << "," << c.centre[2];
    // Flags are compared only for spheres that are at least partly in view.
    if (r) {
      EXPECT_EQ(flags, c.flags) << c.centre[0] << "," << c.centre[1] << "," << c.centre[2];
    }
  }

  int orCodes = 0;
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
  EXPECT_EQ(GXBoxOutcodes(&orCodes, lo, hi), 1);
  EXPECT_NE(orCodes & 16, 0);
  EXPECT_NE(orCodes & (1 | 2), 0);
  const float farLo[3] = {-1, -1, 200}, farHi[3] = {1, 1, 300};
  EXPECT_EQ(GXBoxOutcodes(&orCodes, farLo, farHi), 0);

  // A sphere of radius 10 at distance 20: half extents of a quarter of the view.
  const float centre[3] = {0, 0, 20};
  float w, h;
  GXSphereScreenSize(&w, &h, centre, 10);
  EXPECT_NEAR(w, 639 * 0.25f, 0.5f);
  EXPECT_NEAR(h, 479 * 0.25f, 0.5f);
  CloseRecordingContext(&storage);
}

}  // namespace
