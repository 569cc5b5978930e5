// Ground-vehicle driving: the driving records of a vehicle, its placement on the terrain and
// the kinematic drive that the AI's throttle and steering words steer.
#include "flight/driving.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/controllers.h"
#include "app/mem.h"
#include "app/random.h"
#include "world/classes.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kUnitDraw = 3.051851e-05f;  // a 15-bit draw into 0..1

// The tilt of a vehicle of heading psi on ground of normal n: pitch, then roll.
void GroundTilt(const float n[3], float psi, float* pitch, float* roll) {
  float s = std::sin(psi), c = std::cos(psi);
  *pitch = -std::atan2(n[0] * s + n[2] * c, n[1]);
  *roll = std::atan2(n[1], n[2] * s - n[0] * c) - 1.5708f;
}

}  // namespace

void VehicleCreatePhysics(GroundVehicle* v) {
  auto* dyn = static_cast<VehicleDynamics*>(PoolAlloc(PoolSimNoFree, sizeof(VehicleDynamics), 1));
  v->dynamics = dyn;
  if (dyn) {
    std::memset(dyn, 0, sizeof *dyn);
    dyn->blastAlpha = 1.0f;
  }
  if (v->ai) v->ai->state = v->velocity[0] == 0.0f && v->velocity[2] == 0.0f ? 1 : 4;
  for (int32_t& w : v->commands) w = 0;
  auto* params = static_cast<VehicleParams*>(PoolAlloc(PoolSimNoFree, sizeof(VehicleParams), 1));
  v->params = params;
  if (params && v->type && v->type->classWord == kClassVehicle) {
    const VehicleTypeParams& p = static_cast<const VehicleType*>(v->type)->params;
    *params = {p.gasScaleFactor, p.maxTurnRate, p.maxAccel, p.turnTightness, p.mass, p.momentOfInertia, p.bumpyFactor};
    // Mended: a vehicle file's "nan" or "inf" was copied as it stood and the drive carried it
    // into the vehicle's position and attitude; such a vehicle now stands, and says why.
    const float* f = &params->gasScaleFactor;
    for (size_t i = 0; i < sizeof(VehicleParams) / sizeof(float); i++)
      if (!std::isfinite(f[i])) {
        std::fprintf(stderr, "vehicle %s: its parameter file holds a value that is not a finite number; it stands\n",
                     v->type->name);
        *params = VehicleParams{};
        break;
      }
  }
}

void VehicleAlignToGround(GroundVehicle* v) {
  float n[3] = {0, 1, 0};
  v->position[1] = TerrainHeightAt(v->position, n);
  GroundTilt(n, v->attitude[0], &v->attitude[1], &v->attitude[2]);
}

void VehicleStepDrive(GroundVehicle* v, float step) {
  if (step == 0.0f) step = 0.1f;
  if (VehicleAI* ai = v->ai ? v->ai->AsVehicle() : nullptr) std::memcpy(v->commands, ai->commands, sizeof v->commands);
  int32_t throttle = v->commands[kCmdThrottle];
  // A vehicle without its records cannot be driven: it stands.
  if (throttle <= 0 || !v->params || !v->dynamics) return;
  const VehicleParams& p = *v->params;
  VehicleDynamics& d = *v->dynamics;
  if (throttle > 50) {
    d.rollShake = p.bumpyFactor * v->shakeFactor * (static_cast<float>(RandomRuntime()) * kUnitDraw - 0.5f);
    d.pitchShake = p.bumpyFactor * v->shakeFactor * (static_cast<float>(RandomRuntime()) * kUnitDraw - 0.5f);
  }
  v->rates[0] = static_cast<float>(v->commands[kCmdSteering]) * p.turnTightness;
  float speed = static_cast<float>(throttle) * p.gasScaleFactor;
  // Mended: a huge (finite) factor overflowed the speed or turn to infinity; it stands instead.
  if (!std::isfinite(speed) || !std::isfinite(step * speed) || !std::isfinite(step * v->rates[0])) {
    v->rates[0] = 0;
    return;
  }
  float psi = v->attitude[0] + step * v->rates[0];
  v->velocity[0] = speed * std::sin(psi);
  v->velocity[2] = speed * std::cos(psi);
  VehicleMoveOnGround(v, step);
}

void VehicleMoveOnGround(GroundVehicle* v, float step) {
  for (int i : {2, 1, 0})
    if (std::fabs(v->velocity[i]) < 2.0f) v->velocity[i] = 0;
  v->position[2] += step * v->velocity[2];
  float n[3] = {0, 1, 0};
  v->position[1] = TerrainHeightAt(v->position, n);
  v->attitude[0] += step * v->rates[0];
  v->position[0] += step * v->velocity[0];
  VehicleDynamics& d = *v->dynamics;
  GroundTilt(n, v->attitude[0], &d.groundPitch, &d.groundRoll);
  float& heading = v->attitude[0];
  // Held to a finite heading of a few turns: a rate that is not a number, or a huge heading,
  // would keep the wrap below looping.
  if (!std::isfinite(heading)) heading = 0;
  if (std::fabs(heading) > 64.0f) heading = std::remainder(heading, kTwoPi);
  while (heading > kPi) heading -= kTwoPi;
  while (heading < -kPi) heading += kTwoPi;
  v->attitude[2] = d.groundRoll + d.rollShake;
  v->attitude[1] = d.groundPitch + d.pitchShake;
}
