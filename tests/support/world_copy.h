// The data kit's sample installation for a test, copied from one written once per test program
// build. CTest runs every test in a process of its own, and writing the world (models, terrain,
// sounds, movies) took most of each such test's time; the writing is deterministic and does not
// depend on the folder, so a copy is the same installation. The written worlds are kept under
// the build folder (KQ7_BUILD_DIR, which CTest sets), keyed by the test program's own file, so a
// rebuilt program writes its world afresh. Without KQ7_BUILD_DIR the world is written directly.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "datakit/lib/datakit.h"

namespace testsupport {

namespace detail {

// "<program>-<size>-<mtime ns>[-without-a-b]": what identifies the data kit built into this program.
inline std::string WorldCacheKey(const std::vector<std::string>& leaveOut) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  struct stat st {};
  if (ec || ::stat(exe.c_str(), &st) != 0) return {};
  std::string key = exe.filename().string() + "-" + std::to_string(st.st_size) + "-" +
                    std::to_string(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
  if (!leaveOut.empty()) {
    key += "-without";
    for (const auto& name : leaveOut) key += "-" + name;
  }
  return key;
}

}  // namespace detail

inline void WriteSampleWorld(const std::filesystem::path& dir, const std::vector<std::string>& leaveOut = {}) {
  namespace fs = std::filesystem;
  const char* build = std::getenv("KQ7_BUILD_DIR");
  std::string key = detail::WorldCacheKey(leaveOut);
  if (!build || !*build || key.empty()) {
    datakit::WriteWorld(dir, leaveOut);
    return;
  }
  std::error_code ec;
  fs::path cache = fs::path(build) / "test-worlds";
  fs::path kept = cache / key;
  fs::create_directories(cache, ec);
  // One writer at a time: the tests of a program start together under a parallel CTest, and each
  // one writing the same world kept every core busy for seconds. The others wait on the lock and
  // then find the world complete.
  int lock = ::open((cache / (key + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  if (!fs::exists(kept / ".complete", ec)) {
    // Written beside the cache and renamed into place whole: a process without the lock either
    // sees no world or a complete one. The loser of a race drops its own copy.
    fs::path fresh = cache / (key + ".writing-" + std::to_string(::getpid()));
    fs::remove_all(fresh, ec);
    datakit::WriteWorld(fresh, leaveOut);
    std::ofstream(fresh / ".complete") << key << "\n";
    fs::rename(fresh, kept, ec);
    if (ec) fs::remove_all(fresh, ec);
    // Worlds of earlier builds of this program go.
    std::string program = key.substr(0, key.find('-'));
    for (const auto& entry : fs::directory_iterator(cache, ec)) {
      std::string name = entry.path().filename().string();
      if (name != key && name != key + ".lock" && name.rfind(program + "-", 0) == 0 && name.find(".writing-") == std::string::npos &&
          (name.find("-without") != std::string::npos) == (key.find("-without") != std::string::npos))
        fs::remove_all(entry.path(), ec);
    }
  }
  if (lock >= 0) ::close(lock);  // releases the lock
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(kept)) {
    if (entry.path().filename() == ".complete") continue;
    fs::copy(entry.path(), dir / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

}  // namespace testsupport
