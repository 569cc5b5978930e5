// NOT YET BUILT: stand-in for the graphics layer's display-mode requests until it lands.
#include "gx/modereq.h"

void GXWindowThreadModeRequest(GXModeRequest*) {}
