// Level-flight trim: the angle of attack and the throttle that hold an aircraft level at its
// altitude and airspeed, found through the flight model's own coefficient, engine and control
// functions.
#include <cmath>

#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/model/coefficients.h"
#include "flight/model/flow.h"
#include "world/classes.h"

namespace {

constexpr float kG = 32.17f;
constexpr float kDeg = 0.017453292f;
constexpr float kSettleStep = 1 / 30.0f;

// Level, wings-level flight without rotation at the angle of attack: the pitch is the angle of
// attack, the velocity lies along the heading.
void PoseLevel(Aircraft* a, float alpha) {
  FlightState* st = a->flightState;
  st->alpha = alpha, st->beta = 0;
  st->p = st->q = st->r = 0;
  a->attitude[1] = alpha * kDeg, a->attitude[2] = 0;
  FlightSetOrientation(a);
  float heading = a->attitude[0];
  a->velocity[0] = a->airspeed * std::sin(heading);
  a->velocity[1] = 0;
  a->velocity[2] = a->airspeed * std::cos(heading);
  for (float& r : a->rates) r = 0;
  FlightAtmosphere(a);
  st->indicatedAirspeed = a->airspeed * std::sqrt(FlightValues.density / 0.002377f);
}

// The throttle set and every engine at the speed it settles to there.
void SetThrottle(Aircraft* a, float throttle) {
  a->throttle = throttle;
  for (int i = 0; i < a->engineCount; i++) {
    AircraftEngine& e = a->engines[i];
    if (!e.running) continue;
    if (a->engineKind == 2) e.rpm = throttle * 8740;
    else if (a->engineKind == 1 || a->engineKind == 3) e.rpm = (a->coefficients->maxRPM - 800) * throttle + 800;
  }
}

// The elevator that the control law reaches with the present inputs (the player's input record
// or the AI pilot's words) at this angle of attack and airspeed.
void SettleElevator(Aircraft* a) {
  float throttle = a->throttle;
  for (int i = 0; i < 400; i++) {
    float before = a->elevator;
    FlightApplyControls(a, kSettleStep);
    if (std::fabs(a->elevator - before) < 1e-5f && i > 2) break;
  }
  a->throttle = throttle;  // the search sets the throttle itself
}

struct Accelerations {
  float along = 0;   // ft/s^2 forward along the body axis
  float across = 0;  // ft/s^2 down along the body axis
  float pitch = 0;   // the pitching moment coefficient
};

// The body-axis accelerations and the pitching moment of the airborne step in the pose set.
Accelerations LevelAccelerations(Aircraft* a) {
  const FlightCoefficients* c = a->coefficients;
  FlightAtmosphere(a);
  float thrust = 0;
  for (int i = 0; i < a->engineCount; i++) {
    // A step of no time: the engine keeps its speed and burns nothing, its thrust is set.
    if (a->engineKind == 1 || a->engineKind == 3) FlightPistonEngineStep(a, i, 0);
    else if (a->engineKind == 2) FlightJetEngineStep(a, i, 0);
    else continue;
    thrust += a->engines[i].thrust;
  }
  float alpha = a->flightState->alpha, ar = alpha * kDeg;
  float wash = 3.28f * (a->airspeed * std::cos(ar) + a->flightState->propwashSpeed);
  FlightValues.propwashRatio = 0.5f * FlightValues.density * wash * wash / FlightValues.qbar;
  FlightTailFlow(a);
  float cx = FlightCoefCX(a), cy = 0, cz = FlightCoefCZ(a);
  if (a->flap > 0.1f) cx += FlightCoefCXFlap(a, a->flap), cz += FlightCoefCZFlap(a, a->flap);
  float cm = FlightCoefCM(a), cl = 0, cn = 0;
  if (FlightValues.mach >= 0.65f) {
    float dc = FlightTableLookup(a, std::fmin(FlightValues.mach, 1.0f), 7);
    cx -= std::cos(ar) * dc, cz -= std::sin(ar) * dc;
  }
  FlightDamageCoefficients(a, cx, cy, cz, cm, cl, cn);
  cx += FlightSlowPropellerDrag(a);
  cm += (0.35f - 0.31f) * cz + FlightTrimMoment(a, c->mass);
  float qs = FlightValues.qbar * c->S;
  Accelerations r;
  r.along = -kG * std::sin(ar) + (cx * qs + thrust) / c->mass;
  r.across = kG * std::cos(ar) + cz * qs / c->mass;
  r.pitch = cm;
  return r;
}

// The angle of attack in [low, high] whose lift carries the weight, by bisection on the downward
// acceleration (falling as the lift grows with the angle below the stall).
float SolveAlpha(Aircraft* a, float low, float high) {
  auto across = [a](float alpha) {
    PoseLevel(a, alpha);
    SettleElevator(a);
    return LevelAccelerations(a).across;
  };
  float fLow = across(low);
  for (int i = 0; i < 40; i++) {
    float mid = 0.5f * (low + high);
    float f = across(mid);
    if ((f > 0) == (fLow > 0)) low = mid, fLow = f;
    else high = mid;
  }
  return 0.5f * (low + high);
}

}  // namespace

