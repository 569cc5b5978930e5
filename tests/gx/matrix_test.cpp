/*
 * Checks the matrix stacks, the camera, the projection and the matrix arithmetic against points
 * and planes worked out by hand. GXMatrixMode picks the stack that later calls change: 0 for the
 * model, 1 for the view, 2 for the projection. The storage's top pointer follows that choice, so
 * the mode has to be set before a matrix is built or read through it. Projecting a point and
 * finding the frustum corners combine what was left on several stacks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gx/gx.h"
#include "recording_backend.h"

namespace {

GXC storage;
constexpr float kPi = 3.14159265358979f;

class GXMatrices : public testing::Test {
 protected:
  void SetUp() override { OpenRecordingContext(&storage, 640, 480); }
  void TearDown() override { CloseRecordingContext(&storage); }
};

// The default tolerance absorbs rounding only; passing 0 demands equal elements.
void ExpectMatrixNear(const GXMatrix& a, const GXMatrix& b, double tol = 1e-9) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

TEST_F(GXMatrices, PerspectiveMapsTheViewVolumeToZeroToW) {
  GXMatrixMode(2);
  GXPerspective(kPi / 2, 1.0f, 1.0f, 100.0f);
  const GXMatrix* p = storage.top;
  float out[4];
  const float nearPoint[4] = {0, 0, 1, 1};
  GXTransformPoint4(out, nearPoint, p);
  // The middle of the view lands on half of w, so visible x and y run from 0 to w and not from -w
  // to w.
  EXPECT_NEAR(out[0], 0.5f, 1e-6);
  EXPECT_NEAR(out[1], 0.5f, 1e-6);
  EXPECT_NEAR(out[2], 0.0f, 1e-6);
  EXPECT_NEAR(out[3], 1.0f, 1e-6);
  const float farPoint[4] = {0, 0, 100, 1};
  GXTransformPoint4(out, farPoint, p);
  // Depth equals w at the far plane and 0 at the near one.
  EXPECT_NEAR(out[2], out[3], 1e-4);

  // Near 0.5 scales the whole matrix by two; projected positions stay where they were.
  GXMatrix first = *p;
  // The pointer p refers to the stack entry that changes here, which is why its matrix was copied
  // first.
  GXResetMatrixStack();
  GXPerspective(kPi / 2, 1.0f, 0.5f, 100.0f);
  const float q[4] = {3, -2, 10, 1};
  float a[4], b[4];
  GXTransformPoint4(a, q, &first);
  GXTransformPoint4(b, q, storage.top);
  // At z 10 the first matrix gives w 10 and the second 20; dividing by w cancels the factor.
  EXPECT_NEAR(b[3], 2 * a[3], 1e-4);
  EXPECT_NEAR(a[0] / a[3], b[0] / b[3], 1e-6);
  EXPECT_NEAR(a[1] / a[3], b[1] / b[3], 1e-6);
  EXPECT_EQ(storage.validity, 0u);
}

TEST_F(GXMatrices, ProjectionAndViewportMapKnownPoints) {
  // A 90-degree view of 640 x 480 pixels from (10, 0, 0), turned to look along +x.
  GXMatrixMode(2);
  GXPerspective(kPi / 2, 640.0f / 480.0f, 1.0f, 1000.0f);
  GXMatrixMode(1);
  // The last angle, a quarter turn, swings the view from +z to +x, which puts world -z on the
  // right of the screen.
  GXSetCamera(10, 0, 0, 0, 0, -kPi / 2);
  GXMatrixMode(0);
  float aspect = 640.0f / 480.0f;
  struct Case {
    float world[3];
    float sx, sy;
  };
  // At distance 20 along the view axis the half width is 20 * aspect and the half height 20.
  const Case cases[] = {
      {{30, 0, 0}, 319.5f, 239.5f},
      {{30, 20, 0}, 319.5f, 0.0f},
      {{30, -20, 0}, 319.5f, 479.0f},
      {{30, 0, -20 * aspect}, 639.0f, 239.5f},
      {{30, 10, 10 * aspect}, 159.75f, 119.75f},
  };
  // In the last case y 10 is half of the half height 20, so sy = 239.5 * (1 - 0.5) = 119.75; z is
  // half way to the left, so sx = 319.5 * 0.5 = 159.75.
  for (const Case& c : cases) {
    const float p[4] = {c.world[0], c.world[1], c.world[2], 1};
    float out[4], world[4];
    ASSERT_EQ(GXProjectPoint(out, p), 1);
    EXPECT_NEAR(out[0], c.sx, 1e-3) << c.world[1] << "," << c.world[2];
    EXPECT_NEAR(out[1], c.sy, 1e-3) << c.world[1] << "," << c.world[2];
    // The fourth value is 1 / w, and w is the distance along the view axis.
    EXPECT_NEAR(out[3], 1.0f / 20.0f, 1e-6);
    // Both calls must agree here because the model matrix is still the identity.
    ASSERT_EQ(GXProjectWorldPoint(world, p), 1);
    EXPECT_NEAR(world[0], out[0], 1e-3);
    EXPECT_NEAR(world[1], out[1], 1e-3);
  }
  // The origin lies 10 units behind the camera at x 10, and such a point is refused.
  const float behind[4] = {0, 0, 0, 1};
  float out[4];
  EXPECT_EQ(GXProjectPoint(out, behind), 0);
}

TEST_F(GXMatrices, CameraBuildsAndDecomposesTheView) {
  GXMatrixMode(1);
  GXSetCamera(0, 0, 0, 0, 0, 0);
  ExpectMatrixNear(*storage.top, GXIdentityMatrix);
  ExpectMatrixNear(storage.cameraOrientation, GXIdentityMatrix);
  ExpectMatrixNear(storage.cameraRotation, GXIdentityMatrix);

  struct Case {
    float x, y, z, az, ax, ay;
  };
  // The turn of -2.5 goes beyond a quarter circle, so the decomposition has to find the right
  // quadrant as well as the size of the angle.
  const Case cases[] = {{1, 2, 3, 0.3f, -0.4f, 1.2f}, {-50, 7, 900, -1.0f, 0.2f, -2.5f}, {0, 0, -4, 0, 0, 0.7f}};
  for (const Case& c : cases) {
    GXResetMatrixStack();
    GXSetCamera(c.x, c.y, c.z, c.az, c.ax, c.ay);
    // The camera's own position lands on the eye.
    const float pos[3] = {c.x, c.y, c.z};
    float eye[4];
    GXTransformPoint3(eye, pos, storage.top);
    EXPECT_NEAR(eye[0], 0, 1e-3);
    EXPECT_NEAR(eye[1], 0, 1e-3);
    EXPECT_NEAR(eye[2], 0, 1e-3);
    float x, y, z, az, ax, ay;
    // No matrix is passed: the call reads the view that GXSetCamera has just left in the context.
    GXDecomposeViewMatrix(&x, &y, &z, &az, &ax, &ay);
    EXPECT_NEAR(x, c.x, 1e-3);
    EXPECT_NEAR(y, c.y, 1e-3);
    EXPECT_NEAR(z, c.z, 1e-3);
    EXPECT_NEAR(az, c.az, 1e-5);
    EXPECT_NEAR(ax, c.ax, 1e-5);
    EXPECT_NEAR(ay, c.ay, 1e-5);
    // The camera orientation undoes the view's rotation.
    GXMatrix product;
    GXMatrix rotation = *storage.top;
    // The translation sits in elements 12 to 14. Left in place, it would keep the product below
    // from being the identity.
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0;
    GXMatMultiply(&product, &storage.cameraOrientation, &rotation);
    ExpectMatrixNear(product, GXIdentityMatrix, 1e-6);
  }
}

TEST_F(GXMatrices, MatrixRoutines) {
  GXMatrix m = {{2, 1, 0, 0, 0, 1, 3, 0, 1, 0, 1, 0, 4, 5, 6, 1}};
  GXMatrix expected;
  GXMatrix copy = m;
  GXMatMultiply(&expected, &copy, &copy);
  // The output is also both inputs, so the routine must not overwrite elements it still has to
  // read. The separate output above supplies the reference.
  GXMatMultiply(&m, &m, &m);
  ExpectMatrixNear(m, expected);

  GXMatrix a = {{2, 1, 0, 0, 0, 1, 3, 0, 1, 0, 1, 0, 4, 5, 6, 1}}, inv, product;
  ASSERT_EQ(GXMatInverseAffine(&inv, &a), 1);
  GXMatMultiply(&product, &a, &inv);
  ExpectMatrixNear(product, GXIdentityMatrix);

  GXMatrix singular = a;
  // A row of zeros makes the determinant 0. The affine inverse then answers 0 and leaves its
  // output as it was.
  singular.m[4] = singular.m[5] = singular.m[6] = 0;
  GXMatrix untouched = {{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}}, out = untouched;
  EXPECT_EQ(GXMatInverseAffine(&out, &singular), 0);
  ExpectMatrixNear(out, untouched, 0);

  // The whole diagonal is zero although the matrix can be inverted, so a plain elimination without
  // row exchanges would divide by zero.
  GXMatrix general = {{0, 0, 2, 1, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0}};
  ASSERT_EQ(GXMatInverseGeneral(&inv, &general), 1);
  GXMatMultiply(&product, &general, &inv);
  ExpectMatrixNear(product, GXIdentityMatrix);
  GXMatrix zero = {};
  EXPECT_EQ(GXMatInverseGeneral(&out, &zero), 0);
  // Unlike the affine routine, the general one overwrites its output with the identity when it
  // fails.
  ExpectMatrixNear(out, GXIdentityMatrix, 0);
}

TEST_F(GXMatrices, StacksPushPopAndRefuseBeyondTheirDepth) {
  GXMatrixMode(0);
  ExpectMatrixNear(*storage.top, GXIdentityMatrix, 0);
  GXTranslate(1, 2, 3);
  GXMatrix bottom = *storage.top;
  // Fifteen pushes on top of the bottom entry fill all 16 places. The rotation makes every entry
  // differ from the one below it.
  for (int i = 0; i < 15; ++i) {
    GXPushMatrix();
    GXRotateZ(0.1f);
  }
  EXPECT_EQ(storage.currentStack->depth, 15);
  EXPECT_EQ(storage.top, &storage.currentStack->matrices[15]);
  GXMatrix full = *storage.top;
  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  GXPushMatrix();  // refused: the stack holds 16 entries
  GXPushIdentity();
  GXPushMatrixValue(&GXIdentityMatrix);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(storage.currentStack->depth, 15);
  // None of the three kinds of push may touch the top entry when the stack is full.
  ExpectMatrixNear(*storage.top, full, 0);
  for (int i = 0; i < 15; ++i) GXPopMatrix();
  EXPECT_EQ(storage.currentStack->depth, 0);
  ExpectMatrixNear(*storage.top, bottom, 0);
  testing::internal::CaptureStderr();
  GXPopMatrix();  // refused at the bottom
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(storage.currentStack->depth, 0);
  GXDebugLineCount = 0;

  // Inverses follow the tops.
  GXPushMatrix();
  GXRotateX(0.7f);
  GXScale(2, 3, 4);
  const float p[4] = {1, 2, 3, 1};
  float q[4], back[4];
  // The point goes through translation, rotation and uneven scaling, so the way back works only if
  // the inverse matches the current top.
  GXTransformPoint4(q, p, storage.top);
  GXTransformPointInverse(back, q);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-5);
  // Each stack entry has its own flag, and using the inverse has to leave the current one up to
  // date.
  EXPECT_EQ(storage.currentStack->inverseStale[storage.currentStack->depth], 0);
}

TEST_F(GXMatrices, FrustumCornersAndPlanes) {
  GXMatrixMode(2);
  GXPerspective(kPi / 2, 1.0f, 1.0f, 100.0f);
  GXMatrixMode(1);
  GXSetCamera(5, 0, 0, 0, 0, 0);
  float corners[8][4];
  GXGetFrustumCorners(corners);
  // The half width equals the distance: 1 at the near plane gives x from 4 to 6 around the camera
  // at 5, and 100 at the far plane gives -95 to 105. Near corners come first, each set running
  // from top left to top right, bottom right and bottom left.
  const float expected[8][3] = {{4, 1, 1},   {6, 1, 1},     {6, -1, 1},     {4, -1, 1},
                                {-95, 100, 100}, {105, 100, 100}, {105, -100, 100}, {-95, -100, 100}};
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(corners[i][k], expected[i][k], 1e-2) << i << "," << k;
    EXPECT_EQ(corners[i][3], 1.0f);
  }
  // A 90-degree frustum: the left plane's normal is (1, 0, 1) / sqrt 2, pointing inwards.
  EXPECT_NEAR(storage.frustumPlanes[0].n[0], 0.7071068f, 1e-5);
  EXPECT_NEAR(storage.frustumPlanes[0].n[2], 0.7071068f, 1e-5);
  // Plane 3 is the bottom one, as its inward normal points up.
  EXPECT_NEAR(storage.frustumPlanes[3].n[1], 0.7071068f, 1e-5);
  // Near below 1 leaves the side planes where the view volume is.
  GXMatrixMode(2);
  GXResetMatrixStack();
  GXPerspective(kPi / 2, 1.0f, 0.25f, 100.0f);
  // Plane 1 is the right one, so its inward normal has a negative x. It must still have unit
  // length although the small near distance scales the projection matrix.
  EXPECT_NEAR(storage.frustumPlanes[1].n[0], -0.7071068f, 1e-5);
}

}  // namespace
