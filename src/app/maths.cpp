/*
 * Builds rotations from object angles, carries vectors between world and object axes, and works
 * out aiming angles, timed random chances and quaternion results. The Mat functions multiply onto
 * the matrix they are given, so a fresh rotation has to begin with MatIdentity. MathMountToWorld
 * also leaves its line of fire in the shared MathAimVector, which the next call overwrites.
 * RandomChancePerSecond depends on the current SimClock step and uses up a runtime draw.
 */
#include "app/maths.h"

#include <cmath>
#include <limits>

#include "app/clock.h"
#include "app/random.h"

float MathAimVector[3];

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;

// p * rotation rows (no translation).
void Rotate(const MatRotation& m, const float v[3], float out[3]) {
  // The copies let out be the same array as v, which MathMountToWorld relies on when it turns aim
  // in place.
  float x = v[0], y = v[1], z = v[2];
  for (int c = 0; c < 3; ++c) out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c];
}

// Row a' = c a + s b, row b' = c b - s a, over the first three columns.
void TurnRows(float* a, float* b, float c, float s) {
  for (int i = 0; i < 3; ++i) {
    // Both old values are needed for both new rows, so they are saved before either is
    // overwritten.
    float ra = a[i], rb = b[i];
    a[i] = c * ra + s * rb;
    b[i] = c * rb - s * ra;
  }
}

// Float to a whole number, truncated toward zero and held inside the 64-bit range.
int64_t Truncate(float v) {
  // Casting NaN or an out-of-range float to an integer is undefined in C++, so those cases are
  // answered before the cast.
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18f) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18f) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace

void MatIdentity(MatRotation* m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
}

void MatRotateX(float angle, MatRotation* m) { TurnRows(m->m[1], m->m[2], std::cos(angle), std::sin(angle)); }

// row0' = c row0 - s row2, row2' = c row2 + s row0.
void MatRotateY(float angle, MatRotation* m) { TurnRows(m->m[2], m->m[0], std::cos(angle), std::sin(angle)); }

void MatRotateZ(float angle, MatRotation* m) { TurnRows(m->m[0], m->m[1], std::cos(angle), std::sin(angle)); }

void MatRotateYXZ(MatRotation* m, float ax, float az, float ay) {
  MatRotateY(ay, m);
  MatRotateX(ax, m);
  MatRotateZ(az, m);
}

void MatRotateZXY(MatRotation* m, float ax, float az, float ay) {
  MatRotateZ(az, m);
  MatRotateX(ax, m);
  MatRotateY(ay, m);
}

void MatTransformPoint(float point[3], const MatRotation* m) {
  float out[3];
  Rotate(*m, point, out);
  for (int c = 0; c < 3; ++c) point[c] = out[c] + m->m[3][c];
}

float MatWrapAngle(float angle) {
  // fmod keeps the sign of the angle: -1 stays -1 and becomes about 5.283 once 2 pi is added.
  float r = std::fmod(angle, kTwoPi);
  if (angle < 0) r += kTwoPi;
  return r;
}

void MathWorldToBody(const float angles[3], const float v[3], float out[3]) {
  MatRotation m;
  MatIdentity(&m);
  // Opposite signs and opposite order to MathBodyToWorld make the two exact inverses; change them
  // together.
  MatRotateZXY(&m, angles[1], angles[2], -angles[0]);
  Rotate(m, v, out);
}

void MathBodyToWorld(const float angles[3], const float v[3], float out[3]) {
  MatRotation m;
  MatIdentity(&m);
  MatRotateYXZ(&m, -angles[1], -angles[2], angles[0]);
  Rotate(m, v, out);
}

