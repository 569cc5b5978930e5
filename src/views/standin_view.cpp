// NOT YET BUILT: stand-in for the views until they land (the head step and the keypad
// snap looks are built and called from here). The main view follows the player's
// aircraft from behind and a little above, whatever its mode; the pop-up view shows nothing.
#include <cmath>

#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/standin_calls.h"

void ViewSelectFront() {}

void ViewResetAll(int width, int height) {
  ViewMain = ViewState{};
  ViewMain.mode = 1;
  ViewMain.fov = 60.0f;
  ViewMain.viewport[2] = static_cast<uint16_t>(width - 1), ViewMain.viewport[3] = static_cast<uint16_t>(height - 1);
  ViewPopup = ViewState{};
  ViewPopup.mode = 1;
  ViewPopup.fov = 60.0f;
  ViewPopup.viewport[0] = static_cast<uint16_t>(width * 11 / 16);
  ViewPopup.viewport[2] = static_cast<uint16_t>(width - 1), ViewPopup.viewport[3] = static_cast<uint16_t>(height * 5 / 16);
  ViewCurrent = 0;
  HeadYaw = HeadPitch = 0;
  ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
  ViewHeadSetAngles(&ViewHeadLookDown, 0, -0.37f, 0);
}
void ViewMarkChanged(int view) {
  if (view == 0) ViewMain.changed = 1;
  if (view == 1) ViewPopup.changed = 1;
}
void ViewSetMode(int view, int mode) {
  if (view == 0) ViewMain.mode = mode;
  if (view == 1) ViewPopup.mode = mode;
}
void ViewUpdateMain() {
  ViewedEntity = PlayerAircraft;
  ViewUpdateCamera();
}
void ViewUpdateCamera() {
  if (ViewMain.mode == 6 || ViewMain.mode == 11) ViewHeadStep();
  Entity* e = ViewedEntity;
  if (!e) return;
  // 40 m behind along the heading and 8 m above, looking a little down at the entity.
  float h = e->attitude[0];
  ViewState& v = ViewMain;
  v.eye[0] = e->position[0] - 40.0f * std::sin(h);
  v.eye[1] = e->position[1] + 8.0f;
  v.eye[2] = e->position[2] - 40.0f * std::cos(h);
  v.angles[0] = h;
  v.angles[1] = -std::atan2(8.0f, 40.0f);
  v.angles[2] = 0;
}
void ViewDrawTargetMarker() {}
// The view keys: until they land only the keypad snap looks that open them.
void ViewHandleKeys(int, int, int, int) { ViewNumpadLook(); }
