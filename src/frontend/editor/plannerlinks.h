// What the notebook calls of the planner screen, its menus and placement, and of the lobby.
#pragma once

#include <cstdint>

#include "frontend/planner/planner.h"
#include "frontend/planner/plannerscreen.h"
#include "gui/gui.h"

class Aircraft;

// The local player asks the host of a network game for an aircraft.
void LobbyRequestPlane(Aircraft* aircraft);
// 1 while a network game is being set up.
int NotebookNetworkGame();
