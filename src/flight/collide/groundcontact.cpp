// Aircraft against the ground: the contact points, the ground frame of the direction of travel,
// coasting, the search for the moment of first contact, and the contact test that lands, wrecks
// or bounces an aircraft.
#include <cmath>

#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "flight/collide/post.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/groundframe.h"
#include "flight/model/flow.h"
#include "render/model.h"
#include "render/partnames.h"
#include "sky/hudtext.h"
#include "sky/vfx.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/terrain.h"
#include "world/worlddata.h"

namespace {

constexpr float kCeiling = 1600.0f;     // no ground test above this altitude
constexpr float kWreckSpeed = 7.5f;     // m/s: slower airframe contacts make a wreck
constexpr float kV1Strength = 1870.0f;  // strength of the flying bomb's impact
constexpr uint32_t kV1 = 0x100F;
// Held to a few crash passes a frame: an aircraft lifted out of the ground by the search is
// met again at the same spot with no time left, and the passes would never end. Past the cap
// it becomes a wreck.
constexpr int kMaxPasses = 16;
// An airframe that strikes the ground sinking at this speed or faster, or sliding along it at
// this speed or faster, is wrecked.
// Mended: the slide was fatal from 90 m/s, so that a wheels-up touch at 104 m/s with 5 m/s of
// sink, which a real airframe survives damaged, destroyed an aircraft that flew on. From 125 m/s
// (450 km/h) the ground tears the airframe apart.
constexpr float kFatalSink = 15.0f;    // m/s into the ground
constexpr float kFatalSlide = 125.0f;  // m/s along the ground
// An airframe that meets the ground sinking slower than this (a rise of the ground it slides
// into counts) slides on it instead of bouncing off: the ground takes the sink, crushing the
// airframe as a strike would, carries it, and its friction slows it (a belly landing on grass).
// Mended: every such contact ran the crash handling, whose impulses, several a frame, stopped a
// wheels-up landing from 230 km/h within 51 m (3.7 g).
constexpr float kSlideSink = 6.0f;      // m/s into the ground
constexpr float kSlideFriction = 0.8f;  // of the load: the belly on grass and soil, ploughing
constexpr float kSlugFt2 = 1.3558f;  // kg m^2 a slug ft^2

float Into(const Aircraft* a, const float groundNormal[3]) {
  float into = 0;
  for (int i = 0; i < 3; i++) into -= a->velocity[i] * groundNormal[i];
  return into;
}

// The strike at the moment of contact: destroyed when no airframe survives it.
void FatalStrike(Aircraft* a, const float groundNormal[3]) {
  if (a->damagePercent >= 100) return;
  float into = Into(a, groundNormal);
  float along = 0;
  for (int i = 0; i < 3; i++) {
    float v = a->velocity[i] + into * groundNormal[i];
    along += v * v;
  }
  if (into >= kFatalSink || std::sqrt(along) >= kFatalSlide) collide::PostDamage(kNoEntity, a->id, kDmgAirframeWrecked, 4, 100);
}

// An aircraft that is no longer stepped: its engines stop at once.
void EnginesStopped(Aircraft* a) {
  for (int i = 0; i < a->engineCount && i < 4; i++) {
    AircraftEngine& e = a->engines[i];
    e.running = 0;
    e.rpm = e.thrust = e.power = 0;
  }
}

// The search's contact flags and the ground of its last coast: one set for all aircraft.
struct SearchState {
  int flags[kContactPoints] = {};
  float clearance = 0;
  float angles[3] = {};
};
SearchState Search;

struct Points {
  float body[kContactPoints][3];
  float ground[kContactPoints][3];
  float offsets[kContactPoints][3];
};

void Normalise(float v[3]) {
  float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0) v[0] /= l, v[1] /= l, v[2] /= l;
}

