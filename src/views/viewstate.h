// The two view records (main view and pop-up window view) and the view values that the
// flight view's drawing reads.
#pragma once

#include <cstdint>

class Entity;

struct ViewRecord {
  uint32_t changed;
  int32_t mode;         // 2..6 and 11 show a cockpit; 6 virtual cockpit; 1 chase
  float eye[3];         // x, altitude, z
  float angles[3];      // heading, pitch, roll
  float fov;            // field of view in degrees
  int16_t viewport[4];  // x0, y0, x1, y1
};

extern ViewRecord ViewStates[2];    // 0 main, 1 pop-up
extern int ViewCurrentIndex;        // the view being drawn
extern Entity* ViewTarget;          // the current target
extern Entity* ViewSecondTarget;
extern int ViewLabelsOn;            // flipped by command 39 "LabelToggle"
extern float ViewHeadYaw, ViewHeadPitch;  // virtual-cockpit head angles
extern int DevMenuShown;
extern int ViewCockpitsOn;  // the front view is the virtual cockpit (6) while set, else 11
extern int ViewHeadLock;    // the state of command 15 "LockHead"

// The head orientation of the cockpit view.
struct ViewHead {
  float offset[3];
  float current[3];  // yaw, pitch, roll
  float target[3];
};
extern ViewHead ViewMainHead;
// Zeroes the head offset and sets the current and target orientation.
void ViewHeadSetAngles(ViewHead* head, float yaw, float pitch, float roll);

// 1 once when the key event matches a binding of the command; the command stays latched
// until its key is released (scan code 0).
int KeyCommandPressed(int command, int scan, int shift, int ctrl, int alt);
void DevMenuDraw(int x, int y);
