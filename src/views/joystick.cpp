// Joysticks: detection with the four roles, polls at most every 25 ms, the axes scaled to
// -256 .. +256, the stick's buttons and the hat as an arrow key.
#include <cmath>

#include "platform/input.h"
#include "views/input.h"

JoystickRolesRecord JoystickRoles = {0, -1, -1, -1, -1};
uint32_t JoystickPresentMask = 0;
uint32_t JoystickButtonWord = 0;

namespace {

struct JoystickDevice {
  JoyCapabilities caps;
  JoyPosition basic;
  JoyPositionEx extended;
  uint32_t lastPoll;
};

struct JoystickModule {
  uint32_t count = 0;
  bool detected = false;
  JoystickDevice devices[kJoySlots] = {};
};
JoystickModule Joy;

bool Present(int i) { return i >= 0 && i < static_cast<int>(Joy.count) && (JoystickPresentMask >> i) & 1; }

// Read through the extended record: more than 3 axes or at least 4 buttons.
bool Extended(int i) { return Joy.devices[i].caps.numAxes > 3 || Joy.devices[i].caps.numButtons >= 4; }

// A device that could not be read (unplugged) reads centred with no button down, rather than
// holding the deflection it had when it went.
void Centre(JoystickDevice& d) {
  auto mid = [](uint32_t lo, uint32_t hi) { return lo + (hi - lo) / 2; };
  d.basic.x = d.extended.x = mid(d.caps.xMin, d.caps.xMax);
  d.basic.y = d.extended.y = mid(d.caps.yMin, d.caps.yMax);
  d.basic.z = d.extended.z = mid(d.caps.zMin, d.caps.zMax);
  d.extended.r = mid(d.caps.rMin, d.caps.rMax);
  d.extended.u = mid(d.caps.uMin, d.caps.uMax);
  d.extended.v = mid(d.caps.vMin, d.caps.vMax);
  d.basic.buttons = d.extended.buttons = d.extended.buttonNumber = 0;
  d.extended.pov = kJoyPovCentred;
}

// The scaled value of position p on the range min .. max. The minimum is subtracted first
// (a range that does not start at 0 would otherwise fall outside the scale), an empty range
// answers 0 and the result is held to -256 .. +256.
int32_t Scale(uint32_t p, uint32_t min, uint32_t max) {
  if (max <= min) return 0;
  double v = std::floor(512.0 * (static_cast<double>(p) - min) / (static_cast<double>(max) - min) + 0.5) - 256.0;
  if (v < -256) v = -256;
  if (v > 256) v = 256;
  return static_cast<int32_t>(v);
}

// The device must be polled through its extended record: it is an extended device, or it
// holds a role that only the extended record carries.
bool PollExtended(int i) {
  if (Extended(i)) return true;
  // A basic device holding the hat or rudder role has its extended record polled too, so
  // that the point of view and the R axis are read at all.
  return ((JoystickRoles.bits & 8) && JoystickRoles.rudder == i) || ((JoystickRoles.bits & 16) && JoystickRoles.hat == i);
}

}  // namespace

int JoystickDetect() {
  JoySubsystemStart();
  uint32_t n = JoyGetNumDevs();
  Joy.count = n > kJoySlots ? kJoySlots : n;
  JoystickButtonWord = 0;
  JoystickPresentMask = 0;
  for (uint32_t i = 0; i < Joy.count; ++i) {
    JoystickDevice& d = Joy.devices[i];
    d = JoystickDevice{};
    d.extended.size = 52;
    d.extended.flags = 0xFF;
    if (JoyGetPos(i, &d.basic) == kJoyOk && JoyGetDevCaps(i, &d.caps) == kJoyOk) {
      JoystickPresentMask |= 1u << i;
      d.lastPoll = 0;
    }
  }
  JoystickRoles = {0, -1, -1, -1, -1};
  for (uint32_t i = 0; i < Joy.count; ++i) {
    if (!((JoystickPresentMask >> i) & 1)) continue;
    const JoyCapabilities& c = Joy.devices[i].caps;
    int idx = static_cast<int>(i);
    if (!(JoystickRoles.bits & 1) && c.xMin != c.xMax) JoystickRoles.bits |= 3, JoystickRoles.stick = idx;
    if (!(JoystickRoles.bits & 4) && (c.caps & kJoyCapsHasZ)) JoystickRoles.bits |= 4, JoystickRoles.throttle = idx;
    if (!(JoystickRoles.bits & 8) && (c.caps & kJoyCapsHasR)) JoystickRoles.bits |= 8, JoystickRoles.rudder = idx;
    if (!(JoystickRoles.bits & 16) && (c.caps & kJoyCapsHasPov)) JoystickRoles.bits |= 16, JoystickRoles.hat = idx;
  }
  Joy.detected = true;
  return static_cast<int>(JoystickPresentMask);
}

