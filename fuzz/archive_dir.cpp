// Mounts arbitrary bytes as an archive and loads every member it registers: the directory
// must be refused or trusted only within the file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mem.h"
#include "app/res.h"
#include "fuzz_folder.h"

// The archive is written to the current folder, a folder of the target's own.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzfolder::Enter(argc, argv,
                    std::filesystem::temp_directory_path() / ("kq7-fuzz-archive-" + std::to_string(::getpid())));
  MemInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<ArchiveEntry> entries;
  std::string error;
  ArchiveCheck check = ArchiveReadDirectory(data, size, size, &entries, &error);
  if (check == ArchiveCheck::Bad && error.empty()) std::abort();
  for (const auto& e : entries)
    if (uint64_t{e.dataOffset} + e.storedSize > size || e.size > kArchiveMaxMemberSize) std::abort();

  FILE* f = std::fopen("fuzz.sqi", "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ResMount("fuzz.sqi");
  for (const auto& e : entries) {
    uint32_t got = 0;
    void* buffer = ResLoadFile(e.name, &got, nullptr, e.flags & 1);
    if (buffer) PoolFree(buffer);
    ResFile handle;
    ResFileOpen(&handle, nullptr, e.name, (e.flags >> 1) & 1);
    const uint8_t* bits = nullptr;
    ResBmpPixels(&handle, &bits, nullptr);
    ResFileClose(&handle);
  }
  ResShutdown();
  return 0;
}
