// Fuzz target: the airbases file reader over arbitrary text.
#include <cstdint>
#include <vector>

#include "token_input.h"
#include "world/worlddata.h"

// Makes commas count as whitespace before parsing, then passes each parsed name to AirbaseNumber,
// so that the name look-up meets arbitrary text as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TokenFile f;
  fuzztoken::Open(&f, data, size);
  TokenizerAddWhitespace(&f.tokenizer, ',');
  std::vector<AirbaseRecord> r;
  WorldDataProblems problems;
  AirbasesParse(&f, &r, &problems);
  for (const AirbaseRecord& a : r) AirbaseNumber(a.name.c_str());
  TokenFileDestroy(&f);
  return 0;
}
