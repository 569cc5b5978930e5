// Decoding speed of the transform codec: a 320x240 movie of kind 4 frames (with copied
// macroblocks) and a 640x480 movie of kind 3 frames, into a 16-bit target; frames per second
// on one core, side by side.
#include <benchmark/benchmark.h>

#include <vector>

#include "datakit/lib/movie_encode.h"
#include "movie/codec.h"

namespace {

// The encoded frames are built once per kind and kept, so encoding stays outside the timed loop.
// Each pass decodes one clip from its first frame to its last, reading a frame's header into the
// codec before decoding its body. Two buffers take turns as target and reference.
struct Clip {
  int width, height, kind;
  std::vector<std::vector<uint8_t>> frames;
};

const Clip& MakeClip(int kind) {
  static Clip clips[2] = {{320, 240, 4, {}}, {640, 480, 3, {}}};
  Clip& c = clips[kind == 4 ? 0 : 1];
  if (c.frames.empty()) {
    datakit::RgbPicture previous;
    for (int f = 0; f < 8; ++f) {
      datakit::RgbPicture p = datakit::SamplePicture(c.width, c.height, f * 3);
      // Frame 0 gets no previous picture, so a pass can start over without relying on the last
      // frame of the pass before.
      c.frames.push_back(kind == 4 ? datakit::EncodeMotionFrame(p, f ? &previous : nullptr, 75, false)
                                   : datakit::EncodeIntraFrame(p, 75));
      previous = p;
    }
  }
  return c;
}

void Decode(benchmark::State& state) {
  int kind = int(state.range(0));
  const Clip& clip = MakeClip(kind);
  VideoCodec codec;
  VideoBuildCodecTables(codec);
  // Rounds up to whole 16-pixel blocks: 250 would become 256, while 320x240 and 640x480 stay
  // unchanged.
  uint32_t w = (uint32_t(clip.width) + 15) & ~15u, h = (uint32_t(clip.height) + 15) & ~15u;
  std::vector<uint8_t> a(size_t(w) * h * 2), b(a.size());
  VideoTarget cur{a.data(), int32_t(w * 2), w, h}, prev{b.data(), int32_t(w * 2), w, h};
  int64_t frames = 0;
  for (auto _ : state) {
    for (const auto& f : clip.frames) {
      VideoReadTransformHeader(codec, kind, f.data(), f.size());
      bool ok = kind == 4 ? VideoDecodeMotionFrame(codec, f.data(), f.size(), cur, prev)
                          : VideoDecodeIntraFrame(codec, f.data(), f.size(), cur);
      if (!ok) state.SkipWithError("frame did not decode");
      // The frame just decoded becomes the reference for the next; eight swaps per pass bring cur
      // back to a.
      std::swap(cur, prev);
      ++frames;
    }
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.SetLabel(kind == 4 ? "320x240 kind 4" : "640x480 kind 3");
}

}  // namespace

BENCHMARK(Decode)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);
