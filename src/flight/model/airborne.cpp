// The airborne step: a six-degree-of-freedom rigid-body model in body axes, driven by the
// coefficient tables, the engines and the control deflections.
#include <cmath>

#include "ai/controllers.h"
#include "app/config.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/model/checked.h"
#include "flight/model/coefficients.h"
#include "flight/model/damagefields.h"
#include "flight/model/flow.h"
#include "flight/model/shape.h"
#include "flight/published.h"
#include "render/gear.h"
#include "sky/hudtext.h"
#include "sound/sfx.h"
#include "views/view.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

// Advances a flying aircraft by one time step, working in feet and slugs inside and storing
// metres. The step settles the air, engines, tail flow and controls, then sums the coefficients:
// basic tables, flaps, gear and slats, Mach drag, damage and last the rate damping. These give
// accelerations, from which velocity, attitude, flow angles, airspeed, body rates and position
// follow in that order. FlightValues carries qbar and the tail's flow to the coefficient
// functions, so it must hold this aircraft's values before they run. A large sideslip or yaw rate
// hands the whole step to FlightStepDeparture instead.
constexpr float kG = 32.17f;
constexpr float kDeg = 0.017453292f;

// The shake of one step, asked for by flaps, gear or slats.
struct ShakeRequest {
  bool wanted = false;
  float factor = 1;
  // The latest request replaces the factor of the one before, stronger or weaker, so the order
  // flaps, gear, slats decides: slats asking 0.5 after gear asked 2.25 leave 0.5.
  void Ask(float f = 1) { wanted = true, factor = f; }
};

// Speed above which flaps and gear are over-stressed, m/s.
constexpr float kOverspeed = 79;

void FlapsStep(Aircraft* a, bool player, float step, float& cx, float& cz, ShakeRequest& shake) {
  float f = a->flap, speed = a->airspeed;
  if (f > 0.1f) {
    cx += FlightCoefCXFlap(a, f);
    cz += FlightCoefCZFlap(a, f);
    if (player) {
      int setting = a->flapSetting;
      if (setting == 7 && (f < 5.5f || f > 8.5f)) shake.Ask(0.5f);
      if ((setting == 20 && (f < 18.5f || f > 21.5f)) || (setting == 40 && (f < 38.5f || f > 41.5f))) shake.Ask();
      // The chance falls with speed: 58 m/s gives 4.5 - 2 = 2.5 a second, and from about 128 m/s
      // the floor of 0.1 holds.
      if (RandomChancePerSecond(std::fmax(0.1f, 4.5f - speed / 29))) shake.Ask();
      if (speed > kOverspeed && f > 8.5f) {
        // At 84 m/s amp is 3.5 - 2.5 = 1, or 1.5 with the flap past 38.5. The hits below also
        // scale with step, so damage follows the time spent and not the number of steps.
        float amp = std::fmax(0.5f, speed / 24 - 2.5f);
        if (f > 38.5f) amp *= 1.5f;
        shake.Ask(amp);
        DmgApplyHit(a, 20, RandomFloat(2.5f) * 2 * step * amp);
        DmgApplyHit(a, 21, RandomFloat(2.5f) * 2 * step * amp);
        if (RandomChancePerSecond(std::fmax(0.1f, 7.5f - speed / 29))) SfxPlayEffect(31, a, 0);
      }
    } else if (a->flapSetting != 0) {
      SfxPlayEffect(87, a, 1);
    }
  } else if (!player && a->flapSetting == 0 && a->soundVoices != 0) {
    // Only an aircraft that owns a voice can have a flap wind to stop; the others ask nothing
    // of the sound at every step.
    SfxStopEffect(87, a);
  }
}

