// Aircraft against each other: the propeller disc, wing and fuselage of the tested aircraft
// against the wing and fuselage rectangles of the other, stepped through the frame.
#include <cmath>

#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "flight/collide/post.h"
#include "flight/flightrecords.h"
#include "gx/gx.h"
#include "missions/mission.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

// Held to this many sub-steps a pair: a relative speed from a corrupt state would step for ever.
constexpr int kMaxSubSteps = 1000;

enum WingState { kWhole, kHalf, kLost };

WingState StateOf(float damage) { return damage > 95 ? kLost : damage > 75 ? kHalf : kWhole; }

// The tip of a wing half from the wing centre: whole, half or at the centre.
float Tip(float centre, float half, WingState s, float sign) {
  return s == kLost ? centre : s == kHalf ? centre + sign * half / 2 : centre + sign * half;
}

// B's rectangle in A's frame: corners 1..4 and its plane.
struct Rectangle {
  float corner[4][3];
  float plane[4];
  bool valid;
  bool wing;
};

// A's feature: its plane across one axis (c0 on axis `across`), the pre-test samples and bounds.
enum Feature { kPropeller, kWing, kFuselage };

struct Shape {
  float xL, xR, zBack, zFront, wingY;  // wing strip
  float yBottom, yTop, zTail, zNose, bodyX;  // fuselage strip
  float zn, r;  // propeller disc; r 0 without one
};

// Where B's plane crosses the feature's sample line, at two samples; false when the plane runs
// along the line (the edge test then decides alone).
bool Samples(const Shape& s, Feature f, const float pl[4], float* c1, float* c2, float* lo, float* hi) {
  const float *n = pl, d = pl[3];
  switch (f) {
    case kPropeller:
      if (std::fabs(n[1]) < collide::kTiny) return false;
      *c1 = (-d - n[0] * -s.r - n[2] * s.zn) / n[1];
      *c2 = (-d - n[0] * s.r - n[2] * s.zn) / n[1];
      *lo = -s.r, *hi = s.r;
      return true;
    case kWing:
      if (std::fabs(n[2]) < collide::kTiny) return false;
      *c1 = (-d - n[0] * s.xL - n[1] * s.wingY) / n[2];
      *c2 = (-d - n[0] * s.xR - n[1] * s.wingY) / n[2];
      *lo = s.zBack, *hi = s.zFront;
      return true;
    case kFuselage:
      if (std::fabs(n[1]) < collide::kTiny) return false;
      *c1 = (-d - n[0] * s.bodyX - n[2] * s.zTail) / n[1];
      *c2 = (-d - n[0] * s.bodyX - n[2] * s.zNose) / n[1];
      *lo = s.yBottom, *hi = s.yTop;
      return true;
  }
  return false;
}

bool Inside(const Shape& s, Feature f, const float p[3]) {
  switch (f) {
    case kPropeller: return std::fabs(p[0]) < s.r && std::fabs(p[1]) < s.r;
    // Held to the strip's own two tips: measured by the right tip alone, a lost right wing
    // would leave the whole wing untouchable and a lost left one would still be struck.
    case kWing: return s.xL < p[0] && p[0] < s.xR && s.zBack < p[2] && p[2] < s.zFront;
    case kFuselage: return s.yBottom < p[1] && p[1] < s.yTop && s.zTail < p[2] && p[2] < s.zNose;
  }
  return false;
}

struct Contact {
  float point[3];
  int edge;  // 1: corner 1 to 2, 2: 2 to 3, 3: 3 to 4, 0: 4 to 1
  float s;
};

// The first edge of the rectangle that crosses the feature's plane inside the feature.
bool EdgeTest(const Shape& s, Feature f, const Rectangle& rect, Contact* out) {
  int axis = f == kPropeller ? 2 : f == kWing ? 1 : 0;
  float c0 = f == kPropeller ? s.zn : 0;
  float lo, hi, c1, c2;
  if (Samples(s, f, rect.plane, &c1, &c2, &lo, &hi)) {
    if (c1 <= hi && c1 < lo && c2 < lo) return false;
    if (c1 > hi && c2 > hi) return false;
  }
  for (int e = 0; e < 4; e++) {
    const float *P = rect.corner[e], *Q = rect.corner[(e + 1) % 4];
    float cp = P[axis] - c0, cq = Q[axis] - c0;
    if (!((cp < 0 && cq > 0) || (cp > 0 && cq < 0))) continue;
    float t = cp / (cp - cq);
    float x[3];
    for (int k = 0; k < 3; k++) x[k] = P[k] + (Q[k] - P[k]) * t;
    if (!Inside(s, f, x)) continue;
    for (int k = 0; k < 3; k++) out->point[k] = x[k];
    out->edge = (e + 1) % 4;
    out->s = t;
    return true;
  }
  return false;
}

