// Ground-vehicle driving: the driving constants and driving state of every ground vehicle, gun,
// soldier and infantry group, and the kinematic drive that moves them over the terrain.
#pragma once

#include <cstdint>

class GroundVehicle;

// The driving constants of a vehicle, copied from its type record at creation.
struct VehicleParams {
  float gasScaleFactor;   // m/s per throttle unit
  float maxTurnRate;      // carried, not used by the drive
  float maxAccel;         // carried, not used by the drive
  float turnTightness;    // rad/s per steering unit
  float mass;             // carried
  float momentOfInertia;  // carried
  float bumpyFactor;      // amplitude of the running shake (radians at a shake factor of 1)
};

// The driving and muzzle-blast state of a vehicle. The blast fields belong to the muzzle-blast
// drawing and the event handler; the drive writes only the shake and the ground tilt.
struct VehicleDynamics {
  uint32_t blastActive;
  uint32_t fade;
  uint32_t end;
  float blastTimer1, blastTimer2;
  float innerBlastScale, outerBlastScale;
  float blastAlpha;  // 1.0 at creation
  float rollShake, pitchShake;
  float groundRoll, groundPitch;
};

// The vehicle's command words, in the order the AI controller sets them.
enum : int { kCmdThrottle = 0, kCmdSteering, kCmdTurretRotate, kCmdTurretElevate, kCmdFire };

// Makes the driving state and the driving constants of a vehicle or soldier (its type record
// and AI controller set), and starts its controller idle or advancing by its velocity.
void VehicleCreatePhysics(GroundVehicle* vehicle);
// Puts a freshly read vehicle on the terrain, tilted with the ground.
void VehicleAlignToGround(GroundVehicle* vehicle);
// The drive routine of vehicles, soldiers and infantry groups: one simulation step.
void VehicleStepDrive(GroundVehicle* vehicle, float step);
// The movement of one step along the vehicle's velocity over the ground (called by the drive).
void VehicleMoveOnGround(GroundVehicle* vehicle, float step);
