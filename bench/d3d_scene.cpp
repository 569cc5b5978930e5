// Frames per second of the graphics test scene on the device back-end (software rasteriser),
// with the rate of triangles the device rasterised and of pixels it wrote.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "datakit/lib/scene.h"
#include "gx/d3d/d3d.h"
#include "platform/ddraw.h"

namespace {

// Renders the test scene frame by frame through a device context and reports how fast frames,
// triangles and pixels go by. The display script must be in place before the context opens,
// because it supplies the mode asked for. Each pass draws the next frame number and flips, while
// the device's running totals are read before and after the loop.
void SceneFrames(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  dd::DisplayScript script = dd::DisplayDefaultScript();
  script.drivers[0].modes.push_back({uint32_t(width), uint32_t(height), 16});
  dd::DisplaySetScript(script);
  auto context = std::make_unique<GXC>();
  std::string error;
  if (!datakit::OpenSceneContext(context.get(), 0, width, height, 10, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const raster::Stats& stats = context->dx->lpD3DDevice->stats();
  // Starting totals, subtracted below so that work done while opening the context isn't counted.
  uint64_t triangles0 = stats.triangles, pixels0 = stats.pixels;
  int frame = 0;
  for (auto _ : state) {
    datakit::DrawScene(frame++);
    context->Flip();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles/s"] =
      benchmark::Counter(double(stats.triangles - triangles0), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] = benchmark::Counter(double(stats.pixels - pixels0), benchmark::Counter::kIsRate);
  // A plain quotient without the rate flag, so it doesn't depend on elapsed time.
  state.counters["triangles/frame"] = double(stats.triangles - triangles0) / double(state.iterations());
  datakit::CloseSceneContext(context.get());
}

BENCHMARK(SceneFrames)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond);

}  // namespace
