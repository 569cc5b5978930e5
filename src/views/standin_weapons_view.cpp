// NOT YET BUILT: the pop-up window's placement; until it lands the weapon readouts sit at the
// bottom right.
#include "views/view.h"

int ViewReadoutPosition() { return 0; }
