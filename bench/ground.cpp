// Ground-height queries per second (scattered points, and an aircraft's path that stays in the
// triangle cache), and the time to load a tile, on the data kit's sample region.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>

#include "app/mem.h"
#include "app/random.h"
#include "app/res.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/terrain.h"
#include "render/model.h"
#include "world/terrain.h"
#include "side_by_side.h"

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

// Beside the query, a plain uniform grid of the same cells over the same triangles (vectors of
// triangle pointers per cell, no triangle cache), answering the same points.
struct ReferenceGrid {
  static constexpr int kCells = kTerrainGridCells;
  struct Tri {
    const GXVertex *a, *b, *c;
  };
  std::vector<std::vector<Tri>> cells[kTerrainTilesX][kTerrainTilesZ];

  static int Cell(float local) {
    int c = static_cast<int>((local + kTerrainHalfTile) / (TerrainTileSize / kCells));
    return c < 0 ? 0 : c >= kCells ? kCells - 1 : c;
  }
  std::vector<std::vector<Tri>>& Of(int tx, int tz) {
    auto& grid = cells[tx - 1][tz - 1];
    if (!grid.empty()) return grid;
    grid.resize(kCells * kCells);
    for (MeshGroup* g = TerrainTileGet(tx, tz)->groups; g; g = g->next)
      for (int f = 0; f < g->faceCount; f++) {
        Tri t{&g->vertices[g->indices[f * 3]], &g->vertices[g->indices[f * 3 + 1]], &g->vertices[g->indices[f * 3 + 2]]};
        float x0 = std::min({t.a->x, t.b->x, t.c->x}), x1 = std::max({t.a->x, t.b->x, t.c->x});
        float z0 = std::min({t.a->z, t.b->z, t.c->z}), z1 = std::max({t.a->z, t.b->z, t.c->z});
        for (int cz = Cell(z0); cz <= Cell(z1); cz++)
          for (int cx = Cell(x0); cx <= Cell(x1); cx++) grid[cz * kCells + cx].push_back(t);
      }
    return grid;
  }
  float Height(const float p[3]) {
    int tx = TerrainTileNumber(p[0]), tz = TerrainTileNumber(p[2]);
    if (!TerrainTileExists(tx, tz)) return 0;
    float lx = (tx - 1) * TerrainTileSize + kTerrainHalfTile - p[0];
    float lz = (tz - 1) * TerrainTileSize + kTerrainHalfTile - p[2];
    for (const Tri& t : Of(tx, tz)[Cell(lz) * kCells + Cell(lx)])
      if (TerrainPointInTriangle(lx, lz, t.a, t.b, t.c)) return TerrainTriangleHeight(lx, lz, t.a, t.b, t.c);
    return 0;
  }
};

ReferenceGrid& TheReference() {
  static ReferenceGrid grid;
  return grid;
}

void BM_GridReferenceRandomPoints(benchmark::State& state) {
  TheWorld();
  ReferenceGrid& grid = TheReference();
  for (auto _ : state) {
    float p[3] = {kX0 + RandomRuntime() * kSpan / 32768.0f, 0, kZ0 + RandomRuntime() * kSpan / 32768.0f};
    benchmark::DoNotOptimize(grid.Height(p));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridReferenceRandomPoints);

void BM_GridReferenceAircraftPath(benchmark::State& state) {
  TheWorld();
  ReferenceGrid& grid = TheReference();
  float p[3] = {kX0 + 500, 300, kZ0 + 500};
  for (auto _ : state) {
    p[0] += 1.8f, p[2] += 1.3f;
    if (p[0] > kX0 + kSpan - 500) p[0] = kX0 + 500;
    if (p[2] > kZ0 + kSpan - 500) p[2] = kZ0 + 500;
    benchmark::DoNotOptimize(grid.Height(p));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridReferenceAircraftPath);

// The query and the grid interleaved in one run, over the same points: per iteration a batch
// of scattered points (argument 0) or a stretch of an aircraft's path (1) through the query,
// then the same through the grid, each on the thread's CPU clock, in turns. The counters give both times per
// query and their ratio (grid time / query time; 1.0 = as fast as the grid). The answers
// are checked to agree.
void BM_HeightBesideGrid(benchmark::State& state) {
  TheWorld();
  ReferenceGrid& grid = TheReference();
  const bool path = state.range(0) != 0;
  constexpr int kBatch = 1000;
  std::vector<float> points(3 * kBatch);
  float walk[3] = {kX0 + 500, 300, kZ0 + 500};
  auto NextBatch = [&]() {
    for (int i = 0; i < kBatch; i++) {
      float* p = &points[3 * i];
      if (path) {
        walk[0] += 1.8f, walk[2] += 1.3f;
        if (walk[0] > kX0 + kSpan - 500) walk[0] = kX0 + 500;
        if (walk[2] > kZ0 + kSpan - 500) walk[2] = kZ0 + 500;
        p[0] = walk[0], p[1] = walk[1], p[2] = walk[2];
      } else {
        p[0] = kX0 + RandomRuntime() * kSpan / 32768.0f, p[1] = 0, p[2] = kZ0 + RandomRuntime() * kSpan / 32768.0f;
      }
    }
  };
  NextBatch();
  float n[3];
  for (int i = 0; i < kBatch; i++)
    if (TerrainHeightAt(&points[3 * i], n) != grid.Height(&points[3 * i])) {
      state.SkipWithError("the query and the grid disagree");
      return;
    }
  benchsupport::SideBySide time;
  for (auto _ : state) {
    NextBatch();
    time.Turn([&] { for (int i = 0; i < kBatch; i++) benchmark::DoNotOptimize(TerrainHeightAt(&points[3 * i], n)); },
              [&] { for (int i = 0; i < kBatch; i++) benchmark::DoNotOptimize(grid.Height(&points[3 * i])); });
  }
  double queries = static_cast<double>(state.iterations()) * kBatch;
  state.counters["query_ns"] = queries > 0 ? time.first * 1e9 / queries : 0;
  state.counters["grid_ns"] = queries > 0 ? time.second * 1e9 / queries : 0;
  state.counters["ratio"] = time.Ratio();
  state.SetItemsProcessed(state.iterations() * 2 * kBatch);
}
BENCHMARK(BM_HeightBesideGrid)->Arg(0)->Arg(1)->ArgName("path");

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
