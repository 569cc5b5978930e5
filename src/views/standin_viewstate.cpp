// NOT YET BUILT: the view records, key bindings and developer menu; until they land the main
// view is a 640 x 480 outside view with a 60 degree field of view, and command n is bound to
// the one key of scan code n (1..255).
#include "views/viewstate.h"

ViewRecord ViewStates[2] = {{0, 0, {0, 0, 0}, {0, 0, 0}, 60.0f, {0, 0, 639, 479}},
                            {0, 0, {0, 0, 0}, {0, 0, 0}, 60.0f, {440, 0, 639, 150}}};
int ViewCurrentIndex = 0;
Entity* ViewTarget = nullptr;
Entity* ViewSecondTarget = nullptr;
int ViewLabelsOn = 0;
float ViewHeadYaw = 0, ViewHeadPitch = 0;
int DevMenuShown = 0;
int ViewCockpitsOn = 1;
int ViewHeadLock = 0;
ViewHead ViewMainHead;

void ViewHeadSetAngles(ViewHead* head, float yaw, float pitch, float roll) {
  *head = ViewHead{};
  head->current[0] = head->target[0] = yaw;
  head->current[1] = head->target[1] = pitch;
  head->current[2] = head->target[2] = roll;
}

namespace {
uint8_t CommandLatched[256];
}

int KeyCommandPressed(int command, int scan, int, int, int) {
  if (command <= 0 || command > 255) return 0;
  if (scan == 0) {
    CommandLatched[command] = 0;
    return 0;
  }
  if (scan != command || CommandLatched[command]) return 0;
  CommandLatched[command] = 1;
  return 1;
}
void DevMenuDraw(int, int) {}
