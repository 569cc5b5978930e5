// The data kit's combat scenes at a long step: the P-51 of the armour scene attacks the
// Panzers from its armed waypoint with its guns.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "datakit/lib/fly.h"
#include "support/sample_world.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

class FlyCombat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("combatworld"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
};

// The scene's P-51 circled the field on plain waypoints and never fired; from its armed
// waypoint it comes down on the Panzers and strafes them.
TEST_F(FlyCombat, TheArmourScenesP51StrafesThePanzers) {
  datakit::FlyOptions o;
  o.api = 0;
  o.width = 80, o.height = 60;
  o.step = 0.2f;
  o.seconds = 120;  // its first pass comes at about 85 s
  o.scene = "armour";
  fs::path out = testsupport::UniqueTempDir("armour") / "last.bmp";
  o.out = out;
  o.world = testsupport::SampleWorldOnce::Folder();
  std::vector<std::string> lines;
  o.trackSink = [&](const std::string& line) { lines.push_back(line); };
  std::string error;
  ASSERT_TRUE(datakit::RunFly(o, nullptr, &error)) << error;
  long fired = -1;
  for (const std::string& line : lines) {
    if (line.rfind("rounds ", 0) != 0 || line.find("type=P51") == std::string::npos) continue;
    fired = std::stol(line.substr(line.find("fired=") + 6));
  }
  EXPECT_GT(fired, 0) << "the P-51's rounds";
  std::error_code ec;
  fs::remove_all(out.parent_path(), ec);
}

}  // namespace
