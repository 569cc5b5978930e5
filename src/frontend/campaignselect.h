// The campaign selection screen: the mode screen of kind 13. It lists the campaigns, shows the
// selected one's progress and next mission and starts that mission (the missions' campaign
// services, missions/campaignscreen.h, do the showing and the start).
#pragma once

#include <cstdint>

#include "gui/gui.h"

constexpr int32_t kCampaignSideAllied = 110, kCampaignSideAxis = 111;

// Builds the screen on the mode screen's root: 1, or 0 when one of its labels cannot be made.
int CampaignScreenCreate(GuiWindow* parent);
