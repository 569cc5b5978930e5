// The ground roll step: aerodynamics and engines along the ground, wheel friction, the gear's
// pitch reaction, low-speed rudder steering, touchdown and lift-off.
#include <cmath>

#include "app/config.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/model/checked.h"
#include "flight/model/coefficients.h"
#include "flight/model/flow.h"
#include "flight/model/ground.h"
#include "render/model.h"
#include "render/partnames.h"
#include "sky/hudtext.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/worlddata.h"

namespace {

// One instance for all aircraft (the game thread only).
struct GroundRollState {
  // Starts at 1 so that the first ground step counts as a touchdown; lift-off sets it again.
  int entryPending = 1;           // the next ground step records a touchdown
  int leftContact = 0, rightContact = 0;  // main wheels touching, as the ground contact found them
};
GroundRollState Ground;

// Vertical speed in m/s, negative because it points down.
constexpr float kHardLanding = -6.25f;
constexpr float kDegB = 0.017452007f;

// Reads the three tyre points of the model; the names of missing ones go to the status line
// when `report` is set.
void ReadWheels(const Aircraft* a, float points[9], int* tailWheel, bool report) {
  // The names are turned into ids once, on the first call, and kept for all later ones.
  static const uint32_t kLeft = PartIdFromName("GearMainTirePntLft");
  static const uint32_t kRight = PartIdFromName("GearMainTirePntRgt");
  static const uint32_t kTail = PartIdFromName("GearTailTirePnt");
  static const uint32_t kNose = PartIdFromName("GearMainTirePntCtr");
  int tail = FlightHasTailWheel(a);
  if (tailWheel) *tailWheel = tail;
  // A point that is not found stays at zero, so the caller can compute with it without a check.
  for (int i = 0; i < 9; i++) points[i] = 0;
  const Model* model = a->models[0];
  struct Point {
    uint32_t id;
    const char* missing;
  } wanted[3] = {{kLeft, "Shape Left Wheel Invalid"},
                 {kRight, "Shape Right Wheel Invalid"},
                 {tail ? kTail : kNose, tail ? "Shape Tail Wheel Invalid" : "Shape Nose Wheel Invalid"}};
  for (int i = 0; i < 3; i++) {
    float out[3];
    if (model && model->nodes && ModelFindNodeOffset(model->nodes, wanted[i].id, 1, out)) {
      for (int k = 0; k < 3; k++) points[3 * i + k] = out[k];
    } else if (report) {
      HudTextSetStatus(HudText, wanted[i].missing, 3.0f);
    }
  }
}

}  // namespace

// Any kind outside the tricycle list counts as having a tail wheel.
int FlightHasTailWheel(const Aircraft* a) { return FlightTricycleKind(a->Subtype()) ? 0 : 1; }

// The step function stored in the aircraft is itself the ground or air state, so this holds only
// while FlightStepOnGround, not the inner StepOnGround, is what gets assigned.
int FlightIsOnGround(const Aircraft* a) { return a->flightStep == FlightStepOnGround ? 1 : 0; }

void FlightCheckWheels(Aircraft* a, float points[9], int* tailWheel) { ReadWheels(a, points, tailWheel, true); }

void FlightSetWheelContacts(int left, int right) { Ground.leftContact = left, Ground.rightContact = right; }

void FlightSetGroundEntryPending() { Ground.entryPending = 1; }

void FlightGroundRollReset() { Ground = GroundRollState{}; }

