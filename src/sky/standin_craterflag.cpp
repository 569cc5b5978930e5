// NOT YET BUILT: the crater table's initialised flag; until the craters land it is only noted.
#include "sky/vfx.h"
#include "world/standin_calls.h"

void CraterTableReset() { StandinCall("CraterTableReset"); }
