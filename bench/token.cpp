// Token file parsing throughput: a data file of typical lines, read token by token.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/mem.h"
#include "app/res.h"
#include "app/token.h"

namespace {

// Measures parsing at two levels: whole files through TokenFile and one line through Tokenizer.
// The file text repeats six sample lines, and each pass copies it into a fresh pool block for the
// reader, so StartResources must come before the first allocation.
std::string MakeText(size_t bytes) {
  static const char* lines[] = {
      "AIRBASE \"St. Truiden\" ALLIED   // main field\r\n",
      "POS 120450.5 312.0 -88012.25\r\n",
      "RUNWAY 3 heading=270,length=1800,width=45\r\n",
      "\r\n",
      "// a comment line that the reader skips\r\n",
      "MODEL data/models/hangar_large.q5d 1.65\r\n",
  };
  std::string text;
  // Adds whole lines, so the text can run past the requested size.
  for (size_t i = 0; text.size() < bytes; ++i) text += lines[i % (sizeof lines / sizeof *lines)];
  return text;
}

// The line buffers and file images come from the resource file system's "FILM" pool.
void StartResources() {
  // The comma operator runs MemInit before ResMount, and the static makes both happen once.
  static const bool ready = (MemInit(), ResMount("*.none"), true);
  (void)ready;
}

void BM_TokenFileParse(benchmark::State& state) {
  StartResources();
  std::string text = MakeText(static_cast<size_t>(state.range(0)));
  char token[kTokenSize];
  TokenFile f;
  TokenFileInit(&f, 0);
  size_t tokens = 0;
  for (auto _ : state) {
    // Allocation and copy are part of the timed work.
    void* image = PoolAlloc(PoolFILM, text.size(), 0);
    std::memcpy(image, text.data(), text.size());
    TokenFileAdoptImage(&f, image, static_cast<uint32_t>(text.size()));
    while (TokenFileNextToken(&f, token) == 1) ++tokens;
    TokenFileClose(&f);
  }
  TokenFileDestroy(&f);
  benchmark::DoNotOptimize(tokens);
  // Uses the real text length, not the requested one.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TokenFileParse)->Arg(64 << 10)->Arg(1 << 20);

void BM_TokenizerLine(benchmark::State& state) {
  Tokenizer t;
  TokenizerInit(&t);
  // With ',' and '=' as separators, "mass=4175" yields "mass" and "4175".
  TokenizerAddWhitespace(&t, ',');
  TokenizerAddWhitespace(&t, '=');
  const char* line = "P51,Mustang,0x1001,ALLIED,p51d.q5d,mass=4175,wingArea=21.65,maxSpeed=190.5\n";
  char token[kTokenSize];
  for (auto _ : state) {
    // The previous pass read to the end, so the line is set again.
    TokenizerSetLine(&t, line);
    while (TokenizerNext(&t, token) >= 0) {
    }
    benchmark::DoNotOptimize(token);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(std::strlen(line)));
}
BENCHMARK(BM_TokenizerLine);

}  // namespace
