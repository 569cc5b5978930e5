// Data kit: the world data files "airbases.dat", "bridges.dat" and "demobuildings.dat" of the
// sample world, with airbases, bridges and towns placed on and around the sample tiles.
#pragma once

#include <string>

#include "datakit/lib/datakit.h"

namespace datakit {

std::string AirbasesText();
std::string BridgesText();
std::string BuildingsText();
// The sample town on the sample tiles and its building lines.
constexpr const char* kSampleTown = "Liege";
constexpr int kSampleTownBuildings = 40;

}  // namespace datakit
