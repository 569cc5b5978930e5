// Fuzz target: the bridges file reader over arbitrary text.
#include <cstdint>
#include <vector>

#include "token_input.h"
#include "world/worlddata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TokenFile f;
  fuzztoken::Open(&f, data, size);
  std::vector<BridgeRecord> r;
  WorldDataProblems problems;
  BridgesParse(&f, &r, &problems);
  for (const BridgeRecord& b : r) LocationFindByName(b.name.c_str(), -1);
  TokenFileDestroy(&f);
  return 0;
}
