// NOT YET BUILT: stand-in for the front end's display objects until the shell lands; callers
// (and tests) fill it.
#include "frontend/display.h"

DisplaySurfaces ShellDisplay;