// One test at the search's last coast.
bool SearchTest(Aircraft* a, Points& pts, int* airframe) {
  int wheels = 0;
  *airframe = CollisionContactPoints(a, Search.angles, pts.body, pts.ground, pts.offsets, Search.flags,
                                     Search.clearance, &wheels);
  return *airframe > 0 || wheels > 0;
}

// The first flagged point (0 .. 10) into the outputs; false when none is flagged.
bool FirstFlagged(const Points& pts, float offset[3], float bodyPoint[3]) {
  for (int i = 0; i < kContactPoints; i++)
    if (Search.flags[i]) {
      for (int k = 0; k < 3; k++) offset[k] = pts.offsets[i][k], bodyPoint[k] = pts.body[i][k];
      return true;
    }
  return false;
}

// The airframe slides on the ground for the frame's step. It is lifted out of the ground by its
// deepest point in contact; there the ground stops the point from sinking further (a push with
// no bounce, the crash damage of the sink it takes) and drags it with the friction of that push
// (the load the airframe bears on the ground), never past a stop. Both act at the point, so they
// turn the airframe about its centre as well: one on its tail drops onto its nose.
void Slide(Aircraft* a, const float normal[3], const Points& pts, const int flags[kContactPoints], float step) {
  int deepest = -1;
  for (int i = 0; i < kContactPoints; i++)
    if (flags[i] && pts.ground[i][1] < (deepest < 0 ? 0 : pts.ground[deepest][1])) deepest = i;
  if (deepest < 0) return;
  for (int i = 0; i < 3; i++) a->position[i] -= normal[i] * pts.ground[deepest][1];
  FlightState* st = a->flightState;
  const FlightCoefficients* co = a->coefficients;
  // A type the flight model refused, or body rates that are not numbers, do not slide.
  if (!st || !co || !(co->mass > 0) || !std::isfinite(st->p + st->q + st->r)) return;
  // In body axes (x right, y up, z forward), SI units.
  const float m = co->mass * 14.6f;
  float into = Into(a, normal);  // the sink the airframe's centre brings into the ground
  if (into > 0) collide::CrashDamageOf(a, pts.body[deepest], collide::CrashEnergy(m, into * into), normal, 1.0f);
  const float inertia[3] = {co->Ixx * kSlugFt2, co->Iyy * kSlugFt2, co->Izz * kSlugFt2};
  float n[3], v[3], r[3], w[3] = {-st->q, st->r, -st->p};
  MathWorldToBody(a->attitude, normal, n);
  MathWorldToBody(a->attitude, a->velocity, v);
  for (int i = 0; i < 3; i++) r[i] = pts.body[deepest][i] / WorldScale;
  auto cross = [](const float x[3], const float y[3], float out[3]) {
    out[0] = x[1] * y[2] - x[2] * y[1], out[1] = x[2] * y[0] - x[0] * y[2], out[2] = x[0] * y[1] - x[1] * y[0];
  };
  auto dot = [](const float x[3], const float y[3]) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  auto turnOf = [&](const float impulse[3], float out[3]) {  // the rate change of an impulse at the point
    cross(r, impulse, out);
    for (int i = 0; i < 3; i++) out[i] = inertia[i] > collide::kTiny ? out[i] / inertia[i] : 0;
  };
  float spin[3], point[3];
  cross(w, r, spin);
  for (int i = 0; i < 3; i++) point[i] = v[i] + spin[i];
  float sink = dot(point, n), push = 0;
  if (sink < 0) {
    float turn[3], lever[3];
    turnOf(n, turn);
    cross(turn, r, lever);
    push = -sink / (1 / m + dot(n, lever));
  }
  float slip[3];
  for (int i = 0; i < 3; i++) slip[i] = point[i] - sink * n[i];
  float sliding = std::sqrt(dot(slip, slip));
  float drag = sliding > 0 ? std::fmin(kSlideFriction * push, sliding * m) / sliding : 0;
  float impulse[3], turn[3];
  for (int i = 0; i < 3; i++) impulse[i] = push * n[i] - drag * slip[i];
  turnOf(impulse, turn);
  for (int i = 0; i < 3; i++) v[i] += impulse[i] / m, w[i] += turn[i];
  MathBodyToWorld(a->attitude, v, a->velocity);
  st->q = -w[0], st->r = w[1], st->p = -w[2];
  collide::FlowFromVelocity(a);
}

}  // namespace

