// Fuzz target: library files of named records: the directory scan, the cached directory with
// its sort and search, and loading records and chunks of records into memory buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "qavlen_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool opened = QAVLEN_SetPref(102, 1u << 20) == QAVLEN_OK && QAVLEN_OpenMEMServices() == QAVLEN_OK;
  if (!opened) return 0;
  IffContext ctx;
  std::string path;
  if (!fuzzsupport::InputFile(data, size, &ctx, &path)) return 0;
  const char* names[] = {"BOOM.WAV", "hit2.wav", "FIRLOOP1.AIF", "X"};
  if (IFF_OpenFile(&ctx) == QAVLEN_OK) {  // through the file's own directory
    for (const char* n : names) QAVLEN_FindLIBRec(&ctx, n);
    IFF_CloseFile(&ctx);
  }
  uint32_t dir = 0;
  if (QAVLEN_LoadLIBDirectory(path.c_str(), nullptr, &dir) == QAVLEN_OK) QAVLEN_SortLIBDirectory(nullptr, dir);
  NamePair pair{};
  std::memcpy(pair.file, path.c_str(), path.size() + 1);
  for (const char* n : names) {  // through the cache when it was built
    std::strcpy(pair.record, n);
    uint32_t handle = 0;
    QAVLEN_LoadLIBRecord(&pair, QAVLEN_MEM_GLOBAL, nullptr, &handle);
  }
  std::strcpy(pair.record, "BOOM.WAV");
  QAVLEN_FreeMEMBuffer(&pair, 0);
  QAVLEN_LoadLIBRecChunk(&pair, QAVLEN_FOURCC('f', 'm', 't', ' '), QAVLEN_MEM_VARIABLE, nullptr);
  QAVLEN_ClearMEM();
  return 0;
}
