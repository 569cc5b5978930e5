// The data kit's sample installation, written once for a test suite, with a live session on it
// for every test: the current folder, the DATA folder mounted, the settings at their defaults.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/config.h"
#include "app/mem.h"
#include "app/res.h"
#include "game/session.h"
#include "support/sample_world.h"
#include "world/callnotes.h"
#include "world/netdriver.h"

namespace flighttest {

namespace fs = std::filesystem;

class FlightWorldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("flightworld"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
  void SetUp() override {
    saved_ = fs::current_path();
    fs::current_path(testsupport::SampleWorldOnce::Folder());
    ASSERT_EQ(MemInit(), 1);
    ResMount("DATA\\*.*");
    ConfigSetDefaults();
    NetDriver = NetDriverTable{};
    CallNotes().clear();
    SessionReset();
  }
  void TearDown() override {
    if (SessionIsLive()) SessionTeardown();
    NetDriver = NetDriverTable{};
    ResShutdown();
    MemShutdown();
    PoolSimShapeData = PoolSimShapeOther = nullptr;
    fs::current_path(saved_);
  }
  fs::path saved_;
};

}  // namespace flighttest