void CollisionImpactNormal(float speed, const float groundNormal[3], const float back[3], float passes, float out[3]) {
  float kN = std::fmin(1.0f, 0.15f + speed * 0.009090909f);
  float kV = std::fmin(1.0f, std::fmax(0.0f, 0.1f * speed - 0.1f));
  for (int i = 0; i < 3; i++) out[i] = kN * groundNormal[i] + kV * back[i] / passes;
  Normalise(out);
}

void CollisionGroundFrame(const Aircraft* a, const float n[3], float back[3], float angles[3], float length) {
  float track = std::atan2(a->velocity[0], a->velocity[2]);
  float s = std::sin(track), c = std::cos(track);
  angles[0] = track;
  angles[1] = -std::atan2(s * n[0] + c * n[2], n[1]);
  angles[2] = -(1.5708f - std::atan2(n[1], s * n[2] - c * n[0]));
  float v[3] = {0, 0, -length};
  MathBodyToWorld(angles, v, back);
}

void CollisionCoast(Aircraft* a, float dt, float* clearance, float angles[3]) {
  const FlightState* st = a->flightState;
  float p = st ? st->p : 0, q = st ? st->q : 0, r = st ? st->r : 0;
  FlightEntityRates(a, p, q, r);
  for (int i = 0; i < 3; i++) a->position[i] += a->velocity[i] * dt;
  FlightRotate(a, p * dt, q * dt, r * dt);
  float normal[3], back[3];
  float h = TerrainHeightAt(a->position, normal);
  CollisionGroundFrame(a, normal, back, angles, 0.1f);
  *clearance = a->position[1] - h;
}

