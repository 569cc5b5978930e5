// Vector routines, planes and intersections, projection of points and visibility tests.
#include <cmath>
#include <cstring>

#include "gx/fastmath.h"
#include "gx/gx.h"

namespace {

// Does float vector arithmetic, builds planes and triangle normals, intersects segments with them,
// and projects points or tests bounds against the current context's matrices and frustum. The fast
// routines estimate a square root by halving the float's bit pattern, while the exact ones compute
// in double. Projection runs from a matrix product, refreshed first when its validity bit is
// clear, to clip coordinates and then through one shared viewport step. Everything from projection
// on reads GXCurrentContext, so a context must be current.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Computes all three components before storing any, so out may be the same array as a or b.
void Cross3(float out[3], const float a[3], const float b[3]) {
  float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

// Screen position of clip coordinates through the viewport mapping; 0 behind the near plane.
int FinishProjection(float out[4], const float clip[4]) {
  // A point in front of the near plane's clip depth of zero gets no divide: out then holds raw
  // clip coordinates, not a screen position.
  if (clip[2] < 0.0f) {
    std::memcpy(out, clip, 4 * sizeof(float));
    return 0;
  }
  GXC* c = GXCurrentContext;
  float iw = 1.0f / clip[3];
  float x = clip[0] * iw, y = clip[1] * iw, depth = clip[2] * iw;
  if (depth < 0.0f) depth = 0.0f;
  // A point beyond the far plane still counts as projected, with its depth held at 1; x and y are
  // not checked against the viewport.
  if (depth > 1.0f) depth = 1.0f;
  out[0] = c->viewScaleX * x + c->viewOffsetX;
  out[1] = c->viewScaleY * y + c->viewOffsetY;
  out[2] = depth;
  out[3] = iw;
  return 1;
}

// Centre through the model and view tops: eye space.
void EyeOf(float e[4], const float centre[3]) {
  GXC* c = GXCurrentContext;
  float m[4];
  GXTransformPoint3(m, centre, &c->stacks[0].matrices[c->stacks[0].depth]);
  // The view transform takes four components; w = 1 makes its translation apply.
  m[3] = 1.0f;
  GXTransformPoint4(e, m, &c->stacks[1].matrices[c->stacks[1].depth]);
}

}  // namespace

float GXFastSqrt(float s) {
  // Halving the bits halves the exponent, and the added constant restores the bias. For s = 2 the
  // guess is 1.5, and the averaging step below gives 4.25 / 3, about 1.4167. The input must not be
  // negative.
  float g = FromBits((Bits(s) >> 1) + (0x3F800000u >> 1));
  return (g * g + s) / (2.0f * g);
}

float GXFastRecipSqrt(float s) { return GXInlineRecipSqrt(s); }

int GXVecNormalize(float v[3]) {
  double len = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                         static_cast<double>(v[2]) * v[2]);
  // A vector this short has no usable direction; it is left unchanged and 0 is returned.
  if (len <= 1e-6) return 0;
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / len);
  return 1;
}

// Returns 1 whatever the length, so unlike GXVecNormalize the result says nothing about a
// degenerate vector.
int GXVecFastNormalize(float v[3]) {
  GXInlineFastNormalize(v);
  return 1;
}

float GXVecLength(const float v[3]) {
  return static_cast<float>(std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                                      static_cast<double>(v[2]) * v[2]));
}

float GXVecDistance(const float a[3], const float b[3]) {
  float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return GXVecLength(d);
}

float GXVecFastLength(const float v[3]) { return GXFastSqrt(Dot(v, v)); }

float GXVecFastDistance(const float a[3], const float b[3]) {
  float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return GXVecFastLength(d);
}

// Writes four floats although the inputs have three; the zero w marks a direction, which a matrix
// translation does not move.
void GXVecAdd(float out[4], const float a[3], const float b[3]) {
  float x = a[0] + b[0], y = a[1] + b[1], z = a[2] + b[2];
  out[0] = x, out[1] = y, out[2] = z, out[3] = 0.0f;
}

void GXVecSub(float out[4], const float a[3], const float b[3]) {
  float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  out[0] = x, out[1] = y, out[2] = z, out[3] = 0.0f;
}

void GXVecCross(float out[4], const float a[3], const float b[3]) {
  Cross3(out, a, b);
  out[3] = 0.0f;
}

