// Matrices, the four matrix stacks, derived matrices, camera and projection.
#include <cmath>
#include <cstring>

#include "gx/gx.h"

// Keeps four stacks of 4 x 4 matrices for row vectors (point times matrix, translation in elements
// 12 to 14) and derives products and inverses from their tops. Transform calls act on the stack
// GXMatrixMode selected, through the cached pointer top, and multiply on the left, so the
// transform issued last reaches a point first. Inverses are worked out on demand under one stale
// flag per entry. The GXUpdate functions combine stacks 0, 1 and 2 in that order and set their
// bits in validity.
const GXMatrix GXIdentityMatrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

namespace {

GXC* Ctx() { return GXCurrentContext; }

// The pointer goes out of date whenever depth or currentStack changes, so such a change must be
// followed by this call.
void PointTop(GXC* c) { c->top = &c->currentStack->matrices[c->currentStack->depth]; }

void ResetStack(GXMatrixStack* s) {
  s->matrices[0] = GXIdentityMatrix;
  s->inverses[0] = GXIdentityMatrix;
  s->inverseStale[0] = 0;
  s->depth = 0;
}

// top := r x top; the top's inverse goes stale and the derived matrices with it.
void PreMultiplyTop(const GXMatrix& r) {
  GXC* c = Ctx();
  GXMatMultiply(c->top, &r, c->top);
  c->currentStack->inverseStale[c->currentStack->depth] = 1;
  c->validity = 0;
}

// Angle in radians; an axis other than 0 or 1 means Z. With row vectors a quarter turn about Z
// gives m[1] = 1 and m[4] = -1, so (1, 0, 0) becomes (0, 1, 0).
GXMatrix Rotation(int axis, float angle) {
  double cs = std::cos(static_cast<double>(angle)), sn = std::sin(static_cast<double>(angle));
  GXMatrix r = GXIdentityMatrix;
  double* m = r.m;
  if (axis == 0) {
    m[5] = cs, m[6] = sn, m[9] = -sn, m[10] = cs;
  } else if (axis == 1) {
    m[0] = cs, m[2] = -sn, m[8] = sn, m[10] = cs;
  } else {
    m[0] = cs, m[1] = sn, m[4] = -sn, m[5] = cs;
  }
  return r;
}

// The inverse of a stack's top, brought up to date and stored back with its flag cleared.
const GXMatrix& FreshInverse(int stackIndex, bool general) {
  // The returned reference points into the stack entry itself, so a later change to that entry
  // shows through it.
  GXC* c = Ctx();
  GXMatrixStack* s = &c->stacks[stackIndex];
  int d = s->depth;
  if (s->inverseStale[d]) {
    if (general)
      GXMatInverseGeneral(&s->inverses[d], &s->matrices[d]);
    else
      c->matrixInverse(&s->inverses[d], &s->matrices[d]);
    s->inverseStale[d] = 0;
  }
  return s->inverses[d];
}

const GXMatrix& Top(int stackIndex) {
  GXMatrixStack* s = &Ctx()->stacks[stackIndex];
  return s->matrices[s->depth];
}

}  // namespace

void GXMatrixMode(int mode) {
  GXC* c = Ctx();
  // A mode outside 0 to 3 leaves the selected stack as it was.
  if (mode >= 0 && mode <= 3) c->currentStack = &c->stacks[mode];
  c->validity = 0;
  PointTop(c);
}

void GXResetAllMatrixStacks() {
  GXC* c = Ctx();
  for (GXMatrixStack& s : c->stacks) ResetStack(&s);
  c->currentStack = &c->stacks[2];
  c->validity = 0;
  PointTop(c);
}

void GXResetMatrixStack() {
  GXC* c = Ctx();
  ResetStack(c->currentStack);
  c->validity = 0;
  PointTop(c);
}

namespace {
// Mended: a push onto a full stack is refused instead of writing past its 16 entries.
GXMatrixStack* PushTarget() {
  GXMatrixStack* s = Ctx()->currentStack;
  // The last usable depth is 15: there 15 + 1 reaches the 16 entries and the push is refused, with
  // the stack unchanged.
  if (s->depth + 1 >= GX_MATRIX_STACK_DEPTH) {
    GXDebugPrint("Matrix stack full, push refused.");
    return nullptr;
  }
  return s;
}
}  // namespace

