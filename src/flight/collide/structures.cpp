// Aircraft against the structures of their terrain tile: buildings, bridges and towers stand as
// floorless boxes; a contact point inside one damages the wing, fuselage or tail that touched.
#include <cmath>

#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "flight/collide/post.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"

namespace {

// An aircraft close to the ground is tested against the structures on its own terrain tile: up to
// eleven points of its body are carried into the structure's frame to see which lie inside. Visit
// hands tile, shape row and ground height through the registry's callback, so they are worked out
// once per aircraft. Wing, nose and tail points found inside post damage events; nothing here
// moves the aircraft, but a nearly stopped one loses its flightStep at once.
constexpr float kLowFlight = 75.0f;        // tested only this close above the ground
constexpr float kTileScale = 0.00024975024f;  // 1/4004: tiles of 4004 numbered from 1
constexpr float kAmountPerUnit = 20.0f;    // damage per unit travelled in the frame
constexpr float kStopSpeed = 1.0f;         // slower than this inside a structure: stops for good

// The tile number of a coordinate, truncated toward zero; -1 for a number no tile byte holds.
int TileOf(float coordinate) {
  // Coordinate 6006 gives 2.5 and so tile 2. A NaN fails the range check and yields -1, which
  // CollisionStructures rejects.
  float t = coordinate * kTileScale + 1;
  return t > -1 && t < 256 ? static_cast<int>(t) : -1;
}

struct Visit {
  Aircraft* aircraft;
  int tileX, tileZ;
  uint32_t shape;
  float ground;
};

}  // namespace

void CollisionStructures(Aircraft* a) {
  if (!a->flightStep) return;
  if (!collide::MotionFinite(a)) return;
  float h = TerrainHeightAt(a->position, nullptr);
  if (h + kLowFlight < a->position[1]) return;
  Visit visit{a, TileOf(a->position[0]), TileOf(a->position[2]), CollisionAircraftIndex(a->Subtype()), h};
  if (visit.tileX < 0 || visit.tileZ < 0) return;
  EntityForEachOfClass(
      kClassStructure,
      [](Entity* e, void* context) {
        auto* v = static_cast<Visit*>(context);
        auto* s = static_cast<Structure*>(e);
        if (s->tileX == v->tileX && s->tileZ == v->tileZ) CollisionStructureTest(v->aircraft, s, v->shape, v->ground);
      },
      &visit);
}

