// The pilot's head in the cockpit views: turns of the head orientation, the per-frame head
// step (keys, hat, mouse and limits, the padlock's tracking and its looks back and down) and
// the snap looks of the numeric keypad.
#include <cmath>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "missions/mission.h"
#include "sky/hudtext.h"
#include "sound/sfx.h"
#include "views/dynedit.h"
#include "views/input.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/entity.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The limits are for angles counted from 0 to 2 pi, where left and down lie above pi. 3.3831853 is
// 2 pi - 2.9, so the yaw stops 2.9 rad (166 degrees) to either side; the pitch stops at 1.51 up
// and at 5.3331853, which is 0.95 down.
constexpr float kYawLimit = 2.9f, kYawLimitLow = 3.3831853f;
constexpr float kPitchUp = 1.51f, kPitchDown = 5.3331853f;
constexpr int kSfxCtrlSwitch = 10;

// State kept between frames: the padlock's glide from slerpStart to slerpTarget, and the snap
// look. lookKeysHeld tells that a keypad key is down; lookActive outlives the release until the
// head is put back, and that difference is how the release is noticed.
struct HeadModule {
  float slerpStart[4] = {1, 0, 0, 0};
  float slerpTarget[4] = {1, 0, 0, 0};
  float slerpAngle = 0;
  float slerpProgress = 0;
  uint32_t slerpLatch = 0;
  float padlockPitch = 0, padlockYaw = 0;
  uint32_t lookKeyMask = 0, lookKeyUpDown = 0, lookActive = 0, lookKeysHeld = 0;
};
HeadModule Head;

struct LookRow {
  uint32_t bits;
  float yaw;
};
// Yaw by the key bits that ViewNumpadLook collects, negative to the left. Neighbouring keys held
// together give the angle between them: 64 is -0.7854, 8 is -1.57079 and both, 72, are -1.178. The
// whole mask must match, so left and right together (40) find no row.
constexpr LookRow kLookKeyTable[15] = {
    {128, 0},         {192, -0.392f},  {64, -0.7854f},  {72, -1.178f},  {8, -1.57079f},
    {9, -1.963f},     {1, -2.35619f},  {3, -2.743f},    {2, 3.14158f},  {6, 2.743f},
    {4, 2.35619f},    {32, 1.57079f},  {36, 1.963f},    {256, 0.7854f}, {384, 0.392f},
};

float Wrap(float a) { return MatWrapAngle(a); }

bool ShiftDown() { return KeyState[42] || KeyState[54]; }

// Keeps the head out of the arc straight behind. HeadYaw must be wrapped first: 3.0 goes back to
// 2.9 and 3.2 goes on to 3.3831853. Neither result lies in the other check's range, so both orders
// end at the same angle.
void YawLimit(bool lowerFirst) {
  auto upper = [] {
    if (HeadYaw > kYawLimit && HeadYaw < kPi) {
      HeadYaw = kYawLimit;
      ViewHeadSetAngles(&ViewHeadMain, HeadYaw, HeadPitch, 0);
    }
  };
  auto lower = [] {
    if (HeadYaw > kPi && HeadYaw < kYawLimitLow) {
      HeadYaw = kYawLimitLow;
      ViewHeadSetAngles(&ViewHeadMain, HeadYaw, HeadPitch, 0);
    }
  };
  if (lowerFirst) lower(), upper();
  else upper(), lower();
}

// The same scheme for a wrapped pitch: 1.6 falls back to 1.51, and -1.0, wrapped to 5.283, is
// raised to 5.3331853.
void PitchLimit(bool lowerFirst) {
  auto upper = [] {
    if (HeadPitch > kPitchUp && HeadPitch < kPi) {
      HeadPitch = kPitchUp;
      ViewHeadSetAngles(&ViewHeadMain, HeadYaw, HeadPitch, 0);
    }
  };
  auto lower = [] {
    if (HeadPitch > kPi && HeadPitch < kPitchDown) {
      HeadPitch = kPitchDown;
      ViewHeadSetAngles(&ViewHeadMain, HeadYaw, HeadPitch, 0);
    }
  };
  if (lowerFirst) lower(), upper();
  else upper(), lower();
}

// Pitch of the padlock's look back by aircraft subtype, in radians. A subtype without a case, also
// the 0 passed when there is no aircraft or type, looks back level.
float LookBackPitch(uint32_t type) {
  switch (type) {
    case 0x1000: case 0x1001: case 0x1002: case 0x1003: case 0x1005: case 0x100C: return 0.47f;
    case 0x1004: return 0.27f;
    default: return 0;
  }
}

