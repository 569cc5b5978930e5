// Fuzz target: the buildings file reader over arbitrary text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/mem.h"
#include "app/token.h"
#include "world/worlddata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!PoolFILM) PoolFILM = PoolCreate(0);
  TokenFile f;
  TokenFileInit(&f, 0);
  void* image = PoolAlloc(PoolFILM, size + 1, 0);
  if (size) std::memcpy(image, data, size);
  TokenFileAdoptImage(&f, image, static_cast<uint32_t>(size));
  std::vector<BuildingRecord> r;
  WorldDataProblems problems;
  BuildingsParse(&f, size ? data[0] % 7 - 1 : 0, &r, &problems);
  TokenFileDestroy(&f);
  return 0;
}
