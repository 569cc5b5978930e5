// The departure step (out of controlled flight) and the wreck step (down on the airframe).
#include <cmath>

#include "app/config.h"
#include "app/maths.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/groundframe.h"
#include "flight/model/coefficients.h"
#include "flight/model/damagefields.h"
#include "flight/model/flow.h"
#include "flight/model/shape.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/terrain.h"

// Moves an aircraft that no longer flies by its aerodynamics. The departure step tumbles it as a
// free body under gravity with plain decay factors, while the wreck step slides it along the
// terrain and turns it towards a resting attitude. Both return early without a flight state or
// coefficients, turn the attitude with the rates from the previous step, and then write new rates
// and velocity back for the next one. No control input or lift enters either step.
void FlightStepDeparture(Aircraft* a, float step) {
  FlightState* st = a->flightState;
  const FlightCoefficients* c = a->coefficients;
  if (!st || !c) return;
  float p = st->p, q = st->q, r = st->r;
  float body[3];
  MathWorldToBody(a->attitude, a->velocity, body);
  float speed = std::sqrt(body[0] * body[0] + body[1] * body[1] + body[2] * body[2]);
  // The ratio is clamped because rounding can push it just past 1, where asin is not a number;
  // near standstill the slip is simply 0.
  float slip = speed > 0.001f ? std::asin(std::fmax(-1.0f, std::fmin(1.0f, body[0] / speed))) : 0;

  FlightEntityRates(a, p, q, r);
  FlightRotate(a, p * step, q * step, r * step);

  const float* C = c->C;
  float dp = (C[0] * r + C[1] * p) * q * step;
  float dr = (C[7] * p - C[1] * r) * q * step;
  float dq = (C[4] * r * p + C[5] * (r * r - p * p)) * step;
  // Rotational energy before and after the coupling terms. One explicit step of those terms can
  // add energy, so k scales the new rates back to the old energy; without it a fast tumble could
  // speed itself up. With no rotation e1 is 0 and k stays 1.
  float e0 = 0.5f * (c->Ixx * q * q + c->Izz * p * p + c->Iyy * r * r);
  float e1 = 0.5f * (c->Ixx * (q + dq) * (q + dq) + c->Izz * (p + dp) * (p + dp) + c->Iyy * (r + dr) * (r + dr));
  float k = e1 == 0 ? 1.0f : std::sqrt(e0 / e1);
  // The powers make the damping independent of step length: after one second 65% of the roll rate
  // and 53% of the others remain.
  st->p = (p + dp) * k * std::pow(0.65f, step);
  st->r = (r + dr) * k * std::pow(0.53f, step);
  st->q = (q + dq) * k * std::pow(0.53f, step);

  a->velocity[1] -= 9.8f * step;
  for (int i = 0; i < 3; i++) a->position[i] += a->velocity[i] * step;
  if (speed > 5) {
    float decay = std::pow(0.91f, step);
    for (float& v : a->velocity) v *= decay;
  }
  a->airspeed = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[1] * a->velocity[1] +
                          a->velocity[2] * a->velocity[2]);
  // Both angles come from the body velocity taken at the start of the step, before the rotation
  // and gravity.
  st->alpha = 57.3f * std::atan2(-body[1], body[2]);
  st->beta = 57.3f * slip;
}

