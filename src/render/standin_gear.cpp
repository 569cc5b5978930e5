// NOT YET BUILT: the gear legs' own rates and sounds by kind; until the part services land
// every leg moves at one rate and silently.
#include "app/clock.h"
#include "render/gear.h"
#include "world/classes.h"

void PartGearStep(Aircraft* a) {
  float move = 12.3f * SimClock.scaledStep * 0.87f;
  for (float& p : a->gearPosition) {
    if (a->gearCommand == 1 && p > 0) p = p - move < 0 ? 0 : p - move;
    if (a->gearCommand == 0 && p < 100) p = p + move > 100 ? 100 : p + move;
  }
}
