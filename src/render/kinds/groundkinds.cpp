// The ground family of kind callbacks (vehicles and guns, buildings and bridges, scenery,
// rockets and rounds, each asked of its own module) and the default part filter they share.
#include "render/kinds/groundkinds.h"

#include "render/partfilter.h"
#include "world/entity.h"

int PartFilterDefault(PartPostFn*, Entity*, ModelNode*, int pass) { return pass == 0 ? 0 : 1; }

const KindCallbacks* GroundKindCallbacksOf(uint32_t subtype) {
  switch (subtype & 0xF000u) {
    case kClassVehicle: return VehicleKindCallbacksOf(subtype);
    case kClassStructure: return StructureKindCallbacksOf(subtype);
    default: return SceneryKindCallbacksOf(subtype);
  }
}
