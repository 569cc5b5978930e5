// The data kit's sample world for a fuzz target that reads in a live session: written once,
// before fuzzing starts, without the movies and the shell's pictures (no reader fuzzed here
// needs them, and imploding the pictures alone outlasts a unit's time limit), and removed when
// the target ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "datakit/lib/datakit.h"
#include "datakit/lib/terrain_scene.h"

inline datakit::SampleWorldSession* FuzzWorldOpen(const char* tag) {
  static datakit::fs::path folder;
  folder = datakit::fs::temp_directory_path() / (std::string("kq7-") + tag + "-" + std::to_string(::getpid()));
  std::error_code ec;
  datakit::fs::remove_all(folder, ec);
  datakit::WriteWorld(folder, {"movie", "shell"});
  std::atexit([] {
    std::error_code e;
    datakit::fs::current_path(datakit::fs::temp_directory_path(), e);
    datakit::fs::remove_all(folder, e);
  });
  auto* world = new datakit::SampleWorldSession;
  world->Open(tag, -1, folder);
  return world;
}