void GXPushMatrix() {
  GXMatrixStack* s = PushTarget();
  if (!s) return;
  int d = s->depth;
  s->matrices[d + 1] = s->matrices[d];
  s->inverses[d + 1] = s->inverses[d];
  // The copy has the same value, so its inverse and flag carry over, and the derived matrices stay
  // correct without touching validity.
  s->inverseStale[d + 1] = s->inverseStale[d];
  s->depth = d + 1;
  PointTop(Ctx());
}

void GXPushMatrixValue(const GXMatrix* m) {
  GXMatrixStack* s = PushTarget();
  if (!s) return;
  ++s->depth;
  s->matrices[s->depth] = *m;
  s->inverseStale[s->depth] = 1;
  PointTop(Ctx());
}

void GXPushIdentity() {
  GXMatrixStack* s = PushTarget();
  if (!s) return;
  ++s->depth;
  s->matrices[s->depth] = GXIdentityMatrix;
  s->inverses[s->depth] = GXIdentityMatrix;
  // The identity is its own inverse, so nothing is left to compute.
  s->inverseStale[s->depth] = 0;
  PointTop(Ctx());
}

void GXPopMatrix() {
  GXC* c = Ctx();
  // Mended: a pop of the bottom entry is refused instead of moving below the stack.
  if (c->currentStack->depth <= 0) {
    GXDebugPrint("Matrix stack empty, pop refused.");
    return;
  }
  // The uncovered entry still has its own inverse and flag from before the push; only the derived
  // matrices must be redone.
  --c->currentStack->depth;
  c->validity = 0;
  PointTop(c);
}

void GXRotateX(float angle) { PreMultiplyTop(Rotation(0, angle)); }
void GXRotateY(float angle) { PreMultiplyTop(Rotation(1, angle)); }
void GXRotateZ(float angle) { PreMultiplyTop(Rotation(2, angle)); }

void GXScale(float x, float y, float z) {
  GXC* c = Ctx();
  double* m = c->top->m;
  // Equals diag(x, y, z, 1) times the top: the first three rows are scaled and the translation row
  // stays.
  for (int i = 0; i < 4; ++i) {
    m[i] *= x;
    m[4 + i] *= y;
    m[8 + i] *= z;
  }
  c->currentStack->inverseStale[c->currentStack->depth] = 1;
  c->validity = 0;
}

void GXTranslate(float x, float y, float z) {
  GXC* c = Ctx();
  double* m = c->top->m;
  // Only the last row changes when a translation is multiplied on the left. With a top that scales
  // by 2, a move of 3 along x adds 3 * 2 = 6 to m[12].
  for (int i = 0; i < 4; ++i) m[12 + i] += x * m[i] + y * m[4 + i] + z * m[8 + i];
  c->currentStack->inverseStale[c->currentStack->depth] = 1;
  c->validity = 0;
}

void GXTransformPointInverse(float out[4], const float in[4]) {
  GXC* c = Ctx();
  GXMatrixStack* s = c->currentStack;
  int d = s->depth;
  if (s->inverseStale[d]) {
    c->matrixInverse(&s->inverses[d], &s->matrices[d]);
    s->inverseStale[d] = 0;
  }
  GXTransformPoint4(out, in, &s->inverses[d]);
}

void GXMatMultiply(GXMatrix* out, const GXMatrix* a, const GXMatrix* b) {
  // Built in a local so that out may be the same matrix as a or b, which PreMultiplyTop relies on.
  GXMatrix t;
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col)
      t.m[r * 4 + col] = a->m[r * 4] * b->m[col] + a->m[r * 4 + 1] * b->m[4 + col] +
                         a->m[r * 4 + 2] * b->m[8 + col] + a->m[r * 4 + 3] * b->m[12 + col];
  *out = t;
}

