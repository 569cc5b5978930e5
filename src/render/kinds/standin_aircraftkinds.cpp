// NOT YET BUILT: the aircraft kind modules; until they land every aircraft keeps the default
// draw and filter of its visual set-up.
#include "render/kindcallbacks.h"

const KindCallbacks* AircraftKindCallbacksOf(uint32_t) { return nullptr; }
