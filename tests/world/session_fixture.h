// A per-test temporary installation written by the data kit, mounted through the resource
// file system, with the session's shape pools ready.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "app/mem.h"
#include "app/res.h"
#include "render/model.h"
#include "datakit/lib/datakit.h"

namespace worldtest {

namespace fs = std::filesystem;

inline fs::path TempDir(const char* tag) {
  static std::atomic<int> counter{0};
  fs::path dir = fs::temp_directory_path() /
                 ("kq7-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The data kit's sample installation as the current folder, its DATA folder mounted.
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir("worlddata");
    saved_ = fs::current_path();
    fs::current_path(dir_);
    ASSERT_EQ(MemInit(), 1);
    Prepare();
    ResMount("DATA\\*.*");
  }
  // Lays out the files before the mount; the whole sample world by default.
  virtual void Prepare() { datakit::WriteWorld(dir_); }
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