// Takes the last column to be 0, 0, 0, 1 and never reads it, so a projection needs
// GXMatInverseGeneral. The 3 x 3 part is inverted by cofactors over the determinant. Out may equal
// in, as GXSetCamera uses it.
int GXMatInverseAffine(GXMatrix* out, const GXMatrix* in) {
  const double* a = in->m;
  double c00 = a[5] * a[10] - a[6] * a[9];
  double c01 = a[6] * a[8] - a[4] * a[10];
  double c02 = a[4] * a[9] - a[5] * a[8];
  double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
  // Near-singular input returns 0 and leaves out untouched; a uniform scale of 1e-21, for example,
  // has a determinant near 1e-63.
  if (det > -1e-60 && det < 1e-60) return 0;
  double id = 1.0 / det;
  GXMatrix r = GXIdentityMatrix;
  double* m = r.m;
  m[0] = c00 * id;
  m[1] = (a[2] * a[9] - a[1] * a[10]) * id;
  m[2] = (a[1] * a[6] - a[2] * a[5]) * id;
  m[4] = c01 * id;
  m[5] = (a[0] * a[10] - a[2] * a[8]) * id;
  m[6] = (a[2] * a[4] - a[0] * a[6]) * id;
  m[8] = c02 * id;
  m[9] = (a[1] * a[8] - a[0] * a[9]) * id;
  m[10] = (a[0] * a[5] - a[1] * a[4]) * id;
  // The new translation is minus the old one times the inverted 3 x 3 part. Scale 2 with
  // translation 6 gives 0.5 and -3, so 8 goes back to 1.
  for (int col = 0; col < 3; ++col)
    m[12 + col] = -(a[12] * m[col] + a[13] * m[4 + col] + a[14] * m[8 + col]);
  m[3] = m[7] = m[11] = 0.0;
  m[15] = 1.0;
  *out = r;
  return 1;
}

// Gauss-Jordan elimination on the input with an identity beside it: once the left half has become
// the identity, the right half holds the inverse.
int GXMatInverseGeneral(GXMatrix* out, const GXMatrix* in) {
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) {
      a[r][col] = in->m[r * 4 + col];
      a[r][4 + col] = r == col ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    // Taking the largest remaining entry avoids dividing by a zero on the diagonal and limits
    // rounding error.
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // The largest candidate being zero means the whole remaining column is zero, so no inverse
    // exists. Unlike the affine routine, this one then writes the identity.
    if (a[pivot][col] == 0.0) {
      *out = GXIdentityMatrix;
      return 0;
    }
    if (pivot != col)
      for (int k = 0; k < 8; ++k) std::swap(a[pivot][k], a[col][k]);
    double p = a[col][col];
    for (int k = 0; k < 8; ++k) a[col][k] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      double f = a[r][col];
      if (f != 0.0)
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[col][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col) out->m[r * 4 + col] = a[r][4 + col];
  return 1;
}

// Other kinds change nothing. Inverses already stored are kept; the choice counts from the next
// recomputation.
void GXSelectInverse(int kind) {
  if (kind == 1) Ctx()->matrixInverse = GXMatInverseAffine;
  if (kind == 0) Ctx()->matrixInverse = GXMatInverseGeneral;
}

void GXTransformPoint4(float out[4], const float in[4], const GXMatrix* m) {
  // All inputs are read before out is written, so a point can be transformed in place. No division
  // by w follows.
  double x = in[0], y = in[1], z = in[2], w = in[3];
  const double* a = m->m;
  double r0 = x * a[0] + y * a[4] + z * a[8] + w * a[12];
  double r1 = x * a[1] + y * a[5] + z * a[9] + w * a[13];
  double r2 = x * a[2] + y * a[6] + z * a[10] + w * a[14];
  double r3 = x * a[3] + y * a[7] + z * a[11] + w * a[15];
  out[0] = static_cast<float>(r0);
  out[1] = static_cast<float>(r1);
  out[2] = static_cast<float>(r2);
  out[3] = static_cast<float>(r3);
}

void GXTransformPoint3(float out[4], const float in[3], const GXMatrix* m) {
  float p[4] = {in[0], in[1], in[2], 1.0f};
  GXTransformPoint4(out, p, m);
}

