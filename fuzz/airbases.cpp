// Fuzz target: the airbases file reader over arbitrary text.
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
  TokenizerAddWhitespace(&f.tokenizer, ',');
  void* image = PoolAlloc(PoolFILM, size + 1, 0);
  if (size) std::memcpy(image, data, size);
  TokenFileAdoptImage(&f, image, static_cast<uint32_t>(size));
  std::vector<AirbaseRecord> r;
  WorldDataProblems problems;
  AirbasesParse(&f, &r, &problems);
  for (const AirbaseRecord& a : r) AirbaseNumber(a.name.c_str());
  TokenFileDestroy(&f);
  return 0;
}
