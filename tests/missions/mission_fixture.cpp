#include "mission_fixture.h"

namespace missiontest {

datakit::SampleWorldSession& World() {
  static datakit::SampleWorldSession* world = [] {
    auto* w = new datakit::SampleWorldSession;
    w->Open("test-missions");
    return w;
  }();
  return *world;
}

namespace {
// The session's folder goes when the program ends.
struct Cleanup : ::testing::Environment {
  void TearDown() override { World().Close(); }
};
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);
}  // namespace

}  // namespace missiontest
