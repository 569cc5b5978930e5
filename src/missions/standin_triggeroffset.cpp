// NOT YET BUILT: the trigger services; until they land the offset is taken along the heading.
#include <cmath>

#include "missions/triggeroffset.h"
#include "world/entity.h"

void TriggerOffsetByBearing(float out[3], Entity* e, float bearing, float distance) {
  float h = e->attitude[0] + bearing;
  out[0] = e->position[0] + std::sin(h) * distance;
  out[1] = e->position[1];
  out[2] = e->position[2] + std::cos(h) * distance;
}
