// A per-test temporary installation written by the data kit, mounted through the resource
// file system, with the session's shape pools ready.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/world_copy.h"
#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/datakit.h"
#include "render/model.h"
#include "support/tempdir.h"

namespace worldtest {

namespace fs = std::filesystem;

// The data kit's sample installation as the current folder, its DATA folder mounted.
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::UniqueTempDir("worlddata");
    saved_ = fs::current_path();
    fs::current_path(dir_);
    ASSERT_EQ(MemInit(), 1);
    Prepare();
    ResMount("DATA\\*.*");
  }
  // Lays out the files before the mount; the whole sample world by default.
  virtual void Prepare() { testsupport::WriteSampleWorld(dir_); }
  void MakeShapePools() {
    PoolSimShapeData = PoolCreateFixed(sizeof(Model), 100, 0);
    PoolSimShapeOther = PoolCreate(0);
  }
  void TearDown() override {
    ResShutdown();
    MemShutdown();
    PoolSimShapeData = PoolSimShapeOther = nullptr;
    fs::current_path(saved_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, saved_;
};

}  // namespace worldtest

#include "app/config.h"
#include "world/netdriver.h"
#include "world/classes.h"
#include "world/registry.h"
#include "game/session.h"
#include "world/callnotes.h"
#include "world/types.h"

namespace worldtest {

// The sample world with a live session: pools, registry, fixtures.
class SessionTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    ConfigSetDefaults();
    NetDriver = NetDriverTable{};
    CallNotes().clear();
    SessionReset();
  }
  void TearDown() override {
    if (SessionIsLive()) SessionTeardown();
    NetDriver = NetDriverTable{};
    DataTest::TearDown();
  }
  // An aircraft of the sample entity table, in the air at (x, altitude, z).
  Aircraft* MakeAircraft(const char* typeName, int side, float x, float y, float z) {
    auto* a = EntityNew<Aircraft>();
    a->type = EntityTypeGet(typeName);
    EXPECT_NE(a->type, nullptr) << typeName;
    a->side = side;
    a->position[0] = x, a->position[1] = y, a->position[2] = z;
    EntityAdd(a, 0, -1);
    return a;
  }
  template <class Fn>
  int CountEntities(Fn pick) {
    int n = 0;
    for (Entity* e = EntityFirst(); e; e = EntityNext()) n += pick(e) ? 1 : 0;
    return n;
  }
};

}  // namespace worldtest
