// The flight tables and the coefficient functions of the flight model.
#include "flight/model/coefficients.h"

#include <cmath>

#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/model/damagefields.h"
#include "flight/model/shape.h"
#include "world/classes.h"

// Turns flow angles, control positions and damage into force and moment coefficients by reading
// the aircraft's tables. The table functions scale an angle to a column and mostly a second value
// to a row, and FlightAxis and FlightInterpolate blend the cells around that point. FlightValues
// links a step to these functions: the rudder, the yaw from sideslip and the pitching moment at
// steep angles read the tail's flow from it, and FlightTrimMoment reads qbar, so it must be filled
// first. FlightDamageCoefficients then corrects sums its caller has already built.
FlightStepValues FlightValues;

namespace {

constexpr float kDeg = 0.017453292f;

struct Breakpoints {
  const float* x;
  const float* y;
  int n;
};

// Speeds and gains pair by index, and FlightTableLookup repeats the lengths, so change them
// together. Table 3 at 350 gives 5 + 0.5 * (4.45 - 5) = 4.725.
const float kGainSpeeds3[8] = {0, 150, 175, 200, 300, 400, 500, 999.9f};
const float kGains3[8] = {0, 2, 2.75f, 4, 5, 4.45f, 2, 0};
const float kGainSpeeds4[7] = {0, 100, 200, 300, 400, 500, 999.9f};
const float kGains4[7] = {-0.7f, -0.55f, -0.4f, -0.35f, -0.3f, -0.3f, -0.2f};
const float kGainSpeeds5[8] = {0, 100, 150, 200, 250, 300, 400, 999.9f};
const float kGains5[8] = {-0.58f, -0.59f, -0.36f, -0.15f, -0.1f, -0.07f, -0.07f, -0.07f};
const float kBoostAltitudes[4] = {0, 13450, 21000, 99999.9f};
const float kBoostPower[4] = {420, 240, 0, 0};

float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }

// Stabiliser damage factor D: 1 intact, 0 from 150 combined.
float StabiliserFactor(const Aircraft* a) {
  float l = flightdamage::LeftStabiliser(a), r = flightdamage::RightStabiliser(a);
  if (l == 0 && r == 0) return 1;
  return 1 - std::fmin(1.0f, (l + r) / 150);
}

float ElevatorRow(const Aircraft* a) {
  float d = StabiliserFactor(a);
  // The damage factor is cubed, so stabilisers at 0.5 leave an eighth of the elevator. Undamaged
  // and below the fade speed, an elevator of 12 gives row coordinate 1; 0 is the centre row.
  return FlightControlFade(a->flightState->indicatedAirspeed, a->coefficients->ELV) * a->elevator * d * d * d / 12;
}

}  // namespace

float FlightLerp(float x0, float y0, float x1, float y1, float x) { return y0 + (x - x0) / (x1 - x0) * (y1 - y0); }

float FlightTableLookup(const Aircraft* a, float x, int table) {
  // Tables 3, 4, 5 and 9 are fixed and work for a null aircraft; 1, 2 and 7 come from its
  // coefficients and give 0 without them.
  const FlightCoefficients* c = a ? a->coefficients : nullptr;
  Breakpoints t{};
  switch (table) {
    case 1: if (!c) return 0; t = {c->prop[0], c->prop[1], 11}; break;
    case 2: if (!c) return 0; t = {c->engine[0], c->engine[1], 6}; break;
    case 3: t = {kGainSpeeds3, kGains3, 8}; break;
    case 4: t = {kGainSpeeds4, kGains4, 7}; break;
    case 5: t = {kGainSpeeds5, kGains5, 8}; break;
    case 7: if (!c) return 0; t = {c->mach[0], c->mach[1], 7}; break;
    case 9: t = {kBoostAltitudes, kBoostPower, 4}; break;
    default: return 0;
  }
  // Beyond the last breakpoint the last value holds: an engine winding down at speed reaches
  // advance ratios far past the propeller table, where an extended segment runs away.
  if (x > t.x[t.n - 1]) return t.y[t.n - 1];
  // The search stops at n - 2 so that i + 1 stays inside the table. Below the first breakpoint i
  // remains 0 and the first segment is extended.
  int i = 0;
  while (i < t.n - 2 && t.x[i + 1] < x) i++;
  return t.y[i] + (x - t.x[i]) / (t.x[i + 1] - t.x[i]) * (t.y[i + 1] - t.y[i]);
}

