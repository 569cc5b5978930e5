// Data kit: the aircraft models, one per aircraft kind, with the node names that the part
// services and the aircraft kinds' callbacks look for.
#pragma once

#include <cstdint>

#include "datakit/lib/models.h"

namespace datakit {

// The model of an aircraft kind (0x1000 ..); any other number gets the P-51's shape.
ModelDesc AircraftModel(uint32_t kind);
// The pieces an aircraft breaks into: a fighter's parts without its markings.
ModelDesc AircraftFragmentModel();

}  // namespace datakit
