// What the notebook calls of the planner screen, its menus and placement, and of the lobby.
#pragma once

#include <cstdint>

#include "frontend/planner/planner.h"
#include "gui/gui.h"

class Aggregate;
class Aircraft;
class Entity;

// Enables (flags bit 0), disables and checks (bit 1) an item of the planner's menu bar.
void PlannerSetMenuItem(int32_t menuId, int32_t itemId, uint32_t flags);
// A new plane for the flight; null when it has no room.
Entity* PlannerAddPlane(Aggregate* flight);
// Lists every flight (division) among the planner's group icons by name with its id as data;
// without the append flag the list is emptied and "Select From Map" comes first.
int PlannerFillFlightTargets(GuiWindow* list, int append);
int PlannerFillDivisionTargets(GuiWindow* list, int append);
// The local player asks the host of a network game for an aircraft.
void LobbyRequestPlane(Aircraft* aircraft);
// 1 while a network game is being set up.
int NotebookNetworkGame();
