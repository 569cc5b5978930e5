// The software mixers' core: 32 playing voices of 22,050 Hz 16-bit mono sound mixed into
// 44,100 Hz 16-bit stereo output. "realtime" is seconds of output mixed per second of one core;
// the same mix of one voice runs beside it for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "qavlen/mixer/mixcore.h"

namespace {

constexpr uint32_t kOutRate = 44100;
constexpr uint32_t kBlockFrames = 882;  // the software mixers' ring: 20 ms

void BM_MixVoices(benchmark::State& state) {
  const unsigned count = static_cast<unsigned>(state.range(0));
  const uint32_t sourceFrames = 22050;
  std::vector<std::vector<uint8_t>> sources(count);
  static MixVoiceRecord voices[QAVLEN_MIX_VOICES];
  for (unsigned i = 0; i < count; ++i) {
    std::vector<uint8_t>& s = sources[i];
    s.resize(sourceFrames * 2);
    for (uint32_t f = 0; f < sourceFrames; ++f) {
      const auto x = static_cast<int16_t>(12000 * std::sin(0.01 * (i + 1) * f));
      s[2 * f] = static_cast<uint8_t>(x);
      s[2 * f + 1] = static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8);
    }
    MixVoiceRecord& v = voices[i];
    v.format = WaveFormat{1, 1, 22050, 44100, 2, 16, 0};
    v.bufferAddress = s.data();
    v.bufferBytes = static_cast<uint32_t>(s.size());
    v.readPos = 2 * (i * 97 % sourceFrames);
    v.fraction = 0;
    v.step = MixComputeStep(0, 22050, kOutRate);
    MixComputeGains(-300 * static_cast<int32_t>(i % 8), 1000 * (static_cast<int32_t>(i % 5) - 2), &v.gainLeft,
                    &v.gainRight);
    v.state.store(kMixOpen | kMixPlaying | kMixLooping);
  }
  const MixOutput out{2, 16, kOutRate};
  std::vector<uint8_t> block(kBlockFrames * MixOutputFrameBytes(out));
  for (auto _ : state) {
    MixVoicesIntoBuffer(voices, count, out, block.data(), static_cast<uint32_t>(block.size()));
    benchmark::DoNotOptimize(block.data());
  }
  for (unsigned i = 0; i < count; ++i) voices[i].state.store(0);
  state.counters["realtime"] =
      benchmark::Counter(double(state.iterations()) * kBlockFrames / kOutRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(32);

}  // namespace
