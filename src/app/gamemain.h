// The game's main function: initialisation, main loop and shutdown.
#pragma once

#include <cstdint>

extern uint32_t ScreenSaverWasOn;  // the screen saver was on at start and the game switched it off
extern uint8_t StartHostFlag;      // 1 after "-h", 2 after "-s"
extern uint8_t StartMissionFlag;   // 1 after "-m"
extern uint8_t QuitAfterFlight;    // the program ends after the flight instead of returning to the shell
extern uint32_t PendingMissionLoad;     // a mission was scheduled by a trigger action
extern char PendingMissionName[260];    // its file name

// The mission a trigger action scheduled, read at the start of a pass of the main loop, its
// groups and triggers made ready; 1 when it was read (else MissionReadFault says why).
int LoadPendingMission();

// 0 after a normal shutdown; 4 or 5 when the keyboard or the mouse cannot be set up.
int GameMain();
void CmdLineParse(int argc, char** argv);

// The parts of GameMain after its initialisation, for the game thread's own use and tests.
void GameMainLoop();   // until the exit state is on top or the run flag is cleared
void GameShutdown();   // saving, closing splash, release, screen saver
// A set-up failure that the game cannot go on from: release what was started, restore the
// screen saver, report the reason; answers `code`.
int GameSetupFailed(int code, const char* reason);
