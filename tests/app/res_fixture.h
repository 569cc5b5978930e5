// Shared by the memory, path, resource and packed-file tests: a per-test temporary folder
// (the current folder while the test runs) and the memory and resource systems around it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "support/world_copy.h"
#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/datakit.h"
#include "platform/files.h"
#include "support/tempdir.h"

namespace testsupport {

namespace fs = std::filesystem;

inline std::string Windows(const fs::path& p) { return FilesWindowsPath(p.string()); }

// A temporary folder that is the current folder during the test, with memory ready.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = UniqueTempDir("files");
    saved_ = fs::current_path();
    fs::current_path(dir_);
    ASSERT_EQ(MemInit(), 1);
  }
  void TearDown() override {
    ResShutdown();
    MemShutdown();
    FilesSetExeFolder(nullptr);
    for (int n = 1; n <= 4; ++n) FilesSetCdFolder(n, nullptr);
    fs::current_path(saved_);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, saved_;
};

// A sample installation written by the data kit; the program's folder is its BIN.
class WorldTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    testsupport::WriteSampleWorld(dir_);
    FilesSetExeFolder((Windows(dir_ / "BIN") + "\\").c_str());
  }
};

}  // namespace testsupport
