// What the notebook calls of the planner screen, its menus and placement, and of the lobby.
#pragma once

#include <cstdint>

#include "frontend/planner/planner.h"
#include "frontend/planner/plannerscreen.h"
#include "gui/gui.h"

#include "multi/lobby.h"

// 1 while a network game is being set up.
int NotebookNetworkGame();