void FlightStepWreck(Aircraft* a, float step) {
  FlightState* st = a->flightState;
  const FlightCoefficients* c = a->coefficients;
  if (!st || !c) return;
  float p = st->p, q = st->q, r = st->r;
  float theta = a->attitude[1], phi = a->attitude[2];
  FlightEntityRates(a, p, q, r);
  FlightRotate(a, p * step, q * step, r * step);

  // Mended: the wreck left its engines as the crash found them, running at full speed for the
  // rest of the flight. A wreck's engines stop and wind down as any stopped engine does.
  for (int i = 0; i < a->engineCount && i < 4; i++) a->engines[i].running = 0;
  // Called for the wind-down of the engine speeds; the returned thrust is not used, so it never
  // pushes the wreck.
  FlightStepEngines(a, step);

  a->airspeed = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[2] * a->velocity[2]);
  st->indicatedAirspeed = a->airspeed * std::sqrt(FlightValues.density / 0.002377f);

  bool leftGone = flightdamage::LeftWing(a) > 95, rightGone = flightdamage::RightWing(a) > 95;
  // The share kept after this step, 45% per second, used for the horizontal speed and for all
  // three rates.
  float decay = std::pow(0.45f, step);

  float normal[3];
  float ground = TerrainHeightAt(a->position, normal);
  float back[3], frame[3];
  CollisionGroundFrame(a, normal, back, frame, 1.0f);
  float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  // Upside down, the target pitch is lowered by 0.05235 rad, about 3 degrees.
  float targetPitch = frame[1] - (cosPhi < 0 ? 0.05235f : 0.0f);
  float targetRoll = frame[2];

  FlightShapeSizes shape = FlightShapeOf(a);
  // True when the wreck leans towards a missing wing, so it may lie on its side: the rest height
  // then blends both fuselage half sizes by bank, and no rolling torque is added below.
  bool onSide = (leftGone && sinPhi < 0) || (rightGone && sinPhi > 0);
  float rest = onSide ? ground + 0.85f * (std::fabs(sinPhi) * shape.fuselageHalf[0] + std::fabs(cosPhi) * shape.fuselageHalf[1])
                      : ground + 0.85f * shape.fuselageHalf[1];
  float gap = rest - a->position[1];

  a->velocity[0] *= decay, a->velocity[2] *= decay;
  // A negative gap means the wreck is still above its rest height and falls, at half of normal
  // gravity. Otherwise it is eased up by gap * step, so 0.5 too low with a step of 0.1 rises by
  // 0.05 instead of jumping.
  if (gap < 0) {
    a->velocity[1] -= 4.9f * step;
    a->position[1] += a->velocity[1] * step;
  } else {
    a->velocity[1] = 0;
    a->position[1] += gap * step;
  }
  a->position[0] += a->velocity[0] * step;
  a->position[2] += a->velocity[2] * step;

  // A quarter of the weight acting at the model radius, weaker the further the wreck is pitched or
  // banked; mass * 14.6 turns slugs into kilograms.
  float torque = std::fabs(cosPhi) * std::fabs(std::cos(theta)) * (shape.radius / WorldScale) * (c->mass * 14.6f) * 9.8f * 0.25f;
  float rollAccel = torque / c->Izz, pitchAccel = torque / c->Ixx;

  float pitchError = targetPitch - theta;
  // The torque has no sign of its own: it follows the error when upright and opposes it when
  // upside down.
  if ((pitchError < 0 && cosPhi > 0) || (pitchError > 0 && cosPhi < 0)) pitchAccel = -pitchAccel;
  // Within 10 degrees of the target and touching, the rate drops to a third in each step, with an
  // impact sound if it was above 15 degrees per second.
  if (gap > 0 && std::fabs(pitchError) < 0.174532925f) {
    if (std::fabs(q) > 0.2618f) SfxPlayEffect(128, a, 0);
    q *= 0.33333334f;
  }
  // The error is folded into a quarter turn either way, so a wreck on its back settles there. With
  // a target of 0 and phi at -3.0, the error of 3.0 becomes 0.14, and the sign change for an
  // inverted wreck then rolls it on towards -3.14.
  float rollError = targetRoll - phi;
  while (rollError > 1.5707964f) rollError = 3.1415927f - rollError;
  while (rollError < -1.5707964f) rollError = -3.1415927f - rollError;
  if ((rollError < 0 && cosPhi > 0) || (rollError > 0 && cosPhi < 0)) rollAccel = -rollAccel;
  if (gap > 0 && std::fabs(rollError) < 0.174532925f) {
    if (std::fabs(p) > 0.2618f) SfxPlayEffect(128, a, 0);
    p *= 0.33333334f;
  }
  p *= decay, q *= decay, r *= decay;
  // On the ground, errors under 4 degrees add no more torque, which keeps the wreck from rocking
  // about its target for ever.
  if (gap < 0 || std::fabs(pitchError) > 0.06981f) q += pitchAccel * step;
  if ((gap < 0 || std::fabs(rollError) > 0.06981f) && !onSide) p += rollAccel * step;
  st->p = p, st->q = q, st->r = r;
}