int WingLocationOfB(int edge, float s) {
  switch (edge) {
    case 1: return 2;
    case 3: return 4;
    case 0: return s > 0.75f ? 2 : s > 0.5f ? 1 : s > 0.25f ? 3 : 4;
    default: return s < 0.25f ? 2 : s < 0.5f ? 1 : s < 0.75f ? 3 : 4;
  }
}

int FuselageLocationOfB(int edge, float s) {
  switch (edge) {
    case 1: return 5;
    case 3: return 6;
    case 2: return s > 0.5f ? 6 : 5;
    default: return s < 0.5f ? 6 : 5;
  }
}

float Kick(float value, float inertia) { return std::fabs(inertia) > collide::kTiny ? value / inertia : 0.0f; }

// The events of a contact of A's feature with B's rectangle.
void PostContact(Aircraft* a, Aircraft* b, Feature f, const Rectangle& rect, const Contact& c, const float v[3],
                 float amt, float dt, const Shape& s, float radius) {
  const FlightCoefficients* co = a->coefficients;
  const float Ixx = co ? co->Ixx : 0, Iyy = co ? co->Iyy : 0, Izz = co ? co->Izz : 0;
  const float ws = WorldScale;
  if (f == kPropeller) {
    float arm = dt * (s.zn / ws) * 3690;
    collide::PostDamage(b->id, a->id, 10, 3, amt, 0, Kick(v[1] * arm, Ixx), Kick(v[0] * arm, Iyy));
  } else if (f == kWing) {
    float x = c.point[0], half = radius / 2;
    int location = x > half ? 4 : x > 0 ? 3 : x >= -half ? 1 : 2;
    float factor = 1.25f - std::fabs(x / radius);
    float arm = factor * dt * (std::fabs(x) / ws);
    collide::PostDamage(b->id, a->id, location, 3, amt * factor, Kick(v[1] * arm * 1230, Izz), 0,
                        Kick(v[2] * arm * 3690, Iyy));
  } else {
    float z = c.point[2];
    float arm = dt * (std::fabs(z) / ws) * 3690;
    collide::PostDamage(b->id, a->id, z > 0 ? 5 : 6, 3, amt * 1.75f, 0, Kick(v[1] * arm, Ixx), Kick(v[0] * arm, Iyy));
  }
  if (rect.wing) {
    int location = WingLocationOfB(c.edge, c.s);
    collide::PostDamage(a->id, b->id, location, 3, amt * (location == 2 || location == 4 ? 0.4f : 0.85f));
  } else {
    collide::PostDamage(a->id, b->id, FuselageLocationOfB(c.edge, c.s), 3, amt * 0.6f);
  }
}

const AircraftCollisionShape& ShapeOf(const Aircraft* a) {
  return CollisionAircraftShapes[CollisionAircraftIndex(a->Subtype())];
}

}  // namespace

void CollisionMidAirPoint(const Aircraft* b, const Aircraft* a, float point[3], float t) {
  float world[3];
  MathBodyToWorld(b->attitude, point, world);
  for (int i = 0; i < 3; i++)
    world[i] += (b->position[i] + t * b->velocity[i]) - (a->position[i] + t * a->velocity[i]);
  MathWorldToBody(a->attitude, world, point);
}

