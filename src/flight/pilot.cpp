// The pilot commands' key handler, the end of a flight and the weapon readouts.
#include "flight/pilot.h"

#include <ctime>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/gameflags.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "flight/flightsession.h"
#include "flight/weapons.h"
#include "world/netdriver.h"
#include "sky/hudtext.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "views/input.h"
#include "views/view.h"
#include "views/keys.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

// Turns key events into pilot commands, the general ones first. Quit, pause, text and revive are
// tested at once; after them the handler returns early when time stands still, the pilot is
// inactive, the autopilot flies or the joystick has the throttle, so the order of the tests
// decides which keys work when. Ending a flight only pushes a state, and FlightLeave does the
// teardown when that state runs. The weapon keys set deadlines that the per-frame readout call
// looks at.
int AutoTrimFlag = 0;
int AutopilotFlag = 0;
float PilotSavedTimeScale = 0;
int PlayerReviveCount = 0;

namespace {

constexpr int kSfxCtrlKnob = 8;
constexpr int kSfxCtrlSwitch = 10;

int32_t WallClockSeconds() { return static_cast<int32_t>(std::time(nullptr)); }

void Status(const char* text, float seconds) { HudTextSetStatus(HudText, text, seconds); }
void Click(int effect) { SfxPlayEffect(effect, PlayerAircraft, 0); }

bool PlayerPilotActive() {
  return PlayerAircraft && AIPilotIsActive(PlayerAircraft->ai);
}

}  // namespace

void PilotHandleKey(int scan, int shift, int ctrl, int alt) {
  auto pressed = [&](int command) { return KeyCommandPressed(command, scan, shift, ctrl, alt) != 0; };
  if (pressed(kCmdQuitFlight)) FlightRequestExit();
  if (!NetDriver.Receive && pressed(kCmdStopTime)) {
    // A time scale of zero is itself the mark of a pause: a scale of 2 is saved, set to 0, and put
    // back as 2 by the next press.
    if (SimClock.timeScale == 0.0f) {
      SimClock.timeScale = PilotSavedTimeScale;
      Status(" ", 1.0f);
      SoundResume();
      Click(kSfxCtrlSwitch);
    } else {
      PilotSavedTimeScale = SimClock.timeScale;
      SimClock.timeScale = 0;
      Status("Simulation Paused", 1.0f);
      // The click is started before the sound pauses, and on resuming only after the sound is
      // back.
      Click(kSfxCtrlSwitch);
      SoundPause();
    }
  }
  if (pressed(kCmdTextOnOffToggle) && HudText) {
    if (HudText->hidden == 0)
      HudTextHide(HudText);
    else
      HudTextShow(HudText);
  }
  if (pressed(kCmdRevivePlane)) PilotRevive();
  // Past this gate PlayerAircraft is not null, which the code below relies on.
  if (SimClock.timeScale == 0.0f || !PlayerPilotActive()) return;
  if (pressed(kCmdAutoPilotToggle)) {
    AutopilotFlag = AutopilotFlag ? 0 : 1;
    Status(AutopilotFlag ? "Autopilot On" : "Autopilot Off", 2.0f);
    Click(kSfxCtrlSwitch);
  }
  // Tested after the toggle, so the same key can still switch the autopilot off.
  if (AutopilotFlag == 1) return;
  if (pressed(kCmdFlapRetract)) PilotFlapsUp();
  if (pressed(kCmdFlapExtend)) PilotFlapsDown();
  if (pressed(kCmdStabilityToggle)) {
    AutoTrimFlag = AutoTrimFlag == 1 ? 0 : 1;
    Status(AutoTrimFlag ? "Auto Trim On" : "Auto Trim Off", 2.0f);
    Click(kSfxCtrlKnob);
  }
  WeaponBlock* block = PlayerAircraft->weapons;
  if (pressed(kCmdJetisonWeapons) && block) WeaponJettisonStores(block);
  bool viewingPlayer = ViewedEntity == PlayerAircraft;
  if (viewingPlayer && pressed(kCmdSwitchGuns) && block) {
    // A wall-clock deadline in whole seconds, so it does not depend on the simulation's time
    // scale.
    block->gunReadoutUntil = WallClockSeconds() + 3;
    WeaponToggleGunSelection(block);
    Click(kSfxCtrlSwitch);
  }
  if (viewingPlayer && pressed(kCmdSwitchWeapons) && block) {
    block->modeReadoutUntil = WallClockSeconds() + 3;
    WeaponNextMode(block);
    Click(kSfxCtrlSwitch);
  }
  if (JoystickThrottleAssigned()) return;
  static const struct {
    int command;
    // The word runs backwards, 128 per quarter: 256 - 512 * 0.75 gives -128 for three quarters.
    int32_t word;
  } presets[] = {{kCmdZeroThrottle, 256},
                 {kCmdQuarterThrottle, 128},
                 {kCmdHalfThrottle, 0},
                 {kCmdThreeQuarterThrottle, -128},
                 {kCmdFullThrottle, -256}};
  for (const auto& p : presets)
    if (pressed(p.command)) {
      FlightInputVector()->throttle = p.word;
      Click(kSfxCtrlSwitch);
    }
}

void FlightRequestExit() {
  // Held to one leave state: a trigger's request in one pass and the quit key in the next would
  // stack two, and the leave would then pop the second and the leave state instead of the
  // flight state, leaving the flight under the shell.
  if (StateStackTop(&GameStates) == kStateFlightLeave) return;
  MusicStopAll();
  // FlightLeave reads this flag and then pushes the exit state instead of the shell.
  if (NetDriver.Send) QuitAfterFlight = 1;
  StateStackPush(&GameStates, kStateFlightLeave, FlightLeave, 0);
}

void PilotShowWeaponStatus() {
  if (!PlayerAircraft || !PlayerAircraft->weapons) return;
  WeaponBlock* block = PlayerAircraft->weapons;
  if (block->gunReadoutUntil > 0) WeaponShowGuns(block);
  if (block->modeReadoutUntil > 0) WeaponShowSelected(block);
}
