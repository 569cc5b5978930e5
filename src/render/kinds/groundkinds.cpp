// The ground family of kind callbacks: vehicles and guns, buildings and bridges, scenery,
// rockets and rounds, each asked of its own module.
#include "render/kinds/groundkinds.h"

#include "world/entity.h"

const KindCallbacks* GroundKindCallbacksOf(uint32_t subtype) {
  switch (subtype & 0xF000u) {
    case kClassVehicle: return VehicleKindCallbacksOf(subtype);
    case kClassStructure: return StructureKindCallbacksOf(subtype);
    default: return SceneryKindCallbacksOf(subtype);
  }
}
