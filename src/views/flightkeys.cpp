// The keyboard flight controls: fire keys, stick, rudder and throttle keys, the seat offsets
// of the virtual cockpit, the zoom of the external cameras and the device-information key.
#include <cmath>
#include <ctime>

#include "flight/pilot.h"
#include "ai/controllers.h"
#include "app/clock.h"
#include "app/config.h"
#include "flight/weapons.h"
#include "missions/mission.h"
#include "sky/vfx.h"
#include "sound/sfx.h"
#include "views/input.h"
#include "views/keys.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/entity.h"
#include "world/registry.h"
#include "world/types.h"

// The P-47's and the Fw 190's rows are the configuration file's seat settings.
float (&SeatOffsetTable)[7][3] = ConfigValues.seatOffsets;
// Nonzero after the held secondary-fire key has fired a selection for which WeaponShowSelected did
// not return 1. It blocks further shots from the same hold until FlightKeysFrame finds the key up.
uint32_t SecondaryFireLatch = 0;

namespace {

// These are command numbers for KeyCommandHeld and KeyCommandPressed, not keyboard scan codes.
enum : int {
  kCmdFireSecondary = 46, kCmdFireMain = 47, kCmdZoomIn = 51, kCmdZoomOut = 52,
  kCmdIncreaseThrottle = 83, kCmdDecreaseThrottle = 84, kCmdRudderLeft = 90, kCmdRudderRight = 91,
  kCmdRollRight = 92, kCmdRollLeft = 93, kCmdPullUp = 94, kCmdPushDown = 95, kCmdResetSeat = 96,
  kCmdSeatForward = 97, kCmdSeatBack = 98, kCmdSeatUp = 99, kCmdSeatDown = 100, kCmdSeatLeft = 101,
  kCmdSeatRight = 102, kCmdFontTest = 120,
};
constexpr int kSfxKeypress = 2;

int32_t WallClockSeconds() { return static_cast<int32_t>(std::time(nullptr)); }

bool Held(int command) { return KeyCommandHeld(command) != 0; }

// The seat row of the player's aircraft, or null outside the virtual cockpit.
float* SeatRow() {
  if (ViewMain.mode != 6 || !PlayerAircraft) return nullptr;
  uint32_t type = PlayerAircraft->type ? PlayerAircraft->type->subtype : 0;
  // Asking for the row also plays the key sound, so each adjustment should call SeatRow once and
  // keep the pointer.
  SfxPlayEffect(kSfxKeypress, PlayerAircraft, 0);
  return SeatOffsetTable[SeatOffsetIndex(type)];
}

}  // namespace

// Rows do not follow the order of the type codes: 4097 gives row 4 while 4098 gives row 0. An
// aircraft without a type arrives here as 0 and takes row 1.
int SeatOffsetIndex(uint32_t typeCode) {
  switch (typeCode) {
    case 4098: return 0;  // P-47
    case 4100: return 2;  // Me 262
    case 4099: return 3;  // Bf 109
    case 4097: return 4;  // P-38
    case 4101: return 5;  // Fw 190
    case 4108: return 6;  // Spitfire
    default: return 1;    // P-51 and every other type
  }
}

void SeatOffsetReset() {
  if (float* row = SeatRow()) {
    HeadYaw = HeadPitch = 0;
    ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
    // The row lies inside ConfigValues.seatOffsets, so this clears the configured seat for that
    // aircraft type, not a temporary copy.
    row[0] = row[1] = row[2] = 0;
  }
}
// Column 0 is forward, 1 is up and 2 is right. The step is fixed per call and not scaled by time,
// so ten frames with the key held move the seat by 0.1.
void SeatOffsetForward() {
  if (float* row = SeatRow()) row[0] += 0.01f;
}
void SeatOffsetBack() {
  if (float* row = SeatRow()) row[0] -= 0.01f;
}
void SeatOffsetLeft() {
  if (float* row = SeatRow()) row[2] -= 0.004f;
}
void SeatOffsetRight() {
  if (float* row = SeatRow()) row[2] += 0.004f;
}

