// What the view module's own files share: the player or the first entity, the status line and
// the key sounds, the head reset, the external cameras' set-ups and the direction sums.
// Private to src/views.
#pragma once

#include <cstdint>

class Entity;

constexpr float kViewPi = 3.14159265f;
constexpr float kTargetRange = 16000.0f;  // the reach of every target search and check
enum : int { kSfxKeyPress = 2, kSfxCtrlLever = 7, kSfxCtrlSwitch = 10 };

// The player's aircraft, or the world's first entity when there is none (null in an empty world).
Entity* ViewPlayerOrFirst();
// A status-line message for that long, and a key sound played for the player's aircraft.
void ViewSay(const char* text, float seconds = 3.0f);
void ViewPlay(int effect);
// Head straight ahead: both angles 0 and the head record levelled.
void ViewHeadReset();
// The track set-up of the main view around the player (or the first entity).
void ViewTrackSetUp();
// The external camera's orbit values back to their start: yaw, pitch 0, the default distance.
void ViewOrbitReset();
// The model scale of the world: 1.65, or 1.0 with RealSize.
float ViewWorldScale();
// The look direction f(yaw, pitch) = (sin Y cos P, sin P, cos Y cos P).
void ViewLookDirection(float yaw, float pitch, float out[3]);
// (0, 0, 1) turned with MatRotateYXZ(x-angle, 0, yaw): f(yaw, -x-angle).
void ViewOrbitDirection(float xAngle, float yaw, float out[3]);
// The aim angles of a vector (pitch by asin, yaw by atan2 with its axis cases); a zero vector
// gives 0, 0.
void ViewAimAngles(const float d[3], float* pitch, float* yaw);
// The eye angles of a direction (pitch by atan2 over the horizontal length).
void ViewEyeAngles(const float v[3], float* pitch, float* yaw);
// 1 when the entity is an aircraft (class word 0x1000).
bool ViewIsAircraft(const Entity* e);
// The fly-by's eye 2.5 seconds ahead of the entity along its velocity, 8 west and 8 up; and a
// new fly-by at the entity (previous mode 8, timer 0).
void ViewFlyByEye(const Entity* e);
void ViewFlyByRestart(const Entity* e);