float FlightControlFade(float airspeed, const float speeds[2]) {
  if (airspeed <= speeds[0]) return 1;
  // With speeds 100 and 200, an airspeed of 150 gives 0.5 and 250 gives -0.5. The two speeds must
  // differ.
  return (speeds[1] - airspeed) / (speeds[1] - speeds[0]);
}

FlightTableAxis FlightAxis(float s, int kMin, int kMax, int offset) {
  // Held before the truncation (the same as after it), so that no coordinate is out of the
  // integer range; a coordinate that is not a number reads the first column.
  float held = s > kMax ? static_cast<float>(kMax) : s < kMin ? static_cast<float>(kMin) : s;
  int k = held == held ? static_cast<int>(held) : kMin;
  // Taken from s and not from the held value, so past the edge the weight exceeds 1 and extends
  // the last segment. With offset 2, s = 2.4 gives column 4 toward 5 at 0.4, s = -0.6 gives column
  // 2 toward 1 at 0.6, and s = 10 with kMax 8 gives column 10 toward 11 at 2.
  float d = s - static_cast<float>(k);
  int index = k + offset;
  return {index, d >= 0 ? index + 1 : index - 1, std::fabs(d)};
}

float FlightInterpolateRow(const float* row, FlightTableAxis c) {
  return row[c.index] + c.weight * (row[c.neighbour] - row[c.index]);
}

float FlightInterpolate(const float (*rows)[12], FlightTableAxis c, FlightTableAxis r) {
  float v = FlightInterpolateRow(rows[r.index], c);
  float w = FlightInterpolateRow(rows[r.neighbour], c);
  return v + r.weight * (w - v);
}

float FlightCoefCX(const Aircraft* a) {
  const FlightState* st = a->flightState;
  float alpha = st->alpha;
  float s = std::fmax(-10.0f, std::fmin(45.0f, alpha)) / 5;
  float v = FlightInterpolate(a->coefficients->CX, FlightAxis(s, -1, 8, 2), FlightAxis(ElevatorRow(a), -1, 1, 2));
  float r = alpha * kDeg;
  if (alpha > 45) v = -1.7f * std::sin(r) * std::cos(r);
  if (alpha < -10) v = 1.7f * std::sin(r) * std::cos(r);
  return v * std::fabs(std::cos(st->beta * kDeg));
}

float FlightCoefCZ(const Aircraft* a) {
  const FlightState* st = a->flightState;
  float alpha = st->alpha;
  float wing = 1;
  float lw = flightdamage::LeftWing(a), rw = flightdamage::RightWing(a);
  // Here wing damage weakens only the elevator's effect on lift; the loss of lift itself comes in
  // FlightDamageCoefficients. Damage of 40 on each wing gives 0.6, which squared leaves 0.36.
  if (lw != 0 || rw != 0) wing = 1 - (lw + rw) * 0.005f;
  float s = std::fmax(-10.0f, std::fmin(45.0f, alpha)) / 5;
  float v = FlightInterpolate(a->coefficients->CZ, FlightAxis(s, -1, 8, 2),
                              FlightAxis(ElevatorRow(a) * wing * wing, -1, 1, 2));
  float r = alpha * kDeg;
  if (alpha > 45) v = -10 * std::sin(r) * std::sin(r);
  if (alpha < -10) v = 10 * std::sin(r) * std::sin(r);
  // Taken by the magnitude of the sideslip: with its sign, sideslip to the left would raise
  // the lift above that of straight flight.
  return v * std::fmax(0.0f, 1 - std::fabs(st->beta) / 57.29578f);
}

float FlightCoefCM(const Aircraft* a) {
  float alpha = a->flightState->alpha;
  if (alpha > 45 || alpha < -25) return -std::sin(FlightValues.tailAlpha * kDeg);
  // These columns lie 3 degrees apart, from -6 to 27, and a wider alpha extends the edge segment:
  // 30 reads column 10 toward 11 with weight 2.
  float s = std::fmax(-25.0f, std::fmin(45.0f, alpha)) / 3;
  return FlightInterpolate(a->coefficients->CM, FlightAxis(s, -1, 8, 2), FlightAxis(ElevatorRow(a), -1, 1, 2));
}