int CollisionContactPoints(Aircraft* a, const float G[3], float B[kContactPoints][3], float P[kContactPoints][3],
                           float O[kContactPoints][3], int F[kContactPoints], float c, int* wheels) {
  static const uint32_t kLeftTyre = PartIdFromName("GearMainTirePntLft");
  static const uint32_t kRightTyre = PartIdFromName("GearMainTirePntRgt");
  static const uint32_t kTailTyre = PartIdFromName("GearTailTirePnt");
  static const uint32_t kCentreTyre = PartIdFromName("GearMainTirePntCtr");
  *wheels = 0;
  int n = 8;
  const AircraftCollisionShape& s = CollisionAircraftShapes[CollisionAircraftIndex(a->Subtype())];
  const float *w = s.wingCentre, *h = s.wingHalf, *f = s.fuselageCentre, *g = s.fuselageHalf;
  const AircraftDamage& d = a->damage;

  float right = w[0] + h[0], left = w[0] - h[0], nose = f[2] + g[2];
  if (d.rightWing >= 95) right = w[0] + 1;
  else if (d.rightWing > 75) right = w[0] + 0.5f * h[0];
  if (d.leftWing >= 95) left = w[0] - 1;
  else if (d.leftWing > 75) left = w[0] - 0.5f * h[0];
  float noseTop[3] = {f[0], f[1] + g[1], nose}, noseBottom[3] = {f[0], f[1] - g[1], nose};
  if (d.fuselage > 120) noseTop[2] = noseBottom[2] = f[2] + 0.5f * g[2];
  const float airframe[8][3] = {
      {right, w[1], w[2] + h[2]}, {right, w[1], w[2] - 0.6f * h[2]}, {left, w[1], w[2] - 0.6f * h[2]},
      {left, w[1], w[2] + h[2]},  {noseTop[0], noseTop[1], noseTop[2]}, {noseBottom[0], noseBottom[1], noseBottom[2]},
      {f[0], f[1] - 0.5f * g[1], f[2] - g[2]}, {f[0], f[1] + g[1], f[2] - g[2]}};
  for (int i = 0; i < 8; i++)
    for (int k = 0; k < 3; k++) B[i][k] = airframe[i][k];

  if (a->gearCommand == 1) {
    n = kContactPoints;
    ModelNode* nodes = a->models[0] ? a->models[0]->nodes : nullptr;
    struct Tyre {
      uint32_t id;
      const char* missing;
    } tyres[3] = {{kLeftTyre, "Shape Left Wheel Invalid"}, {kRightTyre, "Shape Right Wheel Invalid"}, {kTailTyre, nullptr}};
    for (int i = 0; i < 3; i++) {
      bool found = nodes && ModelFindNodeOffset(nodes, tyres[i].id, 1, B[8 + i]);
      if (!found && i == 2) found = nodes && ModelFindNodeOffset(nodes, kCentreTyre, 1, B[10]);
      if (!found) {
        HudTextSetStatus(HudText, i == 2 ? "Shape 3rd Wheel Invalid" : tyres[i].missing, 3.0f);
        n = 8;
      }
    }
  }
  if (n == 8) F[8] = F[9] = F[10] = 0;

  for (int i = 0; i < n; i++) {
    MathBodyToWorld(a->attitude, B[i], O[i]);
    O[i][1] += c;
    MathWorldToBody(G, O[i], P[i]);
  }

  int count = 0;
  FlightState* st = a->flightState;
  for (int i = 0; i < n; i++) {
    bool skip = (i == 8 && (d.leftWing > 95 || d.leftGear >= 100)) || (i == 9 && (d.rightWing > 95 || d.rightGear >= 100)) ||
                (i == 10 && d.noseGear >= 100);
    if (skip) {
      F[i] = 0;
      continue;
    }
    bool tyre = i >= 8;
    if (P[i][1] >= 0) {
      F[i] = 0;
      if (tyre && st) st->wheelDepth[i - 8] = 0;
    } else if (!tyre) {
      F[i] = 1;
      count++;
    } else {
      if (st) st->wheelDepth[i - 8] = P[i][1] / WorldScale;
      float at[3] = {a->position[0] + O[i][0], a->position[1] + O[i][1], a->position[2] + O[i][2]};
      F[i] = AirbaseRunwayContains(at) ? 2 : 1;
      ++*wheels;
    }
  }
  if (F[4] || F[5]) collide::PropellerStrike(a);
  for (int i = 0; i < n; i++) O[i][1] -= c;
  return count;
}

float CollisionFindImpact(Aircraft* a, float T, float offset[3], float bodyPoint[3]) {
  float d = 0.1f * T;
  Points pts;
  int airframe = 0;
  for (int k = 0; k < 3; k++) offset[k] = bodyPoint[k] = 0;
  for (int i = 0; i < 10; i++) CollisionCoast(a, -d, &Search.clearance, Search.angles);
  if (!SearchTest(a, pts, &airframe)) {
    for (int k = 1; k <= 10; k++) {
      CollisionCoast(a, d, &Search.clearance, Search.angles);
      if (SearchTest(a, pts, &airframe)) return FirstFlagged(pts, offset, bodyPoint) ? T - k * d : -1.0f;
    }
    return -1.0f;
  }
  int k = 0;
  bool contact = true;
  while (k < 10 && contact) {
    CollisionCoast(a, d, &Search.clearance, Search.angles);
    k++;
    contact = SearchTest(a, pts, &airframe);
  }
  if (contact) {
    // Stuck in the ground: lifted out by its deepest point, the airframe points first.
    float lowest = 0;
    int deepest = -1;
    for (int i = 0; i < kContactPoints; i++)
      if (Search.flags[i] && pts.ground[i][1] < lowest) lowest = pts.ground[i][1], deepest = i;
    if (deepest >= 0)
      for (int j = 0; j < 3; j++) offset[j] = pts.offsets[deepest][j], bodyPoint[j] = pts.body[deepest][j];
    float normal[3];
    TerrainHeightAt(a->position, normal);
    // Held off zero: a normal lying flat would throw the aircraft out of the world.
    float up = std::fmax(normal[1], collide::kTiny);
    for (int j = 0; j < 3; j++) a->position[j] -= normal[j] * (lowest - 0.05f) / up;
    return 0;
  }
  while (k < 10) {
    CollisionCoast(a, d, &Search.clearance, Search.angles);
    k++;
    if (SearchTest(a, pts, &airframe)) return FirstFlagged(pts, offset, bodyPoint) ? T - k * d : -1.0f;
  }
  return -1.0f;
}