namespace {

// Advances one aircraft by one step on its wheels. The order matters: the atmosphere comes first
// because engines and controls read its density and pressure, and the engines come before the tail
// flow, which needs their propwash. Forces then change the velocity, moments change the rates, and
// the position is either pinned to the terrain or released into the airborne step.
void StepOnGround(Aircraft* a, float step) {
  FlightState* st = a->flightState;
  const FlightCoefficients* c = a->coefficients;
  if (!st || !c) return;  // a type the flight model refused does not move
  float* vel = a->velocity;

  if (Ground.entryPending) {
    Ground.entryPending = 0;
    if (vel[1] > kHardLanding) SfxPlayEffect(130, PlayerAircraft, 0);
  }
  if (vel[1] < kHardLanding) {
    // Adding the negative limit leaves the excess speed: at -8.25 it is 2, giving a damage of 4
    // before the random factor. Only a wheel marked as touching passes it on, with a third going
    // to a second part.
    float d = (std::fabs(vel[1]) + kHardLanding) * 2 * (0.95f + RandomFloat(0.1f));
    if (Ground.leftContact) DmgApplyHit(a, 14, d), DmgApplyHit(a, 1, d / 3);
    if (Ground.rightContact) DmgApplyHit(a, 15, d), DmgApplyHit(a, 3, d / 3);
    SfxPlayEffect(114, PlayerAircraft, 0);
  }

  float p = st->p, q = st->q, r = st->r;
  FlightEntityRates(a, p, q, r);
  FlightRotate(a, p * step, q * step, r * step);
  float theta = a->attitude[1], phi = a->attitude[2], psi = a->attitude[0];

  FlightAtmosphere(a);
  const float rho = FlightValues.density, qbar = FlightValues.qbar;
  float speed = a->airspeed;

  float thrust = FlightStepEngines(a, step);
  float thrustN = thrust * 4.448f;

  FlightApplyControls(a, step);

  float alphaR = st->alpha * 0.0174533f, betaR = st->beta * 0.0174533f;
  float tail = (speed * std::cos(alphaR) * std::cos(betaR) + st->propwashSpeed) * 3.28f;
  // Held off zero: a stopped aircraft has no dynamic pressure to divide by.
  FlightValues.propwashRatio = 0.5f * rho * tail * tail / std::fmax(qbar, 1e-6f);
  FlightTailFlow(a);

  float normal[3];
  float ground = TerrainHeightAt(a->position, normal);
  float pts[9];
  int tailWheel = 0;
  ReadWheels(a, pts, &tailWheel, false);
  const float *L = pts, *R = pts + 3, *W = pts + 6;
  // The pitch at which main and tail wheels both touch. A tail tyre 1 higher and 5 further back
  // than the main one gives 0.197 rad, about 11 degrees; with a nose wheel the aircraft rests
  // level.
  float rest = tailWheel ? std::atan2(W[1] - L[1], L[2] - W[2]) : 0;
  float track = std::atan2(vel[0], vel[2]);
  // Height of the aircraft's origin above the ground with the left main tyre touching at this
  // pitch, less a small sink of 0.005.
  float drop = -L[1] * std::cos(theta) - L[2] * std::sin(theta) - 0.005f;

  float cz = FlightCoefCZ(a), cx = FlightCoefCX(a);
  if (a->flap != 0) cz += FlightCoefCZFlap(a, a->flap), cx += FlightCoefCXFlap(a, a->flap);
  cx += FlightSlowPropellerDrag(a);
  float m = c->mass;
  float aR = st->alpha * kDegB;

  // The factor k turns pounds of force into newtons: 14.6 * 9.8 / 32.17 is about 4.448, the same
  // as used for the thrust.
  float mKg = m * 14.6f, weight = m * 32.17f, weightN = mKg * 9.8f, k = mKg * 9.8f / weight;
  // Negative cz points up, so the sign is turned to make lift positive.
  float liftN = -(cz * std::cos(aR) - cx * std::sin(aR)) * qbar * c->S * k;
  float dragN = -(cx * std::cos(aR) + cz * std::sin(aR)) * qbar * c->S * k;
  a->loads[2] = -cz * qbar * c->S / weight;

  float mu;
  if (st->groundFlagA || st->groundFlagB) {
    mu = 0.75f;
  } else {
    // Sliding sideways scrubs the tyres: 10 degrees of sideslip adds about 0.12 to the rolling
    // value of 0.07. Below 5 m/s this part fades out, as the slip angle means little near rest.
    float side = 0.68f * std::fabs(std::sin(st->beta * kDegB));
    if (speed < 5) side *= speed * 0.2f;
    mu = 0.07f + side;
  }
  // Wheel load is weight less lift. Once lift exceeds weight the minimum holds friction at zero,
  // or it would push the aircraft forward.
  float friction = std::fmin(0.0f, -mu * (weightN - liftN) / mKg);
  float along = friction - dragN / mKg;
  float push = thrustN / mKg;

  if (liftN <= weightN) vel[1] = 0;
  else vel[1] += liftN / mKg * step;

  // Held where it stands: at rest the track has no direction, and one step of friction could
  // reverse a slow aircraft. Friction only takes away the speed there is, and an aircraft
  // whose thrust does not overcome it stays where it is.
  float cosT = std::cos(theta);
  float horizontal = std::sqrt(vel[0] * vel[0] + vel[2] * vel[2]);
  float thrustAlong = push * cosT;
  if (horizontal < 0.01f && thrustAlong + friction * cosT <= 0) {
    vel[0] = vel[2] = 0;
  } else {
    float dv = step * cosT * along;
    // With 0.3 m/s left and a computed loss of 0.5, only 0.3 is taken, so the aircraft stops
    // instead of rolling back.
    if (horizontal > 0 && -dv > horizontal) dv = -horizontal;
    if (horizontal > 0) {
      vel[0] += dv * std::sin(track);
      vel[2] += dv * std::cos(track);
    }
    vel[1] += along * std::sin(theta) * step;
    vel[0] += push * std::sin(psi) * cosT * step;
    vel[2] += push * std::cos(psi) * cosT * step;
  }
  vel[1] += push * std::sin(theta) * step;
  // Horizontal speed only; this is the airspeed the next step starts from.
  a->airspeed = speed = std::sqrt(vel[0] * vel[0] + vel[2] * vel[2]);
  st->indicatedAirspeed = speed * std::sqrt(rho / 0.002377f);

  float dr = a->rudder * 0.04f, da = a->aileron * 0.05f;
  float cn = FlightCoefCnBeta(a) + 0.7f * dr * FlightCoefCnRudder(a);
  float dcm = FlightCoefCM(a) - FlightCoefCMClean(a);
  float cl = 2 * da * FlightCoefClAileron(a) + 0.5f * dr * FlightCoefClRudder(a) + 0.8f * FlightCoefClBeta(a);

  // Positive when the nose is below the resting pitch, negative when above it.
  float error = rest - theta;
  float gear;
  float rateQ = q;
  // The nose is higher than the tail wheel allows: a rising pitch rate is halved and a spring term
  // brings the nose down. The next branch mirrors this for a nose wheel pressed below level, with
  // a stiffer spring.
  if (tailWheel && error < 0) {
    if (rateQ > 0) rateQ /= 2;
    drop += std::sin(error) * (L[2] - W[2]);
    gear = 2 * error;
  } else if (!tailWheel && error > 0) {
    if (rateQ < 0) rateQ /= 2;
    drop += std::sin(error) * (L[2] - W[2]);
    gear = 7 * error;
  } else {
    // Otherwise the weight turns the aircraft about the main wheels. Wheels ahead of the origin
    // give a positive arm and drop the tail; wheels behind it drop the nose.
    float arm = (L[2] * std::cos(theta) - L[1] * std::sin(theta)) / WorldScale;
    // The effect fades from 27 m/s, is half at 49.5 and gone at 72.
    if (speed > 27) arm *= std::fmax(0.0f, 1 - (speed - 27) * 0.022222223f);
    gear = arm * weightN / (c->Ixx * 3);
  }

  const float* C = c->C;
  float yaw = (C[7] * p - C[1] * r) * q + C[8] * cn * qbar * c->S * c->b;
  if (speed < 35) {
    // Steering by rudder is strongest at low speed and fades to nothing at 35 m/s.
    float steer = (1 - speed * 0.028571429f) * a->rudder * 0.04f;
    float full = R[0] * 1.57f;
    // Near standstill it is scaled down again so a parked aircraft does not pivot. A missing right
    // wheel makes full 0, and the test then also avoids the division.
    if (speed < full) steer *= speed / full;
    yaw -= 1.5f * steer;
  }
  float pitch = C[4] * r * p + C[5] * (r * r - p * p) + C[6] * dcm * qbar * c->S * c->cBar + gear;
  // The term in phi pulls the wings level, standing in for the gear's support, and the yaw term
  // leans the aircraft in a turn.
  float roll = (C[0] * r + C[1] * p) * q + C[2] * cl * qbar * c->S * c->b - 3.0f * phi - 0.4f * yaw;

  float fq = std::pow(0.97f - speed * 0.0007692307f, step);
  float ks = speed * 0.015384615f;
  // At rest ks is 0, so remaining roll and yaw rates vanish within one step; from about 29 m/s the
  // cap keeps 45% per second.
  if (speed < 5) ks *= (5 - speed) * 0.2f;
  ks = std::fmin(ks, 0.45f);
  float fpr = std::pow(ks, step);
  st->r = fpr * r + yaw * step;
  st->q = fq * rateQ + pitch * step;
  st->p = fpr * p + roll * step;

  a->position[0] += vel[0] * step;
  a->position[2] += vel[2] * step;
  // While the wheels carry weight the height follows the terrain exactly. Leaving needs both more
  // lift than weight and a height not below the wheels' contact height.
  if (liftN <= weightN || a->position[1] < ground + drop) {
    a->position[1] = ground + drop;
  } else {
    // From the next step on the airborne function runs, and the flag makes the next ground contact
    // a new touchdown.
    a->flightStep = FlightStepAirborne;
    a->position[1] += vel[1] * step;
    Ground.entryPending = 1;
  }

  float body[3];
  MathWorldToBody(a->attitude, vel, body);
  float length = std::sqrt(body[0] * body[0] + body[1] * body[1] + body[2] * body[2]);
  st->beta = length > 0.001f ? 57.3f * std::asin(std::fmax(-1.0f, std::fmin(1.0f, body[0] / length))) : 0;
  st->alpha = 57.3f * theta;
  // The tyres take away sideways speed by the same factor as the yaw rate; beta above was measured
  // before this loss.
  body[0] *= fpr;
  MathBodyToWorld(a->attitude, body, vel);

  // Rough ground shakes the aircraft off the runway, with a stronger jolt at random moments; at 1
  // m/s or less it stays still.
  if (!AirbaseRunwayContainsPoint(a->position) && speed > 1.0f) {
    float amplitude = RandomFloat(0.001f) + 0.0005f;
    float duration = RandomFloat(0.3f) + 0.35f;
    if (RandomChancePerSecond(3.5f)) amplitude = RandomFloat(0.002f) + 0.002f;
    float frequency = RandomFloat(2.0f) + 3.5f;
    FlightStartShake(a, duration, amplitude, frequency, 1);
  }
  FlightUpdateShake(a, step);
}

}  // namespace

// The public entry hands the real step to FlightStepChecked, so callers never run StepOnGround
// directly.
void FlightStepOnGround(Aircraft* a, float step) { FlightStepChecked(a, step, StepOnGround); }