void GearStep(Aircraft* a, bool player, float step, float alphaRad, float& cx, float& cz, ShakeRequest& shake) {
  PartGearStep(a);
  float speed = a->airspeed;
  if (a->gearCommand == 1) {
    // The drag acts along the flow, so alpha splits it over the two body axes. It comes before the
    // return below because aircraft other than the player's must pay it too.
    cx -= 0.024f * std::cos(alphaRad);
    cz -= 0.024f * std::sin(alphaRad);
    if (!player) return;
    if (a->gearPosition[0] != 0 || a->gearPosition[1] != 0 ||
        RandomChancePerSecond(std::fmax(0.1f, 4.5f - speed / 29)))
      shake.Ask();
    if (speed > kOverspeed) {
      float amp = std::fmax(0.5f, speed / 24 - 2.5f);
      // Squared only above 1, so the strain climbs steeply: 96 m/s gives 1.5 and so 2.25, while 84
      // m/s stays at 1.
      if (amp > 1) amp *= amp;
      shake.Ask(amp);
      DmgApplyHit(a, 14, RandomFloat(1.5f) * amp * step / 2);
      DmgApplyHit(a, 15, RandomFloat(1.5f) * amp * step / 2);
      // Only the shake is held to 2.5; the hits above use the full amp, which is 4 at 108 m/s.
      shake.factor = std::fmin(shake.factor, 2.5f);
      if (RandomChancePerSecond(std::fmax(0.1f, 10.5f - speed / 29))) SfxPlayEffect(16, a, 0);
    }
  } else if (player && (a->gearPosition[0] != 100 || a->gearPosition[1] != 100)) {
    shake.Ask();
    if (speed > kOverspeed) {
      float amp = std::fmax(0.5f, speed / 24 - 2.5f) * 1.5f;
      shake.Ask(amp);
      DmgApplyHit(a, 14, RandomFloat(1.5f) * amp * step / 2);
      DmgApplyHit(a, 15, RandomFloat(1.5f) * amp * step / 2);
      if (FlightTricycleKind(a->Subtype())) DmgApplyHit(a, 16, RandomFloat(1.5f) * amp * step / 2 * 0.75f);
      if (RandomChancePerSecond(std::fmax(0.1f, 10.5f - speed / 29))) SfxPlayEffect(16, a, 0);
    }
  }
}

// Starts channel 1 with the random buffet of flaps, gear, slats or rough ground.
void StartBuffet(Aircraft* a, float factor) {
  float amplitude = RandomFloat(0.001f) + 0.0005f;
  if (RandomChancePerSecond(3.5f)) amplitude = RandomFloat(0.002f) + 0.002f;
  amplitude *= factor;
  float duration = RandomFloat(0.3f) + 0.35f;
  float frequency = RandomFloat(2.0f) + 3.5f;
  FlightStartShake(a, duration, amplitude, frequency, 1);
}

// The fade of aileron and rudder and the effect of their damage.
void EffectiveControls(const Aircraft* a, float& dail, float& drdr) {
  const FlightCoefficients* c = a->coefficients;
  float ias = a->flightState->indicatedAirspeed;
  dail = a->aileron / 20 * FlightControlFade(ias, c->AIL);
  drdr = a->rudder / 25 * FlightControlFade(ias, c->RUD);
  using namespace flightdamage;
  // Wing damage weakens the ailerons only past 50, aileron damage from the start: a left wing at
  // 70 with its aileron at 40 gives (20 + 40) / 2 = 30, which leaves 0.7 of dail.
  float aileronDamage = std::fmin(100.0f, (std::fmax(0.0f, LeftWing(a) - 50) + std::fmax(0.0f, RightWing(a) - 50) +
                                           LeftAileron(a) + RightAileron(a)) / 2);
  dail *= (100 - aileronDamage) / 100;
  float rudderDamage = std::fmin(100.0f, std::fmax(0.0f, Fin(a) - 50) + Rudder(a));
  drdr *= (100 - rudderDamage) / 100;
}

}  // namespace