void CollisionGroundContact(Aircraft* a) {
  if (!(a->position[1] <= kCeiling)) return;  // also a position that is not a number
  if (!collide::MotionFinite(a)) return;
  float normal[3];
  float h = TerrainHeightAt(a->position, normal);
  float c = a->position[1] - h;
  const AircraftCollisionShape& shape = CollisionAircraftShapes[CollisionAircraftIndex(a->Subtype())];
  if (c > shape.radius) return;

  float back[3], angles[3], n[3];
  CollisionGroundFrame(a, normal, back, angles, 0.1f);
  CollisionImpactNormal(a->airspeed, normal, back, 1.0f, n);
  Points pts;
  int flags[kContactPoints] = {};
  int wheels = 0;
  int r = CollisionContactPoints(a, angles, pts.body, pts.ground, pts.offsets, flags, c, &wheels);

  if (a->Subtype() == kV1 && r > 0) {
    ImpactEvent impact;
    impact.source = a->id;
    impact.subtype = kV1;
    impact.size = kV1Strength;
    for (int i = 0; i < 3; i++) impact.position[i] = a->position[i], impact.velocity[i] = a->velocity[i];
    EventPostImpact(impact);
    EventPostDestroyed(a->id, kEventLocal);
    return;
  }

  int passes = 1;
  float T = SimClock.scaledStep;
  for (;;) {
    if (r == 0 && wheels == 0) return;
    if (wheels > 0 && (r == 0 || (r == 1 && flags[6] && FlightHasTailWheel(a)))) {
      FlightSetWheelContacts(flags[8] != 0, flags[9] != 0);
      a->flightStep = FlightStepOnGround;
      return;
    }
    if (a->airspeed < kWreckSpeed || passes > kMaxPasses) {
      a->flightStep = FlightStepWreck;
      return;
    }
    if (a->flightStep == FlightStepAirborne && Into(a, normal) < kSlideSink) {
      FatalStrike(a, normal);
      Slide(a, normal, pts, flags, T);
      return;
    }
    float offset[3], bodyPoint[3];
    float t = CollisionFindImpact(a, T, offset, bodyPoint);
    T = t;
    passes++;
    if (t < -0.1f) {
      a->flightStep = nullptr;
      EnginesStopped(a);
      return;
    }
    // Mended: the crash damage alone left airframes whole that no real one survives (see
    // FatalStrike).
    float ground[3];
    TerrainHeightAt(a->position, ground);
    FatalStrike(a, ground);
    CollisionGroundImpulse(a, offset, bodyPoint, n, t, 1.0f);
    float at[3] = {a->position[0] + offset[0], a->position[1] + offset[1], a->position[2] + offset[2]};
    float puffAngles[3] = {0, std::atan2(n[1], n[2]), 0};
    VfxGroundPuffBelow(at, n, puffAngles, 3.0f, 0);

    h = TerrainHeightAt(a->position, normal);
    c = a->position[1] - h;
    if (c > shape.radius) return;
    CollisionGroundFrame(a, normal, back, angles, 0.1f);
    r = CollisionContactPoints(a, angles, pts.body, pts.ground, pts.offsets, flags, c, &wheels);
    CollisionImpactNormal(a->airspeed, normal, back, static_cast<float>(passes), n);
  }
}
