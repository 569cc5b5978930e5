// The campaign screen's list, its two text windows (progress and briefing) and its start.
#pragma once

#include <cstdint>

#include "gui/gui.h"

// The controls the campaign screen shows its campaign in; whoever builds the screen binds them
// (CampaignScreenBind) before filling the list.
struct CampaignScreenControls {
  GuiWindow* list;      // the campaign list (row data: the campaign index)
  GuiWindow* status;    // "Missions Completed" / "Missions Remaining"
  GuiWindow* briefing;  // the next mission's briefing, or "Finished"
  GuiWindow* start;     // the start button (101)
};
extern CampaignScreenControls CampaignScreen;
constexpr int32_t kCampaignStart = 101, kCampaignBack = 100;

void CampaignScreenBind(GuiWindow* list, GuiWindow* status, GuiWindow* briefing, GuiWindow* start);
// Reads every status and campaign file and fills the list: the list's answer to selecting its
// first row.
int32_t CampaignListFill(GuiWindow* list);
// The screen's button handler, chained before a window's own (screenchain::Chain).
int32_t CampaignScreenCommand(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// The list's handler, chained before the list's own (screenchain::Chain).
int32_t CampaignListHandler(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// The progress of campaign `index` into the status window, its next briefing (or "Finished")
// into the briefing window, the start button enabled while missions remain.
void CampaignShowStatus(int index);