int GXPlaneFromPoints(float plane[4], const float a[3], const float b[3], const float c[3]) {
  float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  float n[3];
  Cross3(n, e1, e2);
  float nn = Dot(n, n);
  // nn is a squared length, so the limit corresponds to a cross product of length 1e-8. Collinear
  // or coincident points fall below it and yield the unscaled normal with a zero offset.
  if (nn >= 1e-16f) {
    float k = 1.0f / GXFastSqrt(nn);
    plane[0] = n[0] * k, plane[1] = n[1] * k, plane[2] = n[2] * k;
    // Makes Dot(n, p) + plane[3] zero on the plane: a triangle lying at z = 2 with normal (0, 0,
    // 1) gets -2. It reads the normal just stored, so plane must not overlap a.
    plane[3] = -Dot(plane, a);
    return 1;
  }
  plane[0] = n[0], plane[1] = n[1], plane[2] = n[2], plane[3] = 0.0f;
  return 0;
}

int GXFaceNormal(float out[4], const float a[3], const float b[3], const float c[3]) {
  float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  float n[3];
  Cross3(n, e1, e2);
  float nn = Dot(n, n);
  if (nn < 1e-16f) {
    out[0] = n[0], out[1] = n[1], out[2] = n[2], out[3] = 0.0f;
    return 0;
  }
  float k = 1.0f / GXFastSqrt(nn);
  out[0] = n[0] * k, out[1] = n[1] * k, out[2] = n[2] * k;
  // The determinant GXSegmentHitsTriangle divides by to solve for u and v. It equals minus the sum
  // of the components of n before scaling; its reciprocal is stored in out[3] to spare that
  // division per segment.
  float det = e1[0] * (e2[2] - e2[1]) + e1[1] * (e2[0] - e2[2]) + e1[2] * (e2[1] - e2[0]);
  out[3] = std::fabs(det) <= 1e-16f ? 0.0f : 1.0f / det;
  return 1;
}

int GXIntersectSegmentPlane(float out[4], const float normal[3], const float onPlane[3], const float a[3],
                            const float b[3]) {
  float nq = Dot(normal, onPlane);
  float da = Dot(normal, a) - nq, db = Dot(normal, b) - nq;
  // Equal signs mean both ends lie on one side; an end exactly on the plane also counts as a miss,
  // and out is left untouched.
  if (da * db >= 0.0f) return 0;
  // The fraction of the way from a to b: distances 3 and -1 give 3 / 4.
  float t = da / (da - db);
  for (int i = 0; i < 3; ++i) out[i] = a[i] + t * (b[i] - a[i]);
  out[3] = 1.0f;
  return 1;
}

// face must come from GXFaceNormal with the same three points in the same order. u and v are the
// weights of the edges p0-p1 and p0-p2; they stay unwritten if the plane is not crossed, but are
// written when the crossing lies outside the triangle.
int GXSegmentHitsTriangle(float* u, float* v, const float a[3], const float b[3], const float p0[3],
                          const float p1[3], const float p2[3], const float face[4]) {
  float np0 = Dot(face, p0);
  float da = Dot(face, a) - np0, db = Dot(face, b) - np0;
  if (da * db >= 0.0f) return 0;
  float t = da / (da - db);
  float r[3], e1[3], e2[3];
  for (int i = 0; i < 3; ++i) {
    r[i] = a[i] + t * (b[i] - a[i]) - p0[i];
    e1[i] = p1[i] - p0[i];
    e2[i] = p2[i] - p0[i];
  }
  float k = face[3];
  *u = k * ((e2[2] - e2[1]) * r[0] + (e2[0] - e2[2]) * r[1] + (e2[1] - e2[0]) * r[2]);
  *v = k * ((e1[1] - e1[2]) * r[0] + (e1[2] - e1[0]) * r[1] + (e1[0] - e1[1]) * r[2]);
  return *u >= 0.0f && *v >= 0.0f && *u <= 1.0f && *v <= 1.0f && *u + *v <= 1.0f;
}

int GXProjectPoint(float out[4], const float p[4]) {
  GXC* c = GXCurrentContext;
  if (!(c->validity & GX_VALID_MVP)) GXUpdateModelViewProjection();
  float clip[4];
  GXTransformPoint4(clip, p, &c->modelViewProjection);
  return FinishProjection(out, clip);
}

