// Ground-height queries per second (scattered points, and an aircraft's path that stays in the
// triangle cache), and the time to load a tile, on the data kit's sample region.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/mem.h"
#include "app/random.h"
#include "app/res.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/terrain.h"
#include "render/model.h"
#include "world/terrain.h"

namespace {

namespace fs = std::filesystem;

struct World {
  World() {
    dir = fs::temp_directory_path() / ("kq7-bench-ground-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    datakit::WriteWorld(dir);
    fs::current_path(dir);
    MemInit();
    ResMount("DATA\\*.*");
    PoolSimShapeData = PoolCreateFixed(sizeof(Model), 100, 0);
    PoolSimShapeOther = PoolCreate(0);
    TerrainReset();
  }
  ~World() {
    ResShutdown();
    MemShutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

World& TheWorld() {
  static World w;
  return w;
}

const float kX0 = (datakit::kSampleTileX0 - 1) * 4004.0f, kZ0 = (datakit::kSampleTileZ0 - 1) * 4004.0f;
const float kSpan = (datakit::kSampleTileX1 - datakit::kSampleTileX0 + 1) * 4004.0f;

void BM_HeightRandomPoints(benchmark::State& state) {
  TheWorld();
  float n[3];
  for (auto _ : state) {
    float p[3] = {kX0 + RandomRuntime() * kSpan / 32768.0f, 0, kZ0 + RandomRuntime() * kSpan / 32768.0f};
    benchmark::DoNotOptimize(TerrainHeightAt(p, n));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeightRandomPoints);

void BM_HeightAircraftPath(benchmark::State& state) {
  TheWorld();
  float p[3] = {kX0 + 500, 300, kZ0 + 500}, n[3];
  for (auto _ : state) {
    // 150 m/s at 60 queries a second: a small step each time, mostly in the cached triangle.
    p[0] += 1.8f, p[2] += 1.3f;
    if (p[0] > kX0 + kSpan - 500) p[0] = kX0 + 500;
    if (p[2] > kZ0 + kSpan - 500) p[2] = kZ0 + 500;
    benchmark::DoNotOptimize(TerrainHeightAt(p, n));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeightAircraftPath);

void BM_TileLoad(benchmark::State& state) {
  TheWorld();
  std::string name = datakit::TileFileName(datakit::kSampleTileX0, datakit::kSampleTileZ0);
  // Each load goes to a pool of its own, dropped after it; the session's pool (which the
  // other benchmarks' tiles and the edge model live in) is left alone.
  PoolHandle session = PoolSimShapeOther;
  for (auto _ : state) {
    state.PauseTiming();
    PoolSimShapeOther = PoolCreate(0);
    TerrainTile tile{};
    state.ResumeTiming();
    benchmark::DoNotOptimize(TerrainTileLoad(name.c_str(), &tile));
    state.PauseTiming();
    PoolDestroy(PoolSimShapeOther);
    state.ResumeTiming();
  }
  PoolSimShapeOther = session;
}
BENCHMARK(BM_TileLoad);

}  // namespace
