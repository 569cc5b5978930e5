// The data kit's sample installation, written once for a whole test suite (without its movies,
// the slowest part, which no flight plays) and removed after it.
#pragma once

#include <filesystem>
#include <system_error>

#include "support/world_copy.h"
#include "datakit/lib/datakit.h"
#include "support/tempdir.h"

namespace testsupport {

class SampleWorldOnce {
 public:
  static std::filesystem::path& Folder() {
    static std::filesystem::path dir;
    return dir;
  }
  static void Write(const char* tag) {
    Folder() = UniqueTempDir(tag);
    testsupport::WriteSampleWorld(Folder(), {"movie"});
  }
  static void Remove() {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  }
};

}  // namespace testsupport
