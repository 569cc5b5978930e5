// The screens the shell's mode screens and hot spots open that are built elsewhere: the
// single-mission list, the campaign screen, the quick-mission set-up, the reference viewer and
// its launchers, the game options and the network connect screen.
#pragma once

#include <cstdint>

#include "gui/gui.h"
// The single-mission list (MissionTypeDialog) and the quick-mission set-up
// (QuickSetupScreenCreate) are the mission screens'.
#include "missions/browser.h"
#include "missions/quicksetup.h"

// Builds the campaign selection screen on the root: 1, or 0 when a label cannot be made
// (frontend/campaignselect.h).
int CampaignScreenCreate(GuiWindow* root);

// The reference viewer on a topic (0..11); the fly-now launcher of the info room; the flag a
// test flight sets, which the shell reads and clears.
void RefViewerOpen(int topic);
void FlyNowStart();
extern int32_t RefTestFlightFlag;

// The game options over the parent.
int OptionsOpen(GuiWindow* parent);

// The network connect screen built on the mode screen's root; its result.
int32_t NetConnectScreen(GuiWindow* root);

// The mission planner screen's root handler, its mission load and its menu bar pointer.
int32_t PlannerScreenProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int PlannerLoadMission(GuiWindow* root, const char* name, int flags);
extern void* PlannerMenuBar;
