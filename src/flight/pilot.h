// The pilot commands in flight: the key commands that act on the player's aircraft and on the
// running flight (end, pause, text overlay, revive, autopilot, flaps, auto trim, jettison, gun
// selection, weapon mode, throttle presets), and the end of a flight.
#pragma once

// Key-command ids of the pilot commands.
enum PilotCommand : int {
  kCmdAutoPilotToggle = 29,
  kCmdFlapRetract = 31,
  kCmdFlapExtend = 32,
  kCmdStabilityToggle = 33,
  kCmdRevivePlane = 40,
  kCmdJetisonWeapons = 43,
  kCmdSwitchGuns = 44,
  kCmdSwitchWeapons = 45,
  kCmdQuitFlight = 49,
  kCmdTextOnOffToggle = 54,
  kCmdZeroThrottle = 85,
  kCmdQuarterThrottle = 86,
  kCmdHalfThrottle = 87,
  kCmdThreeQuarterThrottle = 88,
  kCmdFullThrottle = 89,
  kCmdStopTime = 105,
};

// 1 while the player's aircraft flies with the assisted control law ("Auto Trim On"); kept for
// the whole run of the program.
extern int AutoTrimFlag;
// 1 while the autopilot flies the player's aircraft (key command 29, only while the pilot is
// active); cleared at every session reset and pending mission.
extern int AutopilotFlag;
// The time scale in force when the pause began.
extern float PilotSavedTimeScale;

// Tests every pilot command against one key event.
void PilotHandleKey(int scan, int shift, int ctrl, int alt);
void PilotFlapsDown();  // one flap stage down, within the flap speed limits
void PilotFlapsUp();    // flaps fully up
// Puts the player's aircraft back in the air, whole, when the setting PlayerRevive is on.
void PilotRevive();
// Ends the flight: the leave state goes on the game-state stack once.
void FlightRequestExit();
// The gun and weapon-mode readouts of the player's aircraft; once per frame.
void PilotShowWeaponStatus();
