// Fuzz target: the buildings file reader over arbitrary text.
#include <cstdint>
#include <vector>

#include "token_input.h"
#include "world/worlddata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TokenFile f;
  fuzztoken::Open(&f, data, size);
  std::vector<BuildingRecord> r;
  WorldDataProblems problems;
  BuildingsParse(&f, size ? data[0] % 7 - 1 : 0, &r, &problems);
  TokenFileDestroy(&f);
  return 0;
}
