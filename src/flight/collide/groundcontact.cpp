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
// this speed or faster, is wrecked (a wheels-up landing is survived well below it).
constexpr float kFatalSink = 15.0f;   // m/s into the ground
constexpr float kFatalSlide = 90.0f;  // m/s along the ground

// The strike at the moment of contact: destroyed when no airframe survives it.
void FatalStrike(Aircraft* a, const float groundNormal[3]) {
  if (a->damagePercent >= 100) return;
  float into = 0;
  for (int i = 0; i < 3; i++) into -= a->velocity[i] * groundNormal[i];
  float along = 0;
  for (int i = 0; i < 3; i++) {
    float v = a->velocity[i] + into * groundNormal[i];
    along += v * v;
  }
  if (into >= kFatalSink || std::sqrt(along) >= kFatalSlide) collide::PostDamage(kNoEntity, a->id, kDmgAirframeWrecked, 4, 100);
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
    float offset[3], bodyPoint[3];
    float t = CollisionFindImpact(a, T, offset, bodyPoint);
    T = t;
    passes++;
    if (t < -0.1f) {
      a->flightStep = nullptr;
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