float FlightCoefCMClean(const Aircraft* a) {
  float alpha = a->flightState->alpha;
  if (alpha > 45 || alpha < -25) return -std::sin(FlightValues.tailAlpha * kDeg);
  float s = std::fmax(-25.0f, std::fmin(45.0f, alpha)) / 3;
  return FlightInterpolateRow(a->coefficients->CM[2], FlightAxis(s, -1, 8, 2));
}

float FlightCoefCXFlap(const Aircraft* a, float angle) {
  // Rows lie 16.7 of angle apart: 20 gives 1.198, row 1 toward 2, while 5 gives 0.3, which is held
  // to row 1 and led 0.7 back toward row 0.
  return FlightInterpolate(a->coefficients->CxFlap, FlightAxis(a->flightState->alpha / 5, -1, 8, 2),
                           FlightAxis(angle * 0.059880238f, 1, 4, 0));
}

float FlightCoefCZFlap(const Aircraft* a, float angle) {
  return FlightInterpolate(a->coefficients->CzFlap, FlightAxis(a->flightState->alpha / 5, -1, 8, 2),
                           FlightAxis(angle * 0.059880238f, 1, 4, 0));
}

float FlightCoefClBeta(const Aircraft* a) {
  float alpha = a->flightState->alpha, beta = a->flightState->beta;
  if (std::fabs(alpha) > 90 || std::fabs(beta) > 65) return 0;
  // The table holds one side only: the size of beta picks the row and its sign is put back after.
  // Beta -12 reads row 2 toward 3 at 0.4, then negates.
  float v = FlightInterpolate(a->coefficients->CLB, FlightAxis(alpha / 5, -1, 8, 2),
                              FlightAxis(std::fabs(beta) / 5, 1, 5, 0));
  return v * Sign(beta);
}

float FlightCoefClAileron(const Aircraft* a) {
  return FlightInterpolate(a->coefficients->CLda, FlightAxis(a->flightState->alpha / 5, -1, 8, 2),
                           FlightAxis(a->flightState->beta / 10, -2, 2, 3));
}

float FlightCoefClRudder(const Aircraft* a) {
  float at = FlightValues.tailAlpha, bt = FlightValues.tailBeta;
  float v = FlightInterpolate(a->coefficients->CLrdr, FlightAxis(at / 5, -1, 8, 2), FlightAxis(bt / 10, -2, 2, 3));
  if (std::fabs(bt) > 40) v *= std::cos(bt * kDeg);
  if (at < -20 || at > 45) v *= std::cos(at * kDeg);
  return v * FlightValues.propwashRatio;
}

float FlightCoefCnBeta(const Aircraft* a) {
  float at = FlightValues.tailAlpha, bt = FlightValues.tailBeta;
  float held = std::fmax(-45.0f, std::fmin(45.0f, bt));
  float v = FlightInterpolate(a->coefficients->CNB, FlightAxis(at / 5, -1, 8, 2), FlightAxis(std::fabs(held) / 5, 1, 5, 0));
  return v * Sign(bt) * FlightValues.propwashRatio;
}

float FlightCoefCnAileron(const Aircraft* a) {
  return FlightInterpolate(a->coefficients->CNda, FlightAxis(a->flightState->alpha / 5, -1, 8, 2),
                           FlightAxis(a->flightState->beta / 10, -2, 2, 3));
}

float FlightCoefCnRudder(const Aircraft* a) {
  float at = FlightValues.tailAlpha, bt = FlightValues.tailBeta;
  float held = std::fmax(-45.0f, std::fmin(45.0f, bt));
  float v = FlightInterpolate(a->coefficients->CNrdr, FlightAxis(at / 5, -1, 8, 2), FlightAxis(held / 10, -2, 2, 3));
  // Only the table is read at the held angle. The cosine takes the true one, so the rudder's yaw
  // vanishes at 90 degrees of tail sideslip and reverses beyond.
  return v * std::cos(bt * kDeg) * FlightValues.propwashRatio;
}

float FlightDampingDerivative(const Aircraft* a, int n) {
  static const int kRow[10] = {-1, 0, 2, 1, 3, 4, 5, 6, 7, 8};
  if (n < 1 || n > 9) return 0;
  float s = std::fmax(-45.0f, std::fmin(60.0f, a->flightState->alpha)) / 5;
  return FlightInterpolateRow(a->coefficients->damping[kRow[n]], FlightAxis(s, -1, 8, 2));
}

