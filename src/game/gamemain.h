// The game's main function: initialisation, main loop and shutdown.
#pragma once

#include <cstdint>

extern uint32_t ScreenSaverWasOn;  // the screen saver was on at start and the game switched it off

// The mission a trigger action scheduled (PendingMissionName, app/gameflags.h), read at the start of
// a pass of the main loop, its groups and triggers made ready; 1 when it was read (else
// MissionReadFault says why).
int LoadPendingMission();

// 0 after a normal shutdown; 4 or 5 when the keyboard or the mouse cannot be set up.
int GameMain();
// Sets the start flags of app/gameflags.h from the command line.
void CmdLineParse(int argc, char** argv);

// The parts of GameMain after its initialisation, for the game thread's own use and tests.
void GameMainLoop();   // until the exit state is on top or the run flag is cleared
void GameShutdown();   // saving, closing splash, release, screen saver
// A set-up failure that the game cannot go on from: release what was started, restore the
// screen saver, report the reason; answers `code`.
int GameSetupFailed(int code, const char* reason);
