// NOT YET BUILT: stand-in for the resource file system until it lands: names are plain
// paths relative to the current folder.
#include <cstdio>

#include "app/res.h"

int ResMount(const char* pattern) { return ResMountPattern(pattern), 1; }
int ResMountPattern(const char*) { return 0; }
int ResShutdown() { return 1; }

void* ResLoadFile(const char* name, uint32_t* outSize, PoolHandle pool, int) {
  if (outSize) *outSize = 0;
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return nullptr;
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  void* data = size >= 0 ? PoolAlloc(pool, static_cast<size_t>(size) + 1, 1) : nullptr;
  if (data && std::fread(data, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
    PoolFree(data);
    data = nullptr;
  }
  std::fclose(f);
  if (data && outSize) *outSize = static_cast<uint32_t>(size);
  return data;
}
