#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "datakit/lib/datakit.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

// Every file of the sample world is read back by the game's reader for its kind, so a writer
// cannot land without its checker, and no writer lays down a file its reader refuses.
TEST(DatakitWorld, EveryWrittenFileIsReadBackByItsReader) {
  fs::path root = testsupport::UniqueTempDir("world-check");
  datakit::WriteWorld(root);
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    if (path.filename() == "loose.txt") continue;  // a plain loose file for the resource lookups
    ++files;
    const datakit::Format* format = nullptr;
    for (const auto& f : datakit::Formats())
      if (f.claims && f.check && f.claims(path)) {
        format = &f;
        break;
      }
    ASSERT_NE(format, nullptr) << path << ": no reader claims it";
    std::string report;
    EXPECT_TRUE(format->check(path, report)) << path << " (" << format->name << "): " << report;
  }
  EXPECT_GT(files, 50);
  fs::remove_all(root);
}
