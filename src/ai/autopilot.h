// The player's autopilot.
#pragma once

extern int AutopilotFlag;  // while set, the player's aircraft is flown by its AI pilot
