/*
 * Writes the sample world into an emptied folder named after the process id, expects four
 * subfolders there and removes the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "datakit/lib/datakit.h"

namespace fs = std::filesystem;

TEST(DatakitLayout, WritesTheInstallationFolders) {
  fs::path root = fs::temp_directory_path() / ("kq7-layout-" + std::to_string(::getpid()));
  fs::remove_all(root);
  datakit::WriteWorld(root);
  for (const char* sub : {"BIN", "DATA", "MISSIONS", "UI"}) EXPECT_TRUE(fs::is_directory(root / sub)) << sub;
  fs::remove_all(root);
}
