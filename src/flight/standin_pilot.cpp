// NOT YET BUILT: the pilot commands; until they land the auto trim stays off.
#include "flight/pilot.h"

int AutoTrimFlag = 0;
