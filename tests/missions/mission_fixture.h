// One session on the data kit's sample world for the whole program; every test starts from a
// fresh session reset and writes its small files into a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "datakit/lib/terrain_scene.h"
#include "game/session.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "world/classes.h"
#include "world/registry.h"

namespace missiontest {

namespace fs = std::filesystem;

datakit::SampleWorldSession& World();

class MissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World();
    SessionReset();
    dir_ = fs::current_path() / ("t-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static Entity* ByKey(int key) { return EntityFindByKey(key); }
  static int TriggerCount() {
    int n = 0;
    for (TriggerNode* t = MissionTriggers ? MissionTriggers->list : nullptr; t; t = t->next) n++;
    return n;
  }
  fs::path dir_;
};

// A mission file around the given blocks.
inline std::string Mission(const std::string& blocks) { return ".Mission 0.1\n" + blocks + "\n.EndMission\n"; }

inline std::string Plane(const std::string& type, int key, const std::string& extra = "") {
  return ".Entity .TypeName " + type + " .TagIdentifier " + std::to_string(key) + " .PlaneAI 0 " + extra +
         " .EndEntity\n";
}

}  // namespace missiontest
