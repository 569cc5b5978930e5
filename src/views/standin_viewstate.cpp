// NOT YET BUILT: the second target.
#include "views/viewstate.h"

Entity* ViewSecondTarget = nullptr;
