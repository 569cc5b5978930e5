// Shared pieces of the flight steps: atmosphere, tail flow, entity rates and angle wrapping.
#include "flight/model/flow.h"

#include <cmath>

#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightrecords.h"
#include "flight/model/coefficients.h"
#include "world/classes.h"

void FlightAtmosphere(const Aircraft* a) {
  float h = a->position[1] * 3.28f, V = a->airspeed * 3.28f;
  // Held above zero: beyond about 142,000 ft the formula's base turns negative and its power
  // is not a number.
  float base = std::fmax(0.01f, 1 - 7.03e-6f * h);
  FlightValues.density = 0.002377f * std::pow(base, 4.14f);
  float temperature = h < 35000 ? 519 * base : 390;
  FlightValues.mach = V / std::sqrt(2402.82f * temperature);
  FlightValues.qbar = 0.5f * FlightValues.density * V * V;
}

void FlightTailFlow(const Aircraft* a) {
  float body[3];
  MathWorldToBody(a->attitude, a->velocity, body);
  body[2] += a->flightState->propwashSpeed;
  float length = std::sqrt(body[0] * body[0] + body[1] * body[1] + body[2] * body[2]);
  FlightValues.tailBeta = length > 0.001f ? std::asin(std::fmax(-1.0f, std::fmin(1.0f, body[0] / length))) * 57.3f : 0;
  FlightValues.tailAlpha = std::atan2(-body[1], body[2]) * 57.3f;
}

void FlightEntityRates(Aircraft* a, float p, float q, float r) {
  float sinT = std::sin(a->attitude[1]), cosT = std::cos(a->attitude[1]);
  float sinF = std::sin(a->attitude[2]), cosF = std::cos(a->attitude[2]);
  float turn = q * sinF + r * cosF;
  // Held off zero: straight up or down the heading rate would be infinite.
  if (std::fabs(cosT) < 1e-6f) cosT = cosT < 0 ? -1e-6f : 1e-6f;
  a->rates[2] = p + sinT / cosT * turn;
  a->rates[1] = q * cosF - r * sinF;
  a->rates[0] = turn / cosT;
}

float FlightWrapDegrees(float angle) {
  if (angle > 180) angle -= 360;
  if (angle < -180) angle += 360;
  return angle;
}

float FlightSlowPropellerDrag(const Aircraft* a) {
  if (a->engineKind == 2) return 0;
  const float* row = a->coefficients->CX[2];
  float cx0 = row[2] + 0.0f;  // the elevator-0 row at an angle of attack of 0
  float cosB = std::fabs(std::cos(a->flightState->beta * 0.017452007f));
  float drag = 0;
  for (int i = 0; i < a->engineCount; i++) {
    float rpm = a->engines[i].rpm;
    // Held at its idle value below idle RPM: growing on to 4.5 times CX0 at a standstill, a
    // stopped propeller made the glide steeper than a dive with the engine idling (3 to 1).
    if (rpm < 1200) drag += 1.5f * (1 - (std::fmax(rpm, 800.0f) - 800) / 400) * cx0 * cosB;
  }
  return drag;
}

bool FlightTricycleKind(unsigned kind) {
  return kind == 0x1001 || kind == 0x1004 || kind == 0x1006 || kind == 0x1007 || kind == 0x100B;
}

void FlightStateAddRates(FlightState* state, float roll, float yaw, float pitch) {
  if (!state) return;
  // A kick that is not a number would poison the rates for the rest of the flight.
  if (!std::isfinite(roll) || !std::isfinite(yaw) || !std::isfinite(pitch)) return;
  state->p += roll;
  state->r += yaw;
  state->q += pitch;
}
