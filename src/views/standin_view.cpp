// NOT YET BUILT: stand-in for the views until they land.
#include "views/view.h"

void ViewSelectFront() {}
