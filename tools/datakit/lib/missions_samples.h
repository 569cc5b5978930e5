// Data kit: the sample mission files, in the full and quick writers' own text.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace datakit {

// {file name, text} of every sample mission the data kit lays into MISSIONS.
const std::vector<std::pair<std::string, std::string>>& SampleMissions();
// A free flight of the player's flight of `type` over the sample ground (the reference viewer's
// test flights and its fly-now mission).
std::string TestFlightMission(const char* type, const char* loadout);

}  // namespace datakit
