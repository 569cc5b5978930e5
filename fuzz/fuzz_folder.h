// For fuzz targets whose reader works in the current folder (the game's own folder): the
// target moves into a folder of its own before libFuzzer reads its arguments, and the corpus
// folders, input files and artifact paths given relative to where it was started are made
// absolute first. A target that changed folder on its first input lost a relative corpus and
// stopped at once ("no interesting inputs").
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzfolder {

// Rewrites libFuzzer's arguments (from LLVMFuzzerInitialize) so that they hold no path
// relative to the current folder, then makes `folder` the current folder (removed again at
// exit).
inline void Enter(int* argc, char*** argv, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  const fs::path start = fs::current_path();
  auto absolute = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : (start / p).string(); };
  const std::string pathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=",
                                   "-features_dir="};
  bool prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && !a.empty() && a[0] != '-') a = absolute(a);
    for (const std::string& flag : pathFlags) {
      if (a.rfind(flag, 0) != 0) continue;
      const std::string value = a.substr(flag.size());
      // An artifact prefix is a folder when it ends in a slash, else the start of file names.
      a = flag + absolute(value.empty() ? "./" : value);
      if (flag == "-artifact_prefix=") prefix = true;
    }
    args.push_back(a);
  }
  if (!prefix) args.push_back("-artifact_prefix=" + start.string() + "/");
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
  static fs::path own;
  own = folder;
  fs::create_directories(own);
  fs::current_path(own);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(own, ignored);
  });
}

}  // namespace fuzzfolder
