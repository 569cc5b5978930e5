// The shell's services that the mission screens call: the screen header and footer, the
// mission start, the movies and the debriefing flag.
#pragma once

#include <cstdint>

#include "gui/gui.h"

// NOT YET BUILT: stand-ins until the front end's shell lands (see standin_shellcalls.cpp).
// The header bar {0, 0, 800, 40} and the footer bar {0, 460, 800, 600} of a screen.
GuiWindow* ShellCreateHeader(GuiWindow* parent);
GuiWindow* ShellCreateFooter(GuiWindow* parent);
// Leaves the shell and starts the mission in that file.
void ShellStartMission(const char* missionFile);
// Plays the movie full screen and returns when it ends.
void ShellPlayMovie(const char* name);
// Set by the campaign start: the front end opens the debriefing when it is entered again.
extern int32_t DebriefPending;

// Stand-in only: the mission file and the movie last asked for ("" before the first), which
// the tests and the data kit read.
extern char ShellStandinStartedMission[260];
extern char ShellStandinPlayedMovie[260];
