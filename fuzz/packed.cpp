// Hands arbitrary packed missions to the receiving side: u32 size, u8 name length, the name,
// then the imploded image. Whatever it writes must lie in the missions folder.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/mem.h"
#include "app/packed.h"
#include "app/res.h"
#include "fuzz_folder.h"

namespace fs = std::filesystem;

namespace {
fs::path dir;  // the target's own folder, the current one: the receiving side writes into its "missions"
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  dir = fs::temp_directory_path() / ("kq7-fuzz-packed-" + std::to_string(::getpid()));
  fs::create_directories(dir / "missions");
  fuzzfolder::Enter(argc, argv, dir);
  MemInit();
  ResMount("none");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint32_t expanded = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
  size_t nameLength = data[4];
  if (size < 5 + nameLength) return 0;
  std::string name(reinterpret_cast<const char*>(data + 5), nameLength);
  const uint8_t* image = data + 5 + nameLength;
  auto stored = static_cast<uint32_t>(size - 5 - nameLength);

  int written = FileSaveReceivedMission(image, stored, name.c_str(), expanded);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() != "missions") std::abort();  // nothing outside the folder
    ++files;
  }
  for (const auto& e : fs::directory_iterator(dir / "missions")) {
    if (!written || e.file_size() != expanded || expanded > kPackedMissionMaxSize) std::abort();
    fs::remove(e.path());
    ++files;
  }
  if (written && files != 2) std::abort();
  return 0;
}