int CollisionMidAirPair(Aircraft* a, Aircraft* b) {
  if (!collide::MotionFinite(a) || !collide::MotionFinite(b)) return 0;
  const AircraftCollisionShape &sa = ShapeOf(a), &sb = ShapeOf(b);
  const float dt = SimClock.scaledStep;
  for (int i = 0; i < 3; i++) {
    float d = std::fabs(a->position[i] - b->position[i]) - sa.radius - sb.radius;
    if (d > 0 && d > std::fabs(a->velocity[i] - b->velocity[i]) * dt) return 0;
  }

  float v[3];
  MathWorldToBody(a->attitude, b->velocity, v);
  v[2] -= a->airspeed;
  float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  float amt = 10 * speed * dt;
  float steps = std::trunc(speed * dt / WorldScale);
  int n = steps < 1 ? 1 : steps > kMaxSubSteps ? kMaxSubSteps : static_cast<int>(steps);

  WingState aLeft = StateOf(a->damage.leftWing), aRight = StateOf(a->damage.rightWing);
  WingState bLeft = StateOf(b->damage.leftWing), bRight = StateOf(b->damage.rightWing);

  Shape s{};
  {
    const float *wc = sa.wingCentre, *wh = sa.wingHalf, *fc = sa.fuselageCentre, *fh = sa.fuselageHalf;
    s.xL = Tip(wc[0], wh[0], aLeft, -1), s.xR = Tip(wc[0], wh[0], aRight, 1);
    s.zBack = wc[2] - wh[2], s.zFront = wc[2] + wh[2], s.wingY = wc[1];
    s.yBottom = fc[1] - fh[1], s.yTop = fc[1] + fh[1], s.zTail = fc[2] - fh[2], s.zNose = fc[2] + fh[2];
    s.bodyX = fc[0];
    s.zn = fc[2] + fh[2];
    s.r = a->engineCount == 1 && a->coefficients ? a->coefficients->propD * 0.3048781f : 0;
  }
  const float *wc = sb.wingCentre, *wh = sb.wingHalf, *fc = sb.fuselageCentre, *fh = sb.fuselageHalf;
  float xP = Tip(wc[0], wh[0], bLeft, 1), xN = Tip(wc[0], wh[0], bRight, -1);
  float zF = b->damage.fuselage > 120 ? fc[2] + fh[2] / 3 : fc[2] + fh[2];
  const float wing[4][3] = {{xP, wc[1], wc[2] + wh[2]}, {xP, wc[1], wc[2] - wh[2]}, {xN, wc[1], wc[2] - wh[2]},
                            {xN, wc[1], wc[2] + wh[2]}};
  const float body[4][3] = {{fc[0], fc[1] + fh[1], zF}, {fc[0], fc[1] - fh[1], zF}, {fc[0], fc[1] - fh[1], fc[2] - fh[2]},
                            {fc[0], fc[1] + fh[1], fc[2] - fh[2]}};

  for (int k = 0; k < n; k++) {
    float t = (static_cast<float>(k + 1) / n - 1) * dt;
    Rectangle W{}, F{};
    W.wing = true;
    for (int c = 0; c < 4; c++)
      for (int i = 0; i < 3; i++) W.corner[c][i] = wing[c][i], F.corner[c][i] = body[c][i];
    for (int c = 0; c < 4; c++) CollisionMidAirPoint(b, a, W.corner[c], t), CollisionMidAirPoint(b, a, F.corner[c], t);
    // A rectangle gone to a line (both wing halves lost) has no plane and is not tested.
    W.valid = GXPlaneFromPoints(W.plane, W.corner[0], W.corner[1], W.corner[2]) != 0;
    F.valid = GXPlaneFromPoints(F.plane, F.corner[0], F.corner[1], F.corner[2]) != 0;
    struct Test {
      Feature feature;
      const Rectangle* rect;
    } tests[6] = {{kPropeller, &F}, {kPropeller, &W}, {kWing, &W}, {kWing, &F}, {kFuselage, &W}, {kFuselage, &F}};
    for (const Test& test : tests) {
      if (test.feature == kPropeller && s.r <= 0) continue;
      if (!test.rect->valid) continue;
      Contact c;
      if (!EdgeTest(s, test.feature, *test.rect, &c)) continue;
      PostContact(a, b, test.feature, *test.rect, c, v, amt, dt, s, sa.radius);
      return 1;
    }
  }
  return 1;
}

void CollisionMidAir(Aircraft* a) {
  if (!ConfigValues.midAirCollision || TriggerCinemaFlag) return;
  for (Entity* e = EntityFirstRemoteAircraft(); e; e = EntityNextRemoteAircraft())
    if (e != a) CollisionMidAirPair(a, static_cast<Aircraft*>(e));
  for (Entity* e = EntityFirstLocalAircraft(); e; e = EntityNextLocalAircraft())
    if (e->id > a->id) CollisionMidAirPair(a, static_cast<Aircraft*>(e));
}
