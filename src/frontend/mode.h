// The mode screens of the war room (single mission, campaign, multiplayer, quick mission), the
// frame builders every front-end GUI screen uses, and the launch of a chosen mission.
#pragma once

#include <cstdint>

#include "gui/gui.h"

// The mode screen being shown: 12 single mission, 13 campaign, 14 multiplayer, 15 quick mission;
// 16..19 the connect, lobby, host and join screens (their headers).
extern uint8_t ShellModeKind;

void ShellOpenModeScreen(int kind);
int32_t ShellModeRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// The header bar {0, 0, 800, 40} with the header bitmap of ShellModeKind (none outside 12..19).
GuiWindow* ShellCreateHeader(GuiWindow* parent);
// The footer bar {0, 460, 800, 600}.
GuiWindow* ShellCreateFooter(GuiWindow* parent);
// A one-line label in GUI font 2; 1, or 0 when it cannot be made.
int ShellCreateLabel(GuiWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text,
                     int32_t id, uint32_t style);
// The header bitmap's name of a mode kind; null outside 12..19.
const char* ShellHeaderBitmap(int kind);
// Starts the mission by MissionKind: a quick mission straight into the flight, a single or
// campaign mission on the planner. 1 when it started, 0 when not (a quick mission whose file
// cannot be read stays in the shell with a message box).
int ShellLaunchMission(const char* missionFile);
