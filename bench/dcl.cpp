// Implode and explode throughput on text-like and binary-like data.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dcl.h"

namespace {

std::vector<uint8_t> Text(size_t n) {
  static const char* words[] = {"mission ", "waypoint ", "altitude ", "1500 ", "heading ", "270\r\n",
                                "flight ", "lead ", "wing ", "target ", "bridge ", "{ }\r\n"};
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < n) s += words[rng() % std::size(words)];
  s.resize(n);
  return {s.begin(), s.end()};
}

std::vector<uint8_t> Binary(size_t n) {
  // Short random runs with repeats, like model and terrain data.
  std::mt19937 rng(2);
  std::vector<uint8_t> b;
  while (b.size() < n) {
    if (b.size() > 64 && rng() % 2) {
      size_t from = b.size() - 1 - rng() % std::min<size_t>(b.size() - 1, 3000);
      size_t len = 3 + rng() % 40;
      for (size_t i = 0; i < len; ++i) b.push_back(b[from + i]);
    } else {
      for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(rng()));
    }
  }
  b.resize(n);
  return b;
}

std::vector<uint8_t> Runs(size_t n) {
  // Long runs of one byte, which explode as copies at distance 1.
  std::mt19937 rng(3);
  std::vector<uint8_t> b;
  while (b.size() < n) b.insert(b.end(), 200 + rng() % 4000, static_cast<uint8_t>(rng()));
  b.resize(n);
  return b;
}

std::vector<uint8_t> Input(int kind) {
  return kind == 0 ? Text(1 << 20) : kind == 1 ? Binary(1 << 20) : Runs(1 << 20);
}

void Implode(benchmark::State& state) {
  auto input = Input(static_cast<int>(state.range(0)));
  DclMode mode = state.range(0) == 0 ? DclMode::Ascii : DclMode::Binary;
  size_t packed = 0;
  for (auto _ : state) {
    auto out = DclImplode(input.data(), input.size(), mode, 4096);
    packed = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["ratio"] = double(packed) / double(input.size());
}

void Explode(benchmark::State& state) {
  auto input = Input(static_cast<int>(state.range(0)));
  DclMode mode = state.range(0) == 0 ? DclMode::Ascii : DclMode::Binary;
  auto packed = DclImplode(input.data(), input.size(), mode, 4096);
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    size_t n = 0;
    if (DclExplode(packed.data(), packed.size(), out.data(), out.size(), &n) != DclResult::Ok) {
      state.SkipWithError("explode failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput in expanded bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// The memory limit beside explode: a plain copy of the same output.
void PlainCopy(benchmark::State& state) {
  auto input = Input(static_cast<int>(state.range(0)));
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    std::memcpy(out.data(), input.data(), input.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

}  // namespace

// Argument 0: text in the text literal mode; 1: binary data in the plain literal mode;
// 2: long runs of one byte in the plain literal mode.
BENCHMARK(Implode)->Arg(0)->Arg(1)->Arg(2)->ArgName("input")->Unit(benchmark::kMillisecond);
BENCHMARK(Explode)->Arg(0)->Arg(1)->Arg(2)->ArgName("input")->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopy)->Arg(2)->ArgName("input")->Unit(benchmark::kMillisecond);