void CollisionStructureTest(Aircraft* a, Structure* S, uint32_t index, float h) {
  if (index >= static_cast<uint32_t>(kAircraftShapeCount)) return;  // no such record: not read
  const AircraftCollisionShape& shape = CollisionAircraftShapes[index];
  const float rho = shape.radius, T = SimClock.scaledStep, V = a->airspeed;
  const float w = S->extents[0], H = S->extents[1], d = S->extents[2], sc = S->scale;
  const float* pos = a->position;
  if (pos[1] - rho > h + H) return;
  float R = std::fmax(0.0f, std::fmax(w * sc, d * sc));
  float ex = std::fabs(S->position[0] - pos[0]) - rho - R;
  if (ex > 0 && ex > a->velocity[0] * T) return;
  float ez = std::fabs(S->position[2] - pos[2]) - rho - R;
  if (ez > 0 && ez > a->velocity[2] * T) return;

  const float *wc = shape.wingCentre, *wh = shape.wingHalf, *fc = shape.fuselageCentre, *fh = shape.fuselageHalf;
  const AircraftDamage& dmg = a->damage;
  // A damaged wing reaches less far, so its missing part touches nothing. For the P51 at model
  // scale the tip lies 5.6 from the centre line, 2.8 above 75 damage and 2 from 95 on.
  auto tip = [&](float damage, float sign) {
    if (damage >= 95) return wc[0] + sign * 2;
    if (damage > 75) return wc[0] + sign * 0.5f * wh[0];
    return wc[0] + sign * wh[0];
  };
  float xR = tip(dmg.rightWing, 1), xL = tip(dmg.leftWing, -1);
  float zN = dmg.fuselage > 120 ? fc[2] + 0.5f * fh[2] : fc[2] + fh[2];
  // The code below goes by these indexes: 0 and 1 right wing, 2 and 3 left wing, 4 and 5 nose, 6
  // and 7 tail. 8 to 10 are the wheels, filled only when gearCommand is 1.
  float B[kContactPoints][3] = {
      {xR, wc[1], wc[2] + wh[2]},           {xR, wc[1], wc[2] - wh[2]},           {xL, wc[1], wc[2] - wh[2]},
      {xL, wc[1], wc[2] + wh[2]},           {fc[0], fc[1] + fh[1], zN},           {fc[0], fc[1] - fh[1], zN},
      {fc[0], fc[1] - 0.5f * fh[1], fc[2] - fh[2]}, {fc[0], fc[1] + fh[1], fc[2] - fh[2]}, {}, {}, {}};
  int n = 8;
  if (a->gearCommand == 1) {
    float tyres[9];
    int tail = 0;
    FlightCheckWheels(a, tyres, &tail);
    for (int i = 0; i < 9; i++) B[8 + i / 3][i % 3] = tyres[i];
    n = kContactPoints;
  }

  const float frame[3] = {-S->attitude[0], S->attitude[1], S->attitude[2]};
  // Height is taken from the terrain under the aircraft, not from the structure's own position, so
  // the box stands on that ground.
  const float along[3] = {pos[0] - S->position[0], pos[1] - h, pos[2] - S->position[2]};
  const float box[3] = {w * sc, H * sc, d * sc};
  const FlightCoefficients* co = a->coefficients;
  const float Ix = co ? co->Ixx : 0, Iy = co ? co->Iyy : 0;
  FlightState* st = a->flightState;
  int flags[kContactPoints] = {};
  for (int i = 0; i < n; i++) {
    bool skip = (i == 8 && (dmg.leftWing > 95 || dmg.leftGear >= 100)) ||
                (i == 9 && (dmg.rightWing > 95 || dmg.rightGear >= 100)) || (i == 10 && dmg.noseGear >= 100);
    if (skip) continue;
    float world[3], X[3];
    MathBodyToWorld(a->attitude, B[i], world);
    for (int k = 0; k < 3; k++) world[k] += along[k];
    MathWorldToBody(frame, world, X);
    if (std::fabs(X[0]) >= box[0] || std::fabs(X[2]) >= box[2] || X[1] >= box[1]) {
      if (i >= 8 && st) st->wheelDepth[i - 8] = 0;
      continue;
    }
    flags[i] = 1;
    float P = std::fmax(R - (X[0] * X[0] + X[2] * X[2]), 1.0f);
    float A = T * V * kAmountPerUnit;
    // CollisionStructures returns at once when flightStep is null, so this ends its tests from the
    // next call on; the remaining points of this call are still tested.
    if (V < kStopSpeed) a->flightStep = nullptr;
    if (i < 4) {
      int outer = i < 2 ? 4 : 2, inner = i < 2 ? 3 : 1;
      int location = P < 0.5f * rho ? outer : P < rho ? inner : outer;
      if (P >= rho) P = rho;
      if (i >= 2) P = -P;
      // P is now no larger than rho in size, so factor runs from 0.25 at rho to just under 1.25
      // near 0. With rho 5.6 and P 2.8 it is 0.75, on the inner wing.
      float factor = 1.25f - std::fabs(P / rho);
      float yaw = std::fabs(Iy) > collide::kTiny ? (P / WorldScale) * factor * T * V * 36000 / Iy : 0;
      collide::PostDamage(S->id, a->id, location, 6, A * factor, 0, yaw, 0);
    } else if (i < 8) {
      P = std::fmin(P, rho);
      if (i >= 6) P = -P;
      float K = (1.25f - std::fabs(P / rho)) * A;
      float sinT = std::sin(a->attitude[1]), cosF = std::cos(a->attitude[2]);
      // Without coefficients Ix is 0 and the pitch kick is dropped, but the damage is still
      // posted.
      float pitch = std::fabs(Ix) > collide::kTiny ? K * T * 0.9f * sinT * cosF / Ix : 0;
      collide::PostDamage(S->id, a->id, i < 6 ? 5 : 6, 8, K, 0, 0, pitch);
    }
  }
  // Asked after the loop, so that two nose points inside the same structure strike the propeller
  // once.
  if (flags[4] || flags[5]) collide::PropellerStrike(a);
}