// Multiplies a projection onto the top rather than replacing it. Near must be above zero and
// opposite planes must differ, or the divisions fail.
void GXFrustum(float left, float right, float bottom, float top, float nearZ, float farZ) {
  GXC* c = Ctx();
  double n = nearZ, f = farZ, l = left, r = right, b = bottom, t = top;
  // Scaling the whole matrix leaves x/w, y/w and z/w alone but makes w at least 1 from the near
  // plane on: near 0.15 gives s = 6.67, and w there is 0.15 * 6.67 = 1.
  double s = n >= 1.0 ? 1.0 : 1.0 / n;
  GXMatrix fm = {};
  double* F = fm.m;
  F[0] = n / (r - l) * s;
  F[5] = n / (t - b) * s;
  // The added 0.5 moves x/w of a symmetric frustum from -0.5..0.5 to 0..1; the next line does so
  // for y.
  F[8] = ((r + l) / (r - l) + 0.5) * s;
  F[9] = ((t + b) / (t - b) + 0.5) * s;
  // With F[14], z/w runs from 0 at near to 1 at far: near 1 and far 101 give 1.01 and -1.01, hence
  // 0 at z = 1 and 101/101 at z = 101.
  F[10] = f / (f - n) * s;
  F[11] = s;
  F[14] = -(f * n) / (f - n) * s;
  PreMultiplyTop(fm);
  // Stored unscaled; the OpenGL draws use both distances to turn the depth bias into a polygon
  // offset.
  c->nearZ = nearZ;
  c->farZ = farZ;
  // Mended: the side planes are built from the unscaled terms; with the near-plane scale s
  // folded in they would narrow the frustum whenever near < 1.
  const double k = 0.7071067811865;
  double fx = F[0] / s, fy = F[5] / s;
  // Normals point inwards and the planes pass through the eye, hence d = 0. With fx = 0.5 the
  // first is (0.707, 0, 0.707): (-1, 0, 1) lies on it and (0, 0, 1) is inside.
  double planes[4][3] = {{2 * fx * k, 0, k}, {-2 * fx * k, 0, k}, {0, -2 * fy * k, k}, {0, 2 * fy * k, k}};
  for (int i = 0; i < 4; ++i) {
    double len = std::sqrt(planes[i][0] * planes[i][0] + planes[i][1] * planes[i][1] + planes[i][2] * planes[i][2]);
    if (len > 1e-6)
      for (double& v : planes[i]) v /= len;
    for (int j = 0; j < 3; ++j) c->frustumPlanes[i].n[j] = static_cast<float>(planes[i][j]);
    c->frustumPlanes[i].d = 0.0f;
  }
}

void GXPerspective(float fovY, float aspect, float nearZ, float farZ) {
  // fovY is the full vertical angle in radians. A quarter turn with near 2 gives h = 2, a near
  // plane 4 high.
  float h = std::tan(fovY / 2.0f) * nearZ;
  GXFrustum(-h * aspect, h * aspect, -h, h, nearZ, farZ);
}

// Multiplies onto the current top, so the view stack should be selected and hold the identity;
// anything else there would also enter the angles read back below.
void GXSetCamera(float x, float y, float z, float angleZ, float angleX, float angleY) {
  GXC* c = Ctx();
  GXRotateZ(angleZ);
  GXRotateX(angleX);
  GXRotateY(angleY);
  GXTranslate(-x, -y, -z);
  c->cameraOrientation = *c->top;
  // Dropping the translation first makes the inverse a pure rotation from view directions back to
  // world directions.
  c->cameraOrientation.m[12] = c->cameraOrientation.m[13] = c->cameraOrientation.m[14] = 0.0;
  GXMatInverseAffine(&c->cameraOrientation, &c->cameraOrientation);
  float px, py, pz, az, ax, ay;
  GXDecomposeViewMatrix(&px, &py, &pz, &az, &ax, &ay);
  // The rotation rebuilt without its angle about Z: Ry x Rx (formed here rather than on a
  // pushed entry, so that a full stack cannot disturb it).
  GXMatrix rx = Rotation(0, ax), ry = Rotation(1, ay);
  GXMatMultiply(&c->cameraRotation, &ry, &rx);
  c->validity = 0;
  GXMatInverseAffine(&c->cameraRotation, &c->cameraRotation);
}

