// Fuzz target: the token file reader over arbitrary bytes, in both modes and with the sets and
// token buffer sizes that readers use.
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/mem.h"
#include "app/res.h"
#include "app/token.h"

namespace {

void Configure(Tokenizer* t, uint8_t flags) {
  if (flags & 1) {
    TokenizerAddWhitespace(t, ',');
    TokenizerAddWhitespace(t, '=');
  }
  if (flags & 2) {
    TokenizerRemoveWhitespace(t, '\n');
    TokenizerAddDelimiter(t, '\n');
  }
  if (flags & 4) {
    TokenizerAddDelimiter(t, '(');
    TokenizerAddDelimiter(t, ')');
  }
}

size_t TokenSize(uint8_t flags) { return flags & 8 ? 3 : kTokenSize; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The line buffers and file images come from the resource file system's "FILM" pool.
  static const bool ready = (MemInit(), ResMount("*.none"), true);
  (void)ready;
  uint8_t flags = size ? data[0] : 0;
  std::vector<char> token(kTokenSize);

  // Resource mode over a pool image of exactly the input's size.
  TokenFile f;
  TokenFileInit(&f, 0);
  Configure(&f.tokenizer, flags);
  void* image = PoolAlloc(PoolFILM, size ? size : 1, 0);
  if (size) std::memcpy(image, data, size);
  TokenFileAdoptImage(&f, image, static_cast<uint32_t>(size));
  while (TokenFileNextToken(&f, token.data(), TokenSize(flags)) == 1) {
  }

  // Plain mode through the standard line reader.
  if (size) {
    f.plainFile = fmemopen(const_cast<uint8_t*>(data), size, "r");
    f.plainMode = 1;
    if (f.plainFile)
      while (TokenFileNextToken(&f, token.data(), TokenSize(flags)) == 1) {
      }
  }
  TokenFileDestroy(&f);

  // The tokenizer over the whole input as one line.
  std::vector<char> line(data, data + size);
  line.push_back(0);
  Tokenizer t;
  TokenizerInit(&t);
  Configure(&t, flags);
  TokenizerSetLine(&t, line.data());
  while (TokenizerNext(&t, token.data(), TokenSize(flags)) >= 0) {
  }
  for (const char* p = line.data(); *p;) p = TextSkipLine(p);
  return 0;
}