namespace {

void StepAirborne(Aircraft* a, float step) {
  FlightState* st = a->flightState;
  const FlightCoefficients* c = a->coefficients;
  if (!st || !c) return;  // a type the flight model refused does not fly
  // The speed's magnitude is held at 0.1 m/s or more for the divisions by it below: only a
  // speed of exactly 0 was raised, and a tiny one still divided by nearly zero.
  if (std::fabs(a->airspeed) < 0.1f) a->airspeed = a->airspeed < 0 ? -0.1f : 0.1f;
  float speed = a->airspeed;
  float V = speed * 3.28f;
  float alpha = st->alpha, beta = st->beta, p = st->p, q = st->q, r = st->r;
  float ar = alpha * kDeg, br = beta * kDeg;
  float sinT = std::sin(a->attitude[1]), cosT = std::cos(a->attitude[1]);
  float sinP = std::sin(a->attitude[0]), cosP = std::cos(a->attitude[0]);
  float sinF = std::sin(a->attitude[2]), cosF = std::cos(a->attitude[2]);
  float m = c->mass;

  // Keeps the division by cos(beta) further down away from zero: the cosine is still 0.14 at 82
  // degrees but 0 at 90. The early return skips the end of the step, so the history is added here.
  if (std::fabs(beta) > 82 || std::fabs(r) > 1.0f) {
    if (a == PlayerAircraft) FlightPublishedValues.warning = 1;
    FlightStepDeparture(a, step);
    FlightHistoryAdd(a, step);
    return;
  }
  if (a == PlayerAircraft) FlightPublishedValues.warning = 0;

  FlightAtmosphere(a);
  const float qbar = FlightValues.qbar, rho = FlightValues.density;

  float thrust = FlightStepEngines(a, step);

  // Forward speed plus the propeller's wash, in ft/s. The ratio below is 1 with no wash and no
  // flow angles; it must be set before the rudder and tail coefficients, which multiply by it.
  float wash = 3.28f * (speed * std::cos(ar) * std::cos(br) + st->propwashSpeed);
  FlightValues.propwashRatio = 0.5f * rho * wash * wash / qbar;
  FlightTailFlow(a);

  FlightApplyControls(a, step);

  float cx = FlightCoefCX(a);
  float cy = (0.09f * a->rudder / 25 - 0.01f * beta) * std::cos(br);
  float cz = FlightCoefCZ(a);

  const bool player = a == PlayerAircraft;
  ShakeRequest shake;
  FlapsStep(a, player, step, cx, cz, shake);
  GearStep(a, player, step, ar, cx, cz, shake);
  uint32_t kind = a->Subtype();
  if (kind == 0x1003 || kind == 0x1004) {
    a->slatTarget = alpha > 12 ? 5.0f : 0.0f;
    if (a->slat > 0.1f) {
      // The slats borrow the flap tables with their own position as the angle: a slat at 5 reads
      // about 0.3 of the way from row 0 to row 1.
      cx += FlightCoefCXFlap(a, a->slat);
      cz += FlightCoefCZFlap(a, a->slat);
      if (player) shake.Ask(0.5f);
    }
  }
  if (shake.wanted) StartBuffet(a, shake.factor);

  float dail, drdr;
  EffectiveControls(a, dail, drdr);
  float cl = 0.8f * FlightCoefClBeta(a) + 2 * dail * FlightCoefClAileron(a) + 0.5f * drdr * FlightCoefClRudder(a);
  float cm = FlightCoefCM(a);
  float cn = FlightCoefCnBeta(a) + dail * FlightCoefCnAileron(a) + drdr * FlightCoefCnRudder(a);

  float mach = FlightValues.mach;
  if (mach >= 0.7f) FlightPublishedValues.warning = 1;
  if (mach >= 0.65f) {
    float dc = FlightTableLookup(a, std::fmin(mach, 1.0f), 7);
    cx -= std::cos(ar) * dc;
    cz -= std::sin(ar) * dc;
    if ((a->flags & kEntityLocalPlayer) && mach >= 0.7f)
      FlightStartShake(a, 0.5f, 0.0005f + 0.01f * (mach - 0.65f), 8 + 5 * (1 - mach), 1);
  }

  // Damage acts on the sums so far, so it must come before the damping terms, which wing loss does
  // not scale.
  FlightDamageCoefficients(a, cx, cy, cz, cm, cl, cn);

  // Makes the body rates dimensionless for the derivatives. V cannot be 0 here, as the airspeed is
  // held to at least 0.1 m/s, or 0.328 ft/s.
  float qc = c->cBar * q / (2 * V), b2v = c->b / (2 * V);
  cx += FlightDampingDerivative(a, 1) * qc;
  float slowProp = FlightSlowPropellerDrag(a);
  cx += slowProp;
  cy += b2v * (FlightDampingDerivative(a, 2) * p + FlightDampingDerivative(a, 3) * r);
  cz += FlightDampingDerivative(a, 4) * qc;
  cl += b2v * (FlightDampingDerivative(a, 5) * r + 2 * FlightDampingDerivative(a, 6) * p);
  cm += (0.35f - 0.31f) * cz + 1.5f * FlightDampingDerivative(a, 7) * qc + FlightTrimMoment(a, m);
  cn += b2v * (FlightDampingDerivative(a, 9) * p + 3 * FlightDampingDerivative(a, 8) * r) -
        (0.35f - 0.31f) * cy * c->cBar / c->b;

  // Force over mass in ft/s^2, without gravity, which enters only at ud, vd and wd. The vertical
  // load changes sign so that lift counts as positive: steady level flight reads about 1.
  float ax = (cx * qbar * c->S + thrust) / m, ay = cy * qbar * c->S / m, az = cz * qbar * c->S / m;
  a->loads[0] = ax / kG, a->loads[1] = ay / kG, a->loads[2] = -az / kG;

  if (player) {
    float n = a->loads[2];
    if (n > 8.9f) SfxPlayEffect(24, a, 0);
    else if (n > 8.3f) SfxPlayEffect(16, a, 0);
    else if (n > 6.9f) SfxPlayEffect(12, a, 0);
    else if (n > 5.7f) SfxPlayEffect(13, a, 0);
  }

  float u = V * std::cos(ar) * std::cos(br), v = V * std::sin(br), w = V * std::sin(ar) * std::cos(br);
  float ud = r * v - q * w - kG * sinT + ax;
  float vd = p * w - r * u + kG * sinF * cosT + ay;
  float wd = q * u - p * v + kG * cosF * cosT + az;
  float Vd = (u * ud + v * vd + w * wd) / V;

  // Turns the body speeds into world axes with y up, in m/s; with heading, pitch and roll at 0
  // this is (v, -w, u). The sines date from before FlightRotate changes the attitude.
  a->velocity[0] = 0.3048f * (sinP * cosT * u + (sinT * sinF * sinP + cosF * cosP) * v + (sinT * cosF * sinP - sinF * cosP) * w);
  a->velocity[1] = 0.3048f * (sinT * u - sinF * cosT * v - cosF * cosT * w);
  a->velocity[2] = 0.3048f * (cosP * cosT * u + (sinT * sinF * cosP - cosF * sinP) * v + (sinT * cosF * cosP + sinF * sinP) * w);

  FlightEntityRates(a, p, q, r);
  FlightRotate(a, p * step, q * step, r * step);

  alpha += 57.29578f * (u * wd - w * ud) / (u * u + w * w) * step;
  beta += 57.29578f * (V * vd - v * Vd) / (V * V * std::cos(br)) * step;
  alpha = FlightWrapDegrees(alpha);
  beta = FlightWrapDegrees(beta);
  // Sideslip past 90 is folded back and the angle of attack turned half round: beta 95 with alpha
  // 10 becomes beta 85 with alpha -170.
  if (std::fabs(beta) > 90) {
    beta = beta > 0 ? 180 - beta : -180 - beta;
    alpha = alpha > 0 ? alpha - 180 : alpha + 180;
  }
  st->alpha = alpha, st->beta = beta;

  st->airspeedRate = 0.3048f * Vd;
  a->airspeed += st->airspeedRate * step;
  st->indicatedAirspeed = a->airspeed * std::sqrt(rho / 0.002377f);

  const float* C = c->C;
  // Roll and yaw drive each other through C[1] and C[3], so the three sums take the old p, q and
  // r, and the new rates are stored only once all are known.
  float pd = (C[0] * r + C[1] * p) * q + qbar * c->S * c->b * (C[2] * cl + C[3] * cn);
  float rd = (C[7] * p - C[1] * r) * q + qbar * c->S * c->b * (C[3] * cl + C[8] * cn);
  float qd = C[4] * p * r + C[5] * (r * r - p * p) + C[6] * qbar * c->S * c->cBar * cm;
  st->p = p + pd * step;
  st->r = r + rd * step;
  st->q = q + qd * step;

  if (a->engineKind != 2 && a->engineCount < 2) {
    FlightShapeSizes shape = FlightShapeOf(a);
    float arm = (shape.fuselageCentreZ + shape.fuselageHalf[2]) / WorldScale;
    st->r += 4.448f * slowProp * qbar * c->S * arm * std::sin(br) * step / c->Iyy;
  }

  for (int i = 0; i < 3; i++) a->position[i] += a->velocity[i] * step;

  if (alpha > 13 && alpha < 22 && (a->flags & kEntityLocalPlayer)) {
    float s = (alpha - 13) * 0.00058309035f;
    if (alpha > 19) s = (alpha - 19) * s / 3;
    FlightStartShake(a, 1.0f, s, 8 - std::fabs(19 - alpha) * 0.75f, 1);
  }
  if (player && AIPilotIsActive(a->ai) && alpha > 15 &&
      (ViewedEntity == a || PopupViewedEntity == a))
    HudTextSetStatus(HudText, "STALL", 1.0f);

  FlightUpdateShake(a, step);
  FlightPublishStep(a, step, thrust);
  FlightHistoryAdd(a, step);
}

}  // namespace

// A step that ends in a number that is not finite is rolled back, but only for the fields in the
// snapshot of FlightStepChecked: the loads and FlightValues keep what the step wrote.
void FlightStepAirborne(Aircraft* a, float step) { FlightStepChecked(a, step, StepAirborne); }
