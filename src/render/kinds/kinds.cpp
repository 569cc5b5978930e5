// The kind callbacks of a sub-type: the aircraft family answers for class 0x1000, the ground
// family for every other class.
#include "render/kindcallbacks.h"

const KindCallbacks* KindCallbacksOf(uint32_t subtype) {
  if ((subtype & 0xF000u) == kClassAircraft) return AircraftKindCallbacksOf(subtype);
  return GroundKindCallbacksOf(subtype);
}