// slerpStart must be filled before the call, because the angle to travel is measured from it.
void StartSlerp(const float target[4]) {
  for (int i = 0; i < 4; ++i) Head.slerpTarget[i] = target[i];
  Head.slerpAngle = QuatAngle(Head.slerpStart, Head.slerpTarget);
  Head.slerpProgress = 0;
}

const AIPilot* PlayerPilot() { return PlayerAircraft ? static_cast<const AIPilot*>(PlayerAircraft->ai) : nullptr; }

}  // namespace

// Multiplies the head's base quaternion by small increments, then reads yaw and pitch back from
// the result and sets the head from those two with a zero third angle. The angles come from atan2
// and asin, so they can be negative; ViewHeadStep wraps them before it checks the limits.
void ViewHeadTurn(float d1, float d2, float d3, float* yawOut, float* pitchOut) {
  ViewHead& h = ViewHeadMain;
  float* q = h.orientation;
  float s = 2 * (q[1] * q[3] - q[0] * q[2]);
  // Rounding can push the sine just past 1, where asin would give NaN.
  s = s < -1 ? -1 : s > 1 ? 1 : s;
  // Large turns are split: a sum of 1.0 rad makes 5 steps of 0.2, and 0.2 stays one step. Within
  // about 5 degrees of straight up or down 10 more steps are added.
  int n = static_cast<int>(5.0f * (std::fabs(d1) + std::fabs(d2) + std::fabs(d3)));
  if (std::fabs(std::asin(s)) > 1.48353f) n += 10;
  if (n <= 1) n = 1;
  else d1 /= n, d2 /= n, d3 /= n;
  float yaw = 0, pitch = 0;
  for (int i = 0; i < n; ++i) {
    float w[3] = {d1, d2, d3};
    float* p = h.previousIncrement;
    float m = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    float cross[3] = {w[1] * p[2] - w[2] * p[1], w[2] * p[0] - w[0] * p[2], w[0] * p[1] - w[1] * p[0]};
    // The increment as a series: 1 - m/8 and w/2 - m*w/48 approximate the cosine and sine of half
    // the angle, which holds only for small steps. The cross product with the previous increment
    // accounts for a changing axis and is zero while the axis stays the same.
    float r[4] = {1 - m / 8, 0, 0, 0};
    for (int k = 0; k < 3; ++k) r[k + 1] = w[k] / 2 - (m * w[k] + 2 * cross[k]) / 48;
    const float* b = h.base;
    float o[4] = {b[0] * r[0] - b[1] * r[1] - b[2] * r[2] - b[3] * r[3],
                  b[0] * r[1] + b[1] * r[0] + b[2] * r[3] - b[3] * r[2],
                  b[0] * r[2] - b[1] * r[3] + b[2] * r[0] + b[3] * r[1],
                  b[0] * r[3] + b[1] * r[2] - b[2] * r[1] + b[3] * r[0]};
    for (int k = 0; k < 4; ++k) q[k] = o[k];
    float sp = 2 * (q[1] * q[3] - q[0] * q[2]);
    sp = sp < -1 ? -1 : sp > 1 ? 1 : sp;
    pitch = -std::asin(sp);
    yaw = std::atan2(2 * (q[0] * q[3] + q[1] * q[2]), q[0] * q[0] + q[1] * q[1] - q[2] * q[2] - q[3] * q[3]);
    for (int k = 0; k < 3; ++k) p[k] = w[k];
    for (int k = 0; k < 4; ++k) h.base[k] = q[k];
  }
  ViewHeadSetAngles(&ViewHeadMain, yaw, pitch, 0);
  if (yawOut) *yawOut = yaw;
  if (pitchOut) *pitchOut = pitch;
}

