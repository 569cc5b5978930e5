// Throughput of the graphics front end: transform, lighting and clipping of a lit mesh of a
// few thousand triangles, handed to a back-end whose draw slots do nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "gx/gx.h"

namespace {

GXC context;

void* Allocate(size_t bytes) { return std::calloc(1, bytes); }
void Free(void* block) { std::free(block); }
void* ReadFile(size_t* bytes, const char*) {
  *bytes = 0;
  return nullptr;
}
void Spare() {}
int NullStart(GXC*, int, int, int, int) { return 1; }  // keeps the do-nothing slots

struct Mesh {
  std::vector<GXVertex> vertices;
  std::vector<uint16_t> indices;
};

// A grid of n x n quads in the plane z = depth, spanning [-half, half] in x and y, facing -z.
Mesh Grid(int n, float half, float depth) {
  Mesh m;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float x = -half + 2 * half * i / n, y = -half + 2 * half * j / n;
      float z = depth + 0.5f * x;  // tilted so that the crossing grid spans the near plane
      m.vertices.push_back({x, y, z, 1, 0, 0, -1, 0, static_cast<float>(i) / n, static_cast<float>(j) / n});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), b = static_cast<uint16_t>(a + 1),
               c = static_cast<uint16_t>(a + n + 1), d = static_cast<uint16_t>(c + 1);
      m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
    }
  return m;
}

void SetUpView() {
  GXBackendStarts[0] = NullStart;
  GXCreateContext(&context, Allocate, Free, ReadFile, Free, Spare, nullptr, 0, 10, 1024, 768, 16, 0);
  GXBeginFrame(0, 0, 1023, 767);
  GXMatrixMode(2);
  GXPerspective(1.2f, 1024.0f / 768.0f, 1.0f, 1000.0f);
  GXMatrixMode(1);
  GXSetCamera(0, 0, 0, 0, 0, 0);
  GXMatrixMode(0);
  GXSetState(GX_RS_TWO_SIDED, 1);
  GXLight sun{};
  sun.kind = 1;
  sun.ambient[0] = sun.ambient[1] = sun.ambient[2] = 0.2f;
  sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 0.8f;
  sun.specular[0] = sun.specular[1] = sun.specular[2] = 0.5f;
  sun.direction[0] = 0.3f, sun.direction[1] = -0.5f, sun.direction[2] = 0.8f;
  sun.intensity = 1;
  GXSetLight(1, &sun);
}

void Run(benchmark::State& state, float half, float depth, int clip) {
  SetUpView();
  Mesh m = Grid(40, half, depth);  // 3200 triangles, 1681 vertices
  int triangles = static_cast<int>(m.indices.size() / 3);
  for (auto _ : state) {
    GXTLR_TriList(m.vertices.data(), static_cast<int>(m.vertices.size()), m.indices.data(),
                  static_cast<int>(m.indices.size()), nullptr, clip);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * triangles);
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * triangles, benchmark::Counter::kIsRate);
  GXDestroyContext(&context);
}

// The whole mesh inside the view, clipping off.
void BM_TransformLight(benchmark::State& state) { Run(state, 20, 60, 0); }
// The same mesh with clipping on: outcodes and classification, nothing to cut.
void BM_TransformLightClipInside(benchmark::State& state) { Run(state, 20, 60, 1); }
// A mesh that crosses the near plane and every side plane.
void BM_TransformLightClipCrossing(benchmark::State& state) { Run(state, 12, 5, 1); }

BENCHMARK(BM_TransformLight);
BENCHMARK(BM_TransformLightClipInside);
BENCHMARK(BM_TransformLightClipCrossing);

}  // namespace