void MathMountToWorld(float outAngles[3], float outPosition[3], const MountPoint* mount, const float angles[3]) {
  MatRotation m;
  MatIdentity(&m);
  // With yaw 0 the forward vector becomes (0, sin pitch, cos pitch), so a positive mount pitch
  // aims up.
  MatRotateYXZ(&m, -mount->pitch, 0, mount->yaw);
  const float forward[3] = {0, 0, 1};
  float aim[3];
  Rotate(m, forward, aim);

  // Reset first, or the object's rotation would be multiplied onto the mount's.
  MatIdentity(&m);
  MatRotateYXZ(&m, -angles[1], -angles[2], angles[0]);
  Rotate(m, aim, aim);
  Rotate(m, mount->offset, outPosition);

  float heading = std::atan2(aim[0], aim[2]);
  // Taken here because aim is still in world axes; the turn below overwrites it.
  for (int i = 0; i < 3; ++i) MathAimVector[i] = aim[i] * 50;

  MatIdentity(&m);
  // Turning back by the heading brings x to about 0 and z to the horizontal length, so atan2 of y
  // and z is the pitch.
  MatRotateY(-heading, &m);
  Rotate(m, aim, aim);
  float pitch = std::atan2(aim[1], aim[2]);
  while (pitch > kHalfPi) pitch = kPi - pitch;
  while (pitch < -kHalfPi) pitch = -kPi - pitch;

  outAngles[0] = heading;
  outAngles[1] = pitch;
  outAngles[2] = 0;
}

void MathAnglesToPoint(const float from[3], const float to[3], float* heading, float* pitch, float* horizontal) {
  float dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
  if (heading) *heading = std::atan2(dx, dz);
  // The pitch and the distance are worked out whether or not the heading is asked for.
  if (pitch || horizontal) {
    // For a difference of (3, 4, 0) the horizontal distance is 3 and the pitch atan2(4, 3), about
    // 0.927.
    float h = std::sqrt(dx * dx + dz * dz);
    if (horizontal) *horizontal = h;
    if (pitch) *pitch = std::atan2(dy, h);
  }
}

float MathDistanceXZ(const float position[3], float x, float z) {
  float dx = position[0] - x, dz = position[2] - z;
  return std::sqrt(dx * dx + dz * dz);
}

int RandomChancePerSecond(float interval) {
  // Drawn before the pause test, so a paused frame still uses up one number.
  int r = RandomRuntime();
  float step = SimClock.scaledStep;
  // A paused frame (step 0) would divide by zero: only a zero draw answers then.
  if (!(step > 0)) return r == 0 ? 1 : 0;
  // The result is 0 while r * interval / step stays below about 32767. With step 0.05 and interval
  // 10, draws 0 to 163 succeed, about 1 call in 200.
  int64_t k = Truncate(static_cast<float>(r) / step);
  k = Truncate(static_cast<float>(k) * interval);
  k = Truncate(static_cast<float>(k) * 3.051851e-5f);
  return k == 0 ? 1 : 0;
}

void QuatToEuler(float outAngles[3], const float q[4]) {
  float w = q[0], x = q[1], y = q[2], z = q[3];
  // Here heading turns about the quaternion's z, pitch about its y and roll about its x, unlike
  // the matrix functions above.
  outAngles[0] = std::atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z);
  float s = 2 * (x * z - w * y);
  // Rounding can push s just past 1, where asin would give NaN.
  if (s > 1) s = 1;
  if (s < -1) s = -1;
  outAngles[1] = -std::asin(s);
  outAngles[2] = std::atan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z);
}

void QuatSlerp(float out[4], const float a[4], float b[4], float t) {
  float cosOmega = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same orientation; flipping b makes the path take the shorter arc.
  if (cosOmega < 0) {
    cosOmega = -cosOmega;
    for (int i = 0; i < 4; ++i) b[i] = -b[i];
  }
  float s0, s1;
  // Close to parallel, sinOmega nears 0 and the division breaks down, so plain linear weights are
  // used; this also keeps a cosine above 1 away from acos.
  if (1 - cosOmega > 0.00001f) {
    float omega = std::acos(cosOmega);
    float sinOmega = std::sin(omega);
    s0 = std::sin((1 - t) * omega) / sinOmega;
    s1 = std::sin(t * omega) / sinOmega;
  } else {
    s0 = 1 - t;
    s1 = t;
  }
  for (int i = 0; i < 4; ++i) out[i] = s0 * a[i] + s1 * b[i];
}

float QuatAngle(const float a[4], const float b[4]) {
  // For unit quaternions this is half the turning angle: orientations 90 degrees apart give 45.
  float d = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
  if (1 - d <= 0.00001f) return 0;
  return std::acos(d);
}