// Weapons and stick need an active pilot, the autopilot off and a nonzero time scale. Seat and
// zoom keys are read outside that test and work without it.
void FlightKeysFrame() {
  if (TriggerCinemaFlag || !PlayerAircraft) return;
  FlightInput* in = FlightInputVector();
  Aircraft* player = PlayerAircraft;
  if (AIPilotIsActive(static_cast<const AIPilot*>(player->ai)) && AutopilotFlag == 0 && SimClock.timeScale != 0.0f) {
    WeaponBlock* weapons = player->GetWeapons();
    if (Held(kCmdFireMain) && weapons) {
      weapons->gunReadoutUntil = WallClockSeconds() + 3;
      if (weapons->gunSelection == 0) WeaponTriggerGroup0(weapons);
      else WeaponTriggerAllGuns(weapons);
      WeaponFireGuns(weapons);
    }
    if (Held(kCmdFireSecondary)) {
      if (weapons) {
        // A return of 1 lets the selection fire on every frame of the hold; any other value gives
        // one shot per press through the latch.
        if (WeaponShowSelected(weapons) == 1) {
          weapons->modeReadoutUntil = WallClockSeconds() + 3;
          WeaponFireSelected(weapons);
        } else if (!SecondaryFireLatch) {
          weapons->modeReadoutUntil = WallClockSeconds() + 3;
          WeaponFireSelected(weapons);
          SecondaryFireLatch = 1;
        }
      }
    } else {
      SecondaryFireLatch = 0;
    }
    // Where opposite keys are held together the later line wins: rudder right, roll left and push
    // down.
    if (Held(kCmdRudderLeft)) in->rudder = -256;
    if (Held(kCmdRudderRight)) in->rudder = 256;
    if (Held(kCmdRollRight)) in->roll = 256;
    if (Held(kCmdRollLeft)) in->roll = -256;
    if (Held(kCmdPullUp)) in->pitch = 256;
    if (Held(kCmdPushDown)) in->pitch = -256;
    if (!JoystickThrottleAssigned()) {
      if (Held(kCmdIncreaseThrottle)) {
        // More throttle means a smaller number, with full at -256. Truncation goes toward zero: 0
        // becomes -25, then -50, and -240 would reach -265 and is held at -256.
        int32_t t = static_cast<int32_t>(std::trunc(in->throttle - 25.6));
        in->throttle = t < -256 ? -256 : t;
      }
      if (Held(kCmdDecreaseThrottle)) {
        int32_t t = static_cast<int32_t>(std::trunc(in->throttle + 25.6));
        in->throttle = t > 256 ? 256 : t;
      }
    }
  }
  // Reset takes precedence over seat up in the same frame, but the other seat keys below still
  // apply after it.
  if (Held(kCmdResetSeat)) {
    SeatOffsetReset();
  } else if (Held(kCmdSeatUp)) {
    if (float* row = SeatRow()) row[1] += 0.01f;
  }
  if (Held(kCmdSeatDown))
    if (float* row = SeatRow()) row[1] -= 0.01f;
  if (Held(kCmdSeatForward)) SeatOffsetForward();
  if (Held(kCmdSeatBack)) SeatOffsetBack();
  if (Held(kCmdSeatLeft)) SeatOffsetLeft();
  if (Held(kCmdSeatRight)) SeatOffsetRight();
  float dt = SimClock.step;
  if (Held(kCmdZoomIn)) {
    // Zoom is proportional and scaled by the simulation step: with a step of 0.05 the factor is
    // 1.1, so 100 becomes about 90.9, and zooming out at the same step returns it to 100.
    CameraDistance = CameraDistance / (2 * dt + 1);
    if (CameraDistance < 15) CameraDistance = 15;
  }
  if (Held(kCmdZoomOut)) {
    CameraDistance = CameraDistance * (2 * dt + 1);
    if (CameraDistance > 4000) CameraDistance = 4000;
  }
}

void DeviceInfoKey(int scan, int shift, int ctrl, int alt) {
  if (KeyCommandPressed(kCmdFontTest, scan, shift, ctrl, alt)) VfxToggleDeviceInfo();  // the flag the overlay reads
}
