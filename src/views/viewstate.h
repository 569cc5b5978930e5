// The view records: the main view and the pop-up view, the entities they look at, the
// player's target, the orbit values of the external cameras and the pilot's head in the
// cockpit views. Angles are radians, positions world coordinates.
#pragma once

#include <cstdint>

class Entity;

struct ViewState {
  uint32_t changed;        // 1 once the flight display started
  int32_t mode;            // 1 chase, 2..5 cockpit fixed, 6 virtual cockpit, 7 track, 8 fly-by, ...
  float angles[3];         // the eye's yaw, pitch and roll
  float eye[3];            // eye position
  float eyeVelocity[3];    // (eye - previous eye) / scaled step
  float previousEye[3];
  uint32_t velocityValid;  // 0 after a mode change: the next placement reports no velocity
  float aimPoint[3];       // the point the fixed camera circles
  float fov;               // field of view in degrees
  uint16_t viewport[4];    // x0, y0, x1, y1
  float modeTimer;         // seconds
  int32_t previousMode;    // the mode a fly-by returns to
  uint16_t dropKind;       // 0 single fly-by, 1 repeating, 2 permanent
};

// The head orientation of a cockpit look: a unit quaternion {w, x, y, z} (x the roll axis,
// y the pitch axis, z the yaw axis), the orientation the next turn starts from and the
// increments of the last turn's sub-step (roll, pitch, yaw).
struct ViewHead {
  float previousIncrement[3];
  float orientation[4];
  float base[4];
};

extern ViewState ViewMain, ViewPopup;
extern int32_t ViewCurrent;         // 0 while the main view is placed or drawn, 1 the pop-up
extern Entity* ViewedEntity;        // what the main view looks at (or from)
extern Entity* PopupViewedEntity;   // what the pop-up view shows
extern Entity* ViewTarget;          // the player's current target; null when none
extern uint32_t PopupOpen;
extern float CameraDistance;        // orbit distance of the external cameras
extern float CameraDefaultDistance; // 27 x 1.65
extern float CameraYaw, CameraPitch;
extern float PopupCameraYaw, PopupCameraPitch;
extern uint8_t TargetViewOn;
extern float TargetViewYaw, TargetViewPitch;
extern float ChaseSmoothedPitch;    // 999: start again
extern float HeadYaw, HeadPitch;    // the pilot's head in the cockpit views, 0 .. 2 pi
extern uint8_t ViewPadlock;         // the head follows ViewTarget
extern ViewHead ViewHeadMain, ViewHeadLookDown, ViewHeadLookBackLeft, ViewHeadLookBackRight;
extern uint32_t CockpitShown;       // 1 while the forward views draw the cockpit
extern uint8_t LabelsShown;         // the entity labels of the scene
extern uint16_t PopupCorner;        // 0 bottom right, 1 top right, 2 top left
extern uint16_t WeaponReadoutRow;
extern uint32_t StartCameraEnabled;

extern int DevMenuShown;
void DevMenuDraw(int x, int y);

// Sets a head from yaw, pitch and roll (yaw about z, then pitch about y, then roll about x);
// the base orientation too, and the previous increment to zero.
void ViewHeadSetAngles(ViewHead* head, float yaw, float pitch, float roll);
