// The pilot commands' flags that the flight model reads.
#pragma once

// 1 while the player's aircraft flies with the assisted control law ("Auto Trim On"); kept for
// the whole run of the program.
extern int AutoTrimFlag;
