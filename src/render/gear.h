// Landing gear and bomb bay: the motion of the legs and doors, and the part animations of
// struts, doors, wheels and bay doors. Axis codes of the rotations: 0 about Z by +angle, 1
// about Z by -angle, 2 about X by +angle, 3 about X by -angle. Legs: 1 left main, 0 right
// main, 2 and 3 the nose or tail gear (one shared position).
#pragma once

class Aircraft;

void GearStrutRotate(Aircraft* aircraft, int leg, int axis, float scale);
void GearDoorRotate(Aircraft* aircraft, int leg, int axis, float speed, float maxAngle, int invert);
void GearWheelSpin(Aircraft* aircraft, int leg, float airSpinRate, float wheelSize);
void GearLegDamageSkew(Aircraft* aircraft, int leg);
// Moves one leg toward the gear command, with its sounds.
void GearLegStep(Aircraft* aircraft, int leg, float extendRate, float retractRate);
// Moves every leg of the aircraft's kind (once per airborne step).
void PartGearStep(Aircraft* aircraft);
// Moves the bay doors toward open or closed at 35 units per second of simulation time.
void BombBayStep(Aircraft* aircraft);
void BombBayDoorRotate(Aircraft* aircraft, int axis, float maxAngle);
