// The view records and the head orientation.
#include "views/viewstate.h"

#include <cmath>

// Holds the shared state of the views and turns head angles into quaternions. The main and pop-up
// records have the same layout, so the mode code can swap or choose between them. The camera
// values beside them are plain globals that set-up code writes and camera placement reads.
ViewState ViewMain = {0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 60.0f, {0, 0, 639, 479}, 0, 0, 0};
ViewState ViewPopup = {0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}, 60.0f, {440, 0, 639, 150}, 0, 0, 0};
int32_t ViewCurrent = 0;
Entity* ViewedEntity = nullptr;
Entity* PopupViewedEntity = nullptr;
Entity* ViewTarget = nullptr;
uint32_t PopupOpen = 0;
float CameraDefaultDistance = 27.0f * 1.65f;
float CameraDistance = CameraDefaultDistance;
float CameraYaw = 0, CameraPitch = 0;
float PopupCameraYaw = 0, PopupCameraPitch = 0;
uint8_t TargetViewOn = 0;
float TargetViewYaw = 0, TargetViewPitch = 0;
float ChaseSmoothedPitch = 999.0f;
float HeadYaw = 0, HeadPitch = 0;
uint8_t ViewPadlock = 0;
ViewHead ViewHeadMain = {{0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
ViewHead ViewHeadLookDown = ViewHeadMain, ViewHeadLookBackLeft = ViewHeadMain, ViewHeadLookBackRight = ViewHeadMain;
uint32_t CockpitShown = 1;
uint8_t LabelsShown = 0;
uint16_t PopupCorner = 0;
uint16_t WeaponReadoutRow = 1;
uint32_t StartCameraEnabled = 1;

void ViewHeadSetAngles(ViewHead* head, float yaw, float pitch, float roll) {
  if (!head) return;
  // A quaternion is built from half angles. A yaw of pi alone gives a = pi / 2 and the result {0,
  // 0, 0, 1}, a half turn about z. Writing base as well makes the next turn start here.
  float a = yaw / 2, b = pitch / 2, c = roll / 2;
  float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c), sc = std::sin(c);
  float q[4] = {cb * ca * cc + sb * sa * sc, cb * ca * sc - sb * sa * cc, sb * ca * cc + cb * sa * sc,
                cb * sa * cc - sb * ca * sc};
  for (int i = 0; i < 4; ++i) head->orientation[i] = head->base[i] = q[i];
  head->previousIncrement[0] = head->previousIncrement[1] = head->previousIncrement[2] = 0;
}
