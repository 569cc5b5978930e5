// Data kit: `datakit quick` generates a quick mission from KEY=VALUE choices as the set-up
// screen would fill them, and `datakit campaign` plays a campaign's results as debriefings.
#pragma once

namespace datakit {

int QuickMain(int argc, char** argv);
int CampaignMain(int argc, char** argv);
// `datakit screens [--world W] OUT_DIR`: the mission screens walked through (screens.cpp).
int ScreensMain(int argc, char** argv);

}  // namespace datakit
