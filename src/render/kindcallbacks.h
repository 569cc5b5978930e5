// The callbacks of an entity kind that the visual set-up binds: draw, part animation, part
// filter and damage effects (null members keep the set-up's defaults).
#pragma once

#include <cstdint>

#include "world/entity.h"

struct KindCallbacks {
  EntityDrawFn draw;
  EntityAnimateFn animate;
  EntityPartFilterFn filter;
  EntityEffectsFn effects;
};

// The callbacks of the kind module of that subtype, or null when it has none.
const KindCallbacks* KindCallbacksOf(uint32_t subtype);
// The node callback of the aircraft fragments' tree drawing.
int FragmentNodeFilter(void* owner, ModelNode* node);

// The two families of kind modules that KindCallbacksOf asks: the aircraft (class 0x1000) and
// everything else drawn on or near the ground (vehicles, guns, structures, scenery, rockets).
const KindCallbacks* AircraftKindCallbacksOf(uint32_t subtype);
const KindCallbacks* GroundKindCallbacksOf(uint32_t subtype);