void GXLoadCameraOrientation() {
  GXC* c = Ctx();
  *c->top = c->cameraOrientation;
  c->currentStack->inverseStale[c->currentStack->depth] = 1;
  c->validity = 0;
}

// As above, but the view's turn about Z is not cancelled and still shows.
void GXLoadCameraRotation() {
  GXC* c = Ctx();
  *c->top = c->cameraRotation;
  c->currentStack->inverseStale[c->currentStack->depth] = 1;
  c->validity = 0;
}

// Expects a top made of rotations and a translation only; a scale would spoil the angles.
void GXDecomposeViewMatrix(float* x, float* y, float* z, float* angleZ, float* angleX, float* angleY) {
  const double* m = Ctx()->top->m;
  // Element 6 is the sine of the X angle; rounding can carry it just past 1, where asin gives NaN.
  double s6 = m[6] > 1.0 ? 1.0 : (m[6] < -1.0 ? -1.0 : m[6]);
  double a = std::asin(s6), b, cz;
  if (std::cos(a) != 0.0) {
    // Both terms of each pair carry the cosine of the X angle, which is not negative here, so it
    // drops out of the quotient. A quarter turn about Z has m[4] = -1 and m[5] = 0, giving
    // atan2(1, 0).
    b = std::atan2(-m[2], m[10]);
    cz = std::atan2(-m[4], m[5]);
  } else {
    cz = std::atan2(m[1], m[0]);
    b = 0.0;
  }
  // Undo the three rotations on a copy: what remains is the translation of the position.
  // The rotations come off on the right of the copy, which is right for this layout: the
  // camera multiplies each of its steps on the left of the top (row vectors), building
  // V = T(-position) x Ry(B) x Rx(A) x Rz(C), so V x Rz(-C) x Rx(-A) x Ry(-B) leaves
  // T(-position). Multiplied on the left they would not cancel; the camera test holds the
  // round trip.
  GXMatrix t = *Ctx()->top;
  GXMatrix rz = Rotation(2, static_cast<float>(-cz)), rx = Rotation(0, static_cast<float>(-a)),
           ry = Rotation(1, static_cast<float>(-b));
  GXMatMultiply(&t, &t, &rz);
  GXMatMultiply(&t, &t, &rx);
  GXMatMultiply(&t, &t, &ry);
  *x = static_cast<float>(-t.m[12]);
  *y = static_cast<float>(-t.m[13]);
  *z = static_cast<float>(-t.m[14]);
  *angleZ = static_cast<float>(cz);
  *angleX = static_cast<float>(a);
  *angleY = static_cast<float>(b);
}

void GXUpdateModelViewProjection() {
  GXC* c = Ctx();
  GXMatMultiply(&c->modelViewProjection, &Top(0), &Top(1));
  GXMatMultiply(&c->modelViewProjection, &c->modelViewProjection, &Top(2));
  // Added with OR, since the other derived matrices may still be current.
  c->validity |= GX_VALID_MVP;
}

void GXUpdateInverseModelView() {
  GXC* c = Ctx();
  const GXMatrix& im = FreshInverse(0, false);
  const GXMatrix& iv = FreshInverse(1, false);
  // The inverse of a product takes its factors in reverse order: view inverse first, then model
  // inverse.
  GXMatMultiply(&c->inverseModelView, &iv, &im);
  c->validity |= GX_VALID_INV_MODELVIEW;
}

void GXUpdateInverseModel() {
  GXC* c = Ctx();
  c->inverseModel = FreshInverse(0, false);
  c->validity |= GX_VALID_INV_MODEL;
}

void GXUpdateInverseViewProjection() {
  GXC* c = Ctx();
  // The projection puts z into w through its last column, which the affine inverse would ignore,
  // so the general one is asked for.
  const GXMatrix& ip = FreshInverse(2, true);
  const GXMatrix& iv = FreshInverse(1, false);
  GXMatMultiply(&c->inverseViewProjection, &ip, &iv);
  c->validity |= GX_VALID_INV_VIEWPROJ;
}

void GXUpdateViewProjection() {
  GXC* c = Ctx();
  GXMatMultiply(&c->viewProjection, &Top(1), &Top(2));
  c->validity |= GX_VALID_VIEWPROJ;
}