// Without the padlock, keys, hat and mouse turn the head by increments within the limits. With it,
// sideways input is ignored, the head follows ViewTarget, and up or down glides to a look back or
// down instead. Each path ends in Y and P, which are wrapped into HeadYaw and HeadPitch.
void ViewHeadStep() {
  float s = SimClock.step;
  FlightInput in{};
  FlightInputGet(&in);
  float mx = 0, my = 0;
  if (ConfigValues.activeMouse) {
    mx = MouseState.dx * 0.0027777778f;
    // One mouse count is 1/360 rad, so 72 counts in a frame reach the cap of 0.2.
    my = MouseState.dy * 0.0027777778f;
    mx = mx < -0.2f ? -0.2f : mx > 0.2f ? 0.2f : mx;
    my = my < -0.2f ? -0.2f : my > 0.2f ? 0.2f : my;
  }
  bool slerp = false;
  // The arrow needs Shift, the hat does not. Mouse movement replaces the key's rate and brings its
  // own sign, so a negative mx turns left here; it is a distance already and is not scaled by the
  // step.
  if (!ViewPadlock && ((KeyState[205] && ShiftDown()) || in.hat == 205 || mx != 0)) {
    ViewHeadTurn(0, 0, mx != 0 ? mx : 1.0f * s, &HeadYaw, &HeadPitch);
    HeadYaw = Wrap(HeadYaw);
    YawLimit(false);
  }
  if (((KeyState[203] && ShiftDown()) || in.hat == 203) && !ViewPadlock) {
    ViewHeadTurn(0, 0, -1.0f * s, &HeadYaw, &HeadPitch);
    HeadYaw = Wrap(HeadYaw);
    YawLimit(true);
  }
  if ((KeyState[200] && ShiftDown()) || in.hat == 200 || my != 0) {
    if (!ViewPadlock) {
      ViewHeadTurn(0, my != 0 ? -my : 1.0f * s, 0, &HeadYaw, &HeadPitch);
      HeadPitch = Wrap(HeadPitch);
      PitchLimit(false);
    } else {
      slerp = true;
      if (!Head.slerpLatch) {
        for (int i = 0; i < 4; ++i) Head.slerpStart[i] = ViewHeadMain.orientation[i];
        float angles[3];
        QuatToEuler(angles, Head.slerpStart);
        uint32_t type = PlayerAircraft && PlayerAircraft->type ? PlayerAircraft->type->subtype : 0;
        float p = LookBackPitch(type);
        // Looks back over the shoulder the head is already turned to, so that it does not swing
        // across the nose; a yaw of exactly 0 goes left.
        if (angles[0] > 0) {
          ViewHeadSetAngles(&ViewHeadLookBackRight, kYawLimit, p, 0);
          StartSlerp(ViewHeadLookBackRight.orientation);
        } else {
          ViewHeadSetAngles(&ViewHeadLookBackLeft, -kYawLimit, p, 0);
          StartSlerp(ViewHeadLookBackLeft.orientation);
        }
      }
      Head.slerpLatch = 1;
    }
  }
  if ((KeyState[208] && ShiftDown()) || in.hat == 208) {
    if (ViewPadlock) {
      slerp = true;
      if (!Head.slerpLatch) {
        for (int i = 0; i < 4; ++i) Head.slerpStart[i] = ViewHeadMain.orientation[i];
        StartSlerp(ViewHeadLookDown.orientation);
      }
      Head.slerpLatch = 1;
    } else {
      ViewHeadTurn(0, -1.0f * s, 0, &HeadYaw, &HeadPitch);
      HeadPitch = Wrap(HeadPitch);
      PitchLimit(true);
    }
  } else {
    Head.slerpLatch = 0;
  }
  float Y = Wrap(HeadYaw), P = Wrap(HeadPitch);
  // Tracking: the offset to the target is turned into the aircraft's axes, and its angles become
  // the head's directly, without increments.
  if (ViewPadlock && ViewTarget && PlayerAircraft && !slerp) {
    float d[3], body[3];
    for (int i = 0; i < 3; ++i) d[i] = ViewTarget->position[i] - PlayerAircraft->position[i];
    MathWorldToBody(PlayerAircraft->attitude, d, body);
    float len = std::sqrt(body[0] * body[0] + body[1] * body[1] + body[2] * body[2]);
    float pitch = body[1] == 0 || len == 0 ? 0 : std::asin(body[1] / len);
    float yaw;
    if (body[0] == 0) yaw = body[2] > 0 ? 0 : 3.14159f;
    else if (body[2] == 0) yaw = body[0] > 0 ? kPi / 2 : -kPi / 2;
    else yaw = std::atan2(body[0], body[2]);
    pitch = Wrap(pitch), yaw = Wrap(yaw);
    // A target beyond the head's reach sends both angles to 0, not to the nearest limit: at yaw
    // 3.0 the pilot looks straight ahead.
    if ((pitch > kPitchUp && pitch < kPi) || (pitch > kPi && pitch < kPitchDown) || (yaw > kYawLimit && yaw < kPi) ||
        (yaw > kPi && yaw < kYawLimitLow))
      pitch = yaw = 0;
    Head.padlockPitch = pitch, Head.padlockYaw = yaw;
    ViewHeadSetAngles(&ViewHeadMain, yaw, pitch, 0);
    Y = yaw, P = pitch;
  }
  if (ViewPadlock && ViewTarget && slerp) {
    // Dividing by the angle keeps the turning speed even: with an angle of 3 and a step of 0.02,
    // progress grows by 0.01. A zero angle counts as arrived, which avoids the division.
    if (Head.slerpAngle == 0) Head.slerpProgress = 1;
    else Head.slerpProgress += 1.5f * SimClock.scaledStep / Head.slerpAngle;
    if (Head.slerpProgress > 1) Head.slerpProgress = 1;
    float o[4], angles[3];
    QuatSlerp(o, Head.slerpStart, Head.slerpTarget, Head.slerpProgress);
    QuatToEuler(angles, o);
    ViewHeadSetAngles(&ViewHeadMain, angles[0], angles[1], 0);
    Y = angles[0], P = angles[1];
  }
  HeadPitch = Wrap(P);
  HeadYaw = Wrap(Y);
}

