// Landing gear legs, gear doors, wheels and the bomb bay.
#include "render/gear.h"

#include <cmath>

#include "app/clock.h"
#include "flight/aircraftvisual.h"
#include "gx/gx.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

// Moves landing gear and bomb bay positions over time and turns them into rotations of the matrix
// in force while a part is drawn. A leg runs from 100 (retracted) to 0 (extended); PartGearStep
// advances it toward the gear command, and the strut, door and wheel functions read the result
// through the same Slot mapping. The bay works alike, with BombBayStep moving the position that
// BombBayDoorRotate reads.
enum : int { kSfxGearWind = 88, kSfxGearUp = 108, kSfxGearDown = 111 };
constexpr float kDegrees = 0.017453292f;

// Leg codes: 1 left main, 0 right main, 2 and 3 nose or tail (one shared position); the gear
// positions are kept as left main, right main, nose or tail.
int Slot(int leg) { return leg >= 2 ? 2 : (leg == 1 ? 0 : 1); }

// A leg at 40 or more is drawn bent.
bool LegBent(const Aircraft* a, int slot) {
  const AircraftDamage& d = a->damage;
  return (slot == 0 ? d.leftGear : slot == 1 ? d.rightGear : d.noseGear) >= 40.0f;
}

// Axis codes 0 and 1 turn about Z, 2 and 3 about X, the odd code of each pair backwards; other
// codes leave the matrix alone.
void RotateByAxis(int axis, float degrees) {
  float a = degrees * kDegrees;
  switch (axis) {
    case 0: GXRotateZ(a); break;
    case 1: GXRotateZ(-a); break;
    case 2: GXRotateX(a); break;
    case 3: GXRotateX(-a); break;
    default: break;
  }
}

}  // namespace

// The angle grows with retraction: scale 100 at position 100 gives 85 degrees, and an extended leg
// gives 0.
void GearStrutRotate(Aircraft* a, int leg, int axis, float scale) {
  RotateByAxis(axis, scale * a->gearPosition[Slot(leg)] * 0.0085f);
}

void GearDoorRotate(Aircraft* a, int leg, int axis, float speed, float maxAngle, int invert) {
  // A speed above 1 ends the door's travel before the leg's: with speed 4, position 75 already
  // gives f = 1.
  float f = (100.0f - a->gearPosition[Slot(leg)]) * speed / 100.0f;
  if (f > 1.0f) f = 1.0f;
  RotateByAxis(axis, invert ? maxAngle - f * maxAngle : f * maxAngle);
}

void GearWheelSpin(Aircraft* a, int leg, float airSpinRate, float wheelSize) {
  int s = Slot(leg);
  float dt = SimClock.scaledStep, p = a->gearPosition[s], delta = 0;
  // On the ground the spin follows airspeed over wheel circumference; in the air it fades as the
  // leg retracts, reaching zero at position 90.
  if (FlightIsOnGround(a))
    delta = a->airspeed / (wheelSize * 3.14159f) * 25.0f * dt;
  else if (p < 90.0f)
    delta = airSpinRate * dt * (90.0f - p) * 0.0266667f;
  float angle = a->wheelAngle[s] + delta;
  // Keeps the stored angle within one turn, dropping the fraction: 725.6 becomes 5.
  if (std::fabs(angle) >= 360.0f) angle = std::fmod(std::trunc(angle), 360.0f);
  a->wheelAngle[s] = angle;
  GXRotateX(angle * kDegrees);
  if (LegBent(a, s)) GXRotateY(7.0f * kDegrees);
}

void GearLegDamageSkew(Aircraft* a, int leg) {
  if (!LegBent(a, Slot(leg))) return;
  // Takes the leg code, not the slot: code 3 shares the nose damage value but gets no skew.
  switch (leg) {
    case 0: GXRotateZ(-15.0f * kDegrees); GXRotateY(-20.0f * kDegrees); break;
    case 1: GXRotateZ(10.0f * kDegrees); GXRotateX(20.0f * kDegrees); break;
    case 2: GXRotateZ(-20.0f * kDegrees); GXRotateX(25.0f * kDegrees); break;
    default: break;
  }
}

