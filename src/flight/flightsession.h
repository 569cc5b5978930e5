// Flight-session values that the session reset puts back before every mission.
#pragma once

extern int PlayerReviveCount;  // revives of the player's aircraft in the current mission
