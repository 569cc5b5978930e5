// Single-precision maths of the simulation: object frames, 3x3 rotations kept in 4x4 matrices,
// aiming angles, angle wrapping and quaternions.
//
// Vectors are three floats (x, y, z): y is up, z the forward axis of heading 0. Object angles are
// three floats in radians: heading (about y), pitch (about x), roll (about z). Quaternions are
// four floats, w first.
#pragma once

#include <cstdint>

// Row-vector convention: p' = p * M. Rows 0..2 hold the rotation in their first three columns,
// row 3 the translation; the fourth column is not used.
struct MatRotation {
  float m[4][4];
};

// A gun or store mount: offset from the object's origin and the mount's own yaw and pitch.
struct MountPoint {
  float offset[3];
  float yaw;
  float pitch;
};

// The aim vector of the last MathMountToWorld (line of fire x 50), read by the weapon code.
extern float MathAimVector[3];

void MatIdentity(MatRotation* m);
// M = R(angle) * M for the elementary rotations
//   Rx: (1,0,0) (0,c,s) (0,-s,c);  Ry: (c,0,-s) (0,1,0) (s,0,c);  Rz: (c,s,0) (-s,c,0) (0,0,1).
void MatRotateX(float angle, MatRotation* m);
void MatRotateY(float angle, MatRotation* m);
void MatRotateZ(float angle, MatRotation* m);
void MatRotateYXZ(MatRotation* m, float ax, float az, float ay);  // M = Rz(az) Rx(ax) Ry(ay) M
void MatRotateZXY(MatRotation* m, float ax, float az, float ay);  // M = Ry(ay) Rx(ax) Rz(az) M
void MatTransformPoint(float point[3], const MatRotation* m);     // p = p * rotation + translation
// fmod(angle, 2 pi), plus 2 pi when the angle is negative (so -2 pi gives 2 pi).
float MatWrapAngle(float angle);

// World vector into the object's axes: out = v Ry(-heading) Rx(pitch) Rz(roll). out may be v.
void MathWorldToBody(const float angles[3], const float v[3], float out[3]);
// The inverse: an object-axes vector into the world: out = v Rz(-roll) Rx(-pitch) Ry(heading).
void MathBodyToWorld(const float angles[3], const float v[3], float out[3]);
// Turns a mount into the world frame of an object with the given angles: out position is the
// turned offset (relative to the object's origin), out angles the heading and pitch of the line
// of fire (roll 0). Also sets MathAimVector.
void MathMountToWorld(float outAngles[3], float outPosition[3], const MountPoint* mount, const float angles[3]);
// Heading atan2(dx, dz), pitch atan2(dy, horizontal) and horizontal distance from one point to
// another; every output may be null.
void MathAnglesToPoint(const float from[3], const float to[3], float* heading, float* pitch, float* horizontal);
// Horizontal distance from a position (an entity's) to the point (x, z).
float MathDistanceXZ(const float position[3], float x, float z);
// 1 about once per `interval` seconds of simulation: with a probability of about scaled step /
// interval per call (one runtime draw per call).
int RandomChancePerSecond(float interval);

// Quaternion to heading, pitch and roll.
void QuatToEuler(float outAngles[3], const float q[4]);
// Spherical interpolation from a to b (t 0..1), not normalised. b is negated in place when the
// two lie on opposite hemispheres.
void QuatSlerp(float out[4], const float a[4], float b[4], float t);
// The angle between two orientations: acos(|a . b|), 0 when they are within 0.00001.
float QuatAngle(const float a[4], const float b[4]);
