// The attitude quaternion of an aircraft: integration of body-axis increments, and its rebuild
// from heading, pitch and roll.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "world/classes.h"

namespace {

// Heading, pitch and roll of the quaternion (w, roll, pitch, yaw axis parts).
void AnglesOf(const float q[4], float angles[3]) {
  float w = q[0], x = q[1], y = q[2], z = q[3];
  angles[2] = std::atan2(2 * (w * x + y * z), w * w - x * x - y * y + z * z);
  float s = std::clamp(2 * (x * z - w * y), -1.0f, 1.0f);
  angles[1] = -std::asin(s);
  angles[0] = std::atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z);
}

}  // namespace

void FlightRotate(Aircraft* a, float roll, float pitch, float yaw) {
  FlightAttitude* att = a->orientation;
  if (!att) return;
  // Mended: a rotation too large for the step count (a flight-model file with a tiny mass or
  // huge coefficients spins the aircraft by billions of radians a step) made a count past the
  // int range, which is undefined, and a loop without end; one that is not a number poisoned
  // the attitude. Such a rotation is not applied, and the count is held to 1000 steps.
  float turn = (std::fabs(roll) + std::fabs(pitch) + std::fabs(yaw)) * 5;
  if (!std::isfinite(turn)) return;
  int n = static_cast<int>(std::min(turn, 1000.0f));
  if (std::fabs(a->attitude[1]) > 1.48353f) n += 10;
  float v[3] = {roll, pitch, yaw};
  if (n < 2) {
    n = 1;
  } else {
    for (float& c : v) c /= static_cast<float>(n);
  }
  float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  float half = 0.5f - s / 48.0f;
  for (int i = 0; i < n; i++) {
    const float* u = att->lastIncrement;
    float cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    float d[4] = {1 - s / 8, v[0] * half + cross[0] / 24, v[1] * half + cross[1] / 24, v[2] * half + cross[2] / 24};
    const float* b = att->base;
    float* q = att->quat;
    q[0] = b[0] * d[0] - b[1] * d[1] - b[2] * d[2] - b[3] * d[3];
    q[1] = b[0] * d[1] + b[1] * d[0] + b[2] * d[3] - b[3] * d[2];
    q[2] = b[0] * d[2] - b[1] * d[3] + b[2] * d[0] + b[3] * d[1];
    q[3] = b[0] * d[3] + b[1] * d[2] - b[2] * d[1] + b[3] * d[0];
    AnglesOf(q, a->attitude);
    for (int k = 0; k < 3; k++) att->lastIncrement[k] = v[k];
    for (int k = 0; k < 4; k++) att->base[k] = q[k];
  }
}

void FlightSetOrientation(Aircraft* a) {
  FlightAttitude* att = a->orientation;
  if (!att) return;
  float cp = std::cos(a->attitude[0] / 2), sp = std::sin(a->attitude[0] / 2);  // heading
  float ct = std::cos(a->attitude[1] / 2), st = std::sin(a->attitude[1] / 2);  // pitch
  float cf = std::cos(a->attitude[2] / 2), sf = std::sin(a->attitude[2] / 2);  // roll
  float q[4] = {cf * ct * cp + sf * st * sp, sf * ct * cp - cf * st * sp, cf * st * cp + sf * ct * sp,
                cf * ct * sp - sf * st * cp};
  for (int k = 0; k < 4; k++) att->quat[k] = att->base[k] = q[k];
  for (float& u : att->lastIncrement) u = 0;
}