// Held keypad keys set the head afresh at each call, straight from the table and without a glide.
// Once they are up, the second half puts the head back, unless sticky keys are on.
void ViewNumpadLook() {
  Head.lookKeyMask = Head.lookKeyUpDown = 0;
  const AIPilot* pilot = PlayerPilot();
  if (TriggerCinemaFlag || DynEditActive || !pilot || !AIPilotIsActive(pilot) || pilot->state == 14 || pilot->state == 15)
    return;
  // With Shift, Ctrl or Alt down the keypad is not read and lookKeysHeld keeps its value, so a
  // look in progress is not ended by pressing a modifier.
  bool modifier = KeyState[42] || KeyState[54] || KeyState[29] || KeyState[157] || KeyState[56] || KeyState[184];
  if (!modifier) {
    constexpr struct { int scan; uint32_t bit; } keys[] = {{79, 1}, {80, 2}, {81, 4}, {75, 8}, {77, 32},
                                                           {71, 64}, {72, 128}, {73, 256}};
    for (const auto& k : keys)
      if (KeyState[k.scan]) Head.lookKeyMask |= k.bit;
    if (KeyState[76]) Head.lookKeyUpDown |= 16;
    if (KeyState[82]) Head.lookKeyUpDown |= 512;
    if (!Head.lookKeyMask && !Head.lookKeyUpDown) {
      Head.lookKeysHeld = 0;
    } else {
      ViewedEntity = PlayerAircraft;
      ViewMain.mode = 6;
      ViewMain.velocityValid = 0;
      HudTextSetStatus(HudText, " ", 3.0f);
      HeadYaw = 0;
      for (const LookRow& row : kLookKeyTable)
        if (row.bits == Head.lookKeyMask) {
          HeadYaw = row.yaw;
          Head.lookActive = 1;
          break;
        }
      // Key 5 (16) raises a sideways look by 45 degrees and alone looks almost straight up; key 0
      // (512) looks down 30 degrees. Both together (528) match neither test. Key 2 alone looks
      // back and 30 degrees up.
      HeadPitch = 0;
      if (Head.lookKeyUpDown == 16 && Head.lookKeyMask) HeadPitch = 0.7854f, Head.lookActive = 1;
      else if (Head.lookKeyUpDown == 16) HeadPitch = 1.48f, Head.lookActive = 1;
      else if (Head.lookKeyUpDown == 512) HeadPitch = -0.5236f, Head.lookActive = 1;
      else if (Head.lookKeyMask == 2) HeadPitch = 0.5236f, Head.lookActive = 1;
      ViewHeadSetAngles(&ViewHeadMain, HeadYaw, HeadPitch, 0);
      Head.lookKeysHeld = 1;
    }
  }
  if (Head.lookActive && !Head.lookKeysHeld && !ConfigValues.useStickyViewKeys) {
    // A look that was already straight ahead in the shown cockpit ends without a sound or message.
    if (HeadYaw == 0 && HeadPitch == 0 && ViewMain.mode == 6 && CockpitShown) {
      Head.lookActive = 0;
      return;
    }
    SfxPlayEffect(kSfxCtrlSwitch, PlayerAircraft, 0);
    // The look forced mode 6, so without a cockpit the mode has to go back to 11 here.
    if (CockpitShown) {
      ViewMain.mode = 6, ViewMain.velocityValid = 0, ViewedEntity = PlayerAircraft;
      HudTextSetStatus(HudText, "Cockpit", 3.0f);
    } else if (ViewMain.mode != 11) {
      ViewMain.mode = 11, ViewMain.velocityValid = 0, ViewedEntity = PlayerAircraft;
      HudTextSetStatus(HudText, "No Cockpit", 3.0f);
    }
    HeadYaw = HeadPitch = 0;
    ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
    Head.lookActive = 0;
  }
}

// Test hooks: the snap-look state.
uint32_t ViewLookActive() { return Head.lookActive; }
// Clears only this module's record; HeadYaw, HeadPitch and ViewHeadMain keep their values.
void ViewHeadForget() { Head = HeadModule{}; }