void JoystickForget() {
  Joy = JoystickModule{};
  JoystickPresentMask = 0;
  JoystickButtonWord = 0;
  JoystickRoles = {0, -1, -1, -1, -1};
}

void JoystickPoll(int i) {
  if (!Joy.detected || !Present(i)) return;
  JoystickDevice& d = Joy.devices[i];
  uint32_t now = InputNow();
  if (now - d.lastPoll < 25) return;
  int r;
  if (PollExtended(i)) {
    d.extended.size = 52;
    d.extended.flags = 0xFF;
    r = JoyGetPosEx(static_cast<uint32_t>(i), &d.extended);
    if (r == kJoyOk && !Extended(i)) {
      d.basic.x = d.extended.x, d.basic.y = d.extended.y, d.basic.z = d.extended.z;
      d.basic.buttons = d.extended.buttons & 0xF;
    }
  } else {
    r = JoyGetPos(static_cast<uint32_t>(i), &d.basic);
  }
  if (r == kJoyOk) d.lastPoll = now;
  else Centre(d);
}

void JoystickPollAll() {
  if (JoystickRoles.bits & 1) JoystickPoll(JoystickRoles.stick);
  if (JoystickRoles.bits & 4) JoystickPoll(JoystickRoles.throttle);
  if (JoystickRoles.bits & 8) JoystickPoll(JoystickRoles.rudder);
  if (JoystickRoles.bits & 16) JoystickPoll(JoystickRoles.hat);
}

void JoystickReadButtons() {
  if (!Joy.detected) return;
  uint32_t buttons = 0;
  if (JoystickRoles.bits & 1) {
    int i = JoystickRoles.stick;
    JoystickPoll(i);
    const JoystickDevice& d = Joy.devices[i];
    buttons = Present(i) && !Extended(i) ? d.basic.buttons : d.extended.buttons;
  }
  JoystickButtonWord = buttons;
}

int JoystickReadAxes(int32_t* x, int32_t* y, int32_t* throttle, int32_t* rudder) {
  if (!Joy.detected) return 0;
  auto axis = [](int i, int which) -> int32_t {
    const JoystickDevice& d = Joy.devices[i];
    bool basic = Present(i) && !Extended(i);
    switch (which) {
      case 0: return Scale(basic ? d.basic.x : d.extended.x, d.caps.xMin, d.caps.xMax);
      case 1: return Scale(basic ? d.basic.y : d.extended.y, d.caps.yMin, d.caps.yMax);
      default: return Scale(basic ? d.basic.z : d.extended.z, d.caps.zMin, d.caps.zMax);
    }
  };
  if (JoystickRoles.bits & 1) {
    if (x) *x = axis(JoystickRoles.stick, 0);
    if (y) *y = axis(JoystickRoles.stick, 1);
  }
  if (throttle && (JoystickRoles.bits & 4)) *throttle = axis(JoystickRoles.throttle, 2);
  if (rudder) {
    if (JoystickRoles.bits & 8) {
      const JoystickDevice& d = Joy.devices[JoystickRoles.rudder];
      *rudder = Scale(d.extended.r, d.caps.rMin, d.caps.rMax);
    } else {
      *rudder = 0;
    }
  }
  return 1;
}

int JoystickHatKey() {
  if (!Joy.detected || !(JoystickRoles.bits & 16)) return 0;
  JoystickPoll(JoystickRoles.hat);
  switch (Joy.devices[JoystickRoles.hat].extended.pov) {
    case 0: return 200;
    case 9000: return 205;
    case 18000: return 208;
    case 27000: return 203;
    default: return 0;
  }
}

int JoystickThrottleAssigned() { return (JoystickRoles.bits & 4) ? 1 : 0; }