void GearLegStep(Aircraft* a, int leg, float extendRate, float retractRate) {
  float& p = a->gearPosition[Slot(leg)];
  float dt = SimClock.scaledStep;
  bool player = a == PlayerAircraft;
  if (a->gearCommand == 1 && p > 0) {
    // The start sound belongs to the end position, so a leg reversed midway plays none.
    if (p >= 100.0f) {
      SfxStopEffect(kSfxGearUp, a);
      SfxPlayEffect(kSfxGearDown, a, 0);
      if (!player) SfxPlayEffect(kSfxGearWind, a, 1);
    }
    p -= extendRate * dt * 0.87f;
    if (p < 0) p = 0;
  } else if (a->gearCommand == 0 && p < 100.0f) {
    if (p <= 0) {
      SfxStopEffect(kSfxGearDown, a);
      SfxPlayEffect(kSfxGearUp, a, 0);
    }
    p += retractRate * dt * 0.87f;
    // Clamping to exactly 100 lets the next lowering see its start position.
    if (p >= 100.0f) {
      p = 100.0f;
      if (!player) SfxStopEffect(kSfxGearWind, a);
    }
  }
}

void PartGearStep(Aircraft* a) {
  // Both main legs move at slightly different rates; subtypes 4099 and 4101 move no third leg, and
  // unlisted ones move none.
  switch (a->Subtype()) {
    case 4096: GearLegStep(a, 1, 12.3f, 12.9f); GearLegStep(a, 0, 11.8f, 15.5f); GearLegStep(a, 3, 15.0f, 12.0f); break;
    case 4097: GearLegStep(a, 1, 12.3f, 12.9f); GearLegStep(a, 0, 11.8f, 15.5f); GearLegStep(a, 2, 14.0f, 13.0f); break;
    case 4098: GearLegStep(a, 1, 12.3f, 12.9f); GearLegStep(a, 0, 11.8f, 15.5f); GearLegStep(a, 3, 12.3f, 15.5f); break;
    case 4099: GearLegStep(a, 1, 12.3f, 12.9f); GearLegStep(a, 0, 11.8f, 15.5f); break;
    case 4100: GearLegStep(a, 1, 12.3f, 12.9f); GearLegStep(a, 0, 11.8f, 15.5f); GearLegStep(a, 2, 12.5f, 13.5f); break;
    case 4101: GearLegStep(a, 1, 12.3f, 12.9f); GearLegStep(a, 0, 11.8f, 15.5f); break;
    case 4108: GearLegStep(a, 0, 11.8f, 15.5f); GearLegStep(a, 1, 12.3f, 12.9f); break;
    default: break;
  }
}

void BombBayStep(Aircraft* a) {
  // Each aircraft keeps the simulation time of its last bay step, so the doors move at 35
  // units per second however often the bay is drawn in a frame.
  float now = SimClock.simTime;
  // A negative stored time or a clock that went back gives no movement, only a new starting time.
  float dt = a->bombBayTime >= 0 && now >= a->bombBayTime ? now - a->bombBayTime : 0;
  a->bombBayTime = now;
  float q = a->bayPosition + (a->bayCommand ? -35.0f : 35.0f) * dt;
  a->bayPosition = q < 0 ? 0 : (q > 100.0f ? 100.0f : q);
}

void BombBayDoorRotate(Aircraft* a, int axis, float maxAngle) {
  // Position 100 gives the full maxAngle and 0 none: at 25 with maxAngle 80, f is 0.75 and the
  // door turns 20 degrees.
  float f = (100.0f - a->bayPosition) / 100.0f;
  if (f > 1.0f) f = 1.0f;
  RotateByAxis(axis, maxAngle - f * maxAngle);
}
