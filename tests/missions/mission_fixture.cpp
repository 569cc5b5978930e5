#include "mission_fixture.h"

#include "support/tempdir.h"
#include "support/world_copy.h"

namespace missiontest {

datakit::SampleWorldSession& World() {
  // The world is copied from the one the program's first test wrote (each test is a process).
  static datakit::SampleWorldSession* world = [] {
    fs::path dir = testsupport::UniqueTempDir("test-missions");
    testsupport::WriteSampleWorld(dir);
    auto* w = new datakit::SampleWorldSession;
    w->Open("test-missions", -1, dir);
    return w;
  }();
  return *world;
}

namespace {
// The session's folder goes when the program ends.
struct Cleanup : ::testing::Environment {
  void TearDown() override {
    fs::path dir = World().dir;
    World().Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);
}  // namespace

}  // namespace missiontest
