// NOT YET BUILT: stand-in for the views until they land. The main view follows the player's
// aircraft from behind and a little above, whatever its mode; the pop-up view shows nothing.
#include <cmath>

#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/standin_calls.h"

void ViewSelectFront() {}

void ViewResetAll(int width, int height) {
  ViewStates[0] = ViewRecord{0, 1, {0, 0, 0}, {0, 0, 0}, 60.0f,
                             {0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1)}};
  ViewStates[1] = ViewRecord{0, 1, {0, 0, 0}, {0, 0, 0}, 60.0f,
                             {static_cast<int16_t>(width * 11 / 16), 0, static_cast<int16_t>(width - 1),
                              static_cast<int16_t>(height * 5 / 16)}};
  ViewCurrentIndex = 0;
}
void ViewMarkChanged(int view) {
  if (view == 0 || view == 1) ViewStates[view].changed = 1;
}
void ViewSetMode(int view, int mode) {
  if (view == 0 || view == 1) ViewStates[view].mode = mode;
}
void ViewUpdateMain() {
  ViewedEntity = PlayerAircraft;
  ViewUpdateCamera();
}
void ViewUpdateCamera() {
  Entity* e = ViewedEntity;
  if (!e) return;
  // 40 m behind along the heading and 8 m above, looking a little down at the entity.
  float h = e->attitude[0];
  ViewRecord& v = ViewStates[0];
  v.eye[0] = e->position[0] - 40.0f * std::sin(h);
  v.eye[1] = e->position[1] + 8.0f;
  v.eye[2] = e->position[2] - 40.0f * std::cos(h);
  v.angles[0] = h;
  v.angles[1] = -std::atan2(8.0f, 40.0f);
  v.angles[2] = 0;
}
void ViewDrawTargetMarker() {}