int GXProjectWorldPoint(float out[4], const float p[4]) {
  GXC* c = GXCurrentContext;
  if (!(c->validity & GX_VALID_VIEWPROJ)) GXUpdateViewProjection();
  float clip[4];
  GXTransformPoint4(clip, p, &c->viewProjection);
  return FinishProjection(out, clip);
}

int GXProjectEyePoint(float out[4], const float p[4]) {
  GXC* c = GXCurrentContext;
  float clip[4];
  GXTransformPoint4(clip, p, &c->stacks[2].matrices[c->stacks[2].depth]);
  return FinishProjection(out, clip);
}

int GXSphereInView(const float centre[3], float radius) {
  GXC* c = GXCurrentContext;
  float e[4];
  EyeOf(e, centre);
  // The 2% margin makes the test lean towards keeping a sphere: radius 50 is tested as 51.
  float r = 1.02f * radius;
  if (e[2] + r < c->nearZ || e[2] - r > c->farZ) return 0;
  // Only the normals are used, as these planes pass through the eye, and they point inward. A
  // sphere near a corner can pass every plane and still be out of view.
  for (const GXPlane& p : c->frustumPlanes)
    if (Dot(p.n, e) < -r) return 0;
  return 1;
}

int GXSphereClipFlags(int* flags, const float centre[3], float radius) {
  GXC* c = GXCurrentContext;
  float e[4];
  // Only the view matrix is applied, so centre is in world space here, whereas GXSphereInView
  // takes model space.
  GXTransformPoint3(e, centre, &c->stacks[1].matrices[c->stacks[1].depth]);
  float r = 1.02f * radius;
  *flags = 0;
  if (e[2] < c->nearZ - r) return 0;
  if (e[2] < c->nearZ + r) *flags |= GX_CLIP_NEAR;
  if (e[2] > c->farZ + r) return 0;
  if (e[2] > c->farZ - r) *flags |= GX_CLIP_FAR;
  // Pairs each index in frustumPlanes with its clip flag, so it must follow the order of that
  // array.
  static const int kOrder[4][2] = {{1, GX_CLIP_RIGHT}, {0, GX_CLIP_LEFT}, {2, GX_CLIP_TOP}, {3, GX_CLIP_BOTTOM}};
  for (const auto& o : kOrder) {
    float d = Dot(c->frustumPlanes[o[0]].n, e);
    if (d < -r) return 0;
    // Reached with d at least -r, so d below r means the sphere straddles this plane.
    if (d < r) *flags |= o[1];
  }
  return 1;
}

int GXSphereScreenSize(float* w, float* h, const float centre[3], float radius) {
  GXC* c = GXCurrentContext;
  float e[4];
  EyeOf(e, centre);
  float d = GXVecFastLength(e);
  if (d < 1.0f) d = 1.0f;
  // Places a corner offset by the radius straight ahead at the sphere's distance, so the size does
  // not depend on where the sphere sits in view. The results are offsets from the viewport's
  // centre, hence half extents.
  float p[4] = {radius, radius, d, 1.0f}, s[4];
  GXProjectEyePoint(s, p);
  *w = std::fabs(s[0] - (c->viewLeft + c->viewRight) / 2.0f);
  *h = std::fabs((c->viewTop + c->viewBottom) / 2.0f - s[1]);
  return 1;
}

int GXBoxOutcodes(int* orCodes, const float min[3], const float max[3]) {
  GXC* c = GXCurrentContext;
  if (!(c->validity & GX_VALID_MVP)) GXUpdateModelViewProjection();
  uint32_t orc = 0, andc = 0xFF;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the corner: i = 5 takes max x, min y and max z.
    float p[4] = {(i & 1) ? max[0] : min[0], (i & 2) ? max[1] : min[1], (i & 4) ? max[2] : min[2], 1.0f};
    float q[4];
    GXTransformPoint4(q, p, &c->modelViewProjection);
    GXScreenVertex v{};
    // rhw carries the clip w itself here, not its reciprocal, since no divide has been made.
    v.x = q[0], v.y = q[1], v.z = q[2], v.rhw = q[3];
    uint32_t code = GXClipOutcode(&v);
    orc |= code;
    andc &= code;
  }
  *orCodes = static_cast<int>(orc);
  // A bit left in andc was set by all eight corners, so the box lies wholly outside one plane and
  // 0 is returned. A result of 1 does not prove the box visible.
  return andc == 0;
}
