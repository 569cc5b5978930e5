// The data kit's sample missions: every aircraft a player flies (the one marked as the player,
// and every aircraft of a mission with slots for other players) starts over the sample ground,
// well inside its edges, so the ground lies under and behind the start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "datakit/lib/missions_samples.h"
#include "datakit/lib/terrain.h"
#include "world/terrain.h"

namespace {

TEST(SampleMissions, ThePlayersStartWellInsideTheSampleGround) {
  // Tile t spans (t - 1) to t tile sizes.
  const float x0 = (datakit::kSampleTileX0 - 1) * TerrainTileSize, x1 = datakit::kSampleTileX1 * TerrainTileSize;
  const float z0 = (datakit::kSampleTileZ0 - 1) * TerrainTileSize, z1 = datakit::kSampleTileZ1 * TerrainTileSize;
  constexpr float kMargin = 500;
  int players = 0;
  for (const auto& [name, text] : datakit::SampleMissions()) {
    SCOPED_TRACE(name);
    const bool slots = text.find(".Slave") != std::string::npos;
    std::istringstream in(text);
    std::string line;
    bool entity = false, player = false;
    float x = 0, z = 0;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      if (key == ".Entity") entity = true, player = slots, x = z = 0;
      if (!entity) continue;
      if (key == ".IsPlayer") player = true;
      if (key == ".PositionX") words >> x;
      if (key == ".PositionZ") words >> z;
      if (key == ".EndEntity") {
        entity = false;
        if (!player) continue;
        ++players;
        EXPECT_GE(x, x0 + kMargin);
        EXPECT_LE(x, x1 - kMargin);
        EXPECT_GE(z, z0 + kMargin) << "south of the ground's edge at " << z0;
        EXPECT_LE(z, z1 - kMargin);
      }
    }
  }
  EXPECT_GE(players, 10);
}

}  // namespace