float FlightTrimMoment(const Aircraft* a, float mass) {
  const FlightCoefficients* c = a->coefficients;
  const float* cz = c->CZ[2];
  const float* cm = c->CM[2];
  float gamma = std::atan2(a->velocity[1], std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[2] * a->velocity[2]));
  float weight = mass * 32.17f, lift = FlightValues.qbar * c->S;
  int n = -1;
  float t = 0;
  for (int i = 0; i < 12; i++) {
    float ai = (5.0f * i - 10) * kDeg;
    // The cz that carries the weight at this column's angle on the present path. In level flight
    // the cosines cancel: a weight of half qbar * S needs -0.5 at each column.
    t = -weight * std::cos(gamma + ai) / (lift * std::cos(ai));
    // Lift is negative in cz, so the first column below t is the first that lifts enough; n stays
    // -1 when none does.
    if (cz[i] < t) {
      n = i;
      break;
    }
  }
  float trim;
  if (n == 0) {
    trim = cm[1];
  } else if (n < 0) {
    trim = cm[7];
  } else {
    float f = (cz[n - 1] - t) / (cz[n - 1] - cz[n]);
    // A fraction that is not a number (two equal columns) counts as out of range.
    if (!(std::fabs(f) <= 1)) f = 0;
    // With n = 5 and f = 0.2 the angle is 4.2 * 5 - 10 = 11 degrees. The cm columns are 3 degrees
    // apart, so this lies two thirds of the way from column 5 to 6.
    float alphaTrim = (f + n - 1) * 5 - 10;
    int k = static_cast<int>(alphaTrim / 3);
    int col = k + 3;
    float g = (alphaTrim - 3.0f * k) / 3;
    if (col < 1) col = 1, g = 0;
    if (col > 11) col = 11, g = 1;
    trim = cm[col - 1] + g * (cm[col] - cm[col - 1]);
  }
  // Added to cm, this cancels the table's moment at the trim angle and leaves 0.01 nose up.
  return -trim + 0.01f;
}

void FlightDamageCoefficients(const Aircraft* a, float& cx, float& cy, float& cz, float& cm, float& cl, float& cn) {
  (void)cy, (void)cm;
  const FlightCoefficients* k = a->coefficients;
  float alpha = a->flightState->alpha * kDeg, beta = a->flightState->beta * kDeg;
  float left = flightdamage::LeftWing(a), right = flightdamage::RightWing(a), fuselage = flightdamage::Fuselage(a);
  float c = std::fabs(std::cos(alpha)) * std::fabs(std::cos(beta));
  float cz0 = cz;
  float lambda = 0, mu = 0;
  if (left != 0) {
    lambda = std::fmin(1.0f, left / 100);
    cz = (1 - lambda * lambda * c) * cz;
  }
  // Kept before the right wing's loss reaches cz: cz1 has the left loss alone and rightSide the
  // right loss alone. Their difference rolls the aircraft toward the weaker wing and is 0 when
  // both are hurt alike.
  float cz1 = cz, rightSide = cz0;
  if (right != 0) {
    mu = std::fmin(1.0f, right / 100);
    float rho = 1 - mu * mu * c;
    cz = rho * cz;
    rightSide = cz0 * rho;
  }
  if (left != 0 || right != 0) {
    FlightShapeSizes shape = FlightShapeOf(a);
    cl += (rightSide - cz1) * shape.radius / (k->Izz * k->C[2] * k->b * 2.72f) * c * c;
    // Toward the damaged wing, growing with its damage and with the lift: the loss of each side
    // counts by its own fraction.
    cn += (lambda * lambda - mu * mu) * (k->cBar * 0.05f / k->b) * c * c * cz;
  }
  if (fuselage > 120) {
    FlightShapeSizes shape = FlightShapeOf(a);
    float area = 0.7f * 4 * 3.28f * 3.28f * shape.fuselageHalf[0] * shape.fuselageHalf[1] * std::cos(alpha);
    cx -= area / k->S * 0.48f * std::cos(alpha);
    cz -= area / k->S * 0.48f * std::sin(alpha);
  }
}
