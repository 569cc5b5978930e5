// NOT YET BUILT: stand-in for the autopilot until the AI lands.
#include "ai/autopilot.h"

int AutopilotFlag = 0;