bool FlightTrimLevel(Aircraft* a, FlightTrim* out) {
  if (!a || !a->coefficients || !a->flightState || !(a->airspeed > 1)) return false;
  // The lift curve below the stall: from an angle that sinks to one that climbs.
  const float kLow = -4, kHigh = 14;
  PoseLevel(a, kLow);
  SettleElevator(a);
  bool sinks = LevelAccelerations(a).across > 0;
  PoseLevel(a, kHigh);
  SettleElevator(a);
  bool climbs = LevelAccelerations(a).across < 0;
  if (!sinks || !climbs) return false;  // no lift carries the weight at this speed
  float alpha = SolveAlpha(a, kLow, kHigh);
  PoseLevel(a, alpha);
  SettleElevator(a);

  // The throttle whose thrust balances the drag, by bisection on the forward acceleration.
  auto along = [a](float throttle) {
    SetThrottle(a, throttle);
    return LevelAccelerations(a).along;
  };
  float low = 0, high = 1;
  bool reachable = along(high) >= 0 && along(low) <= 0;
  for (int i = 0; reachable && i < 30; i++) {
    float mid = 0.5f * (low + high);
    if (along(mid) < 0) low = mid;
    else high = mid;
  }
  float throttle = reachable ? 0.5f * (low + high) : along(high) < 0 ? 1.0f : 0.0f;
  // The control laws reach the throttle from a whole input word.
  int word = static_cast<int>(std::lround(255 - throttle * 512));
  word = word < -256 ? -256 : word > 256 ? 256 : word;
  throttle = (255 - word) * 0.001953125f;
  SetThrottle(a, throttle);
  Accelerations left = LevelAccelerations(a);
  if (out) {
    out->alpha = alpha;
    out->throttle = throttle;
    out->throttleWord = word;
    out->along = left.along;
    out->pitchMoment = left.pitch;
    out->reachable = reachable;
  }
  return reachable;
}

bool FlightTrimLevelSpeed(Aircraft* a, float low, float high, FlightTrim* out) {
  if (!a || !a->coefficients || !a->flightState || !(low > 1) || !(high >= low)) return false;
  // The pitching moment left at the level trim of a speed: nose down (negative) below the
  // speed the aircraft holds by itself, nose up above it.
  auto moment = [a](float speed) {
    a->airspeed = speed;
    FlightTrim t;
    FlightTrimLevel(a, &t);
    return t.pitchMoment;
  };
  float mLow = moment(low), mHigh = moment(high);
  if ((mLow > 0) != (mHigh > 0)) {
    for (int i = 0; i < 24; i++) {
      float mid = 0.5f * (low + high);
      float m = moment(mid);
      if ((m > 0) == (mLow > 0)) low = mid, mLow = m;
      else high = mid;
    }
    a->airspeed = 0.5f * (low + high);
  } else {
    a->airspeed = std::fabs(mLow) < std::fabs(mHigh) ? low : high;
  }
  return FlightTrimLevel(a, out);
}
