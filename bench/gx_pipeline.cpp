// Throughput of the graphics front end: transform, lighting and clipping of a lit mesh of a
// few thousand triangles, handed to a back-end whose draw slots do nothing; and, interleaved
// in one run, the pipeline beside a plain loop that does the same maths on the same mesh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gx/fastmath.h"
#include "gx/gx.h"
#include "side_by_side.h"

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

// ---------------------------------------------------------------------------------------------
// Beside the pipeline: one plain loop over the same mesh that does the same maths in the same
// order (face normals with the fast normalise, back-face test from the eye, transform by the
// combined matrix in double as the pipeline keeps it, the ambient and the directional light
// with its specular term, divide, viewport, colour packing through the gamma table), written
// the way one would write it for this one scene: no stages, no colour records, no checks. It
// takes the graphics layer's inline forms of the fast reciprocal square root and the channel
// rounding, and must compute the very bits the pipeline hands to the back-end, which the
// setup checks.

struct PlainOut {
  std::vector<GXScreenVertex> screen;
  std::vector<uint16_t> indices;
  std::vector<uint8_t> used;
  std::vector<float> faces;
};

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The scene's inputs as the plain loop reads them, taken from the context once.
struct PlainScene {
  const double* mvp;
  const double* inverseModelView;
  const double* inverseModel;
  GXMaterial material;
  GXLight ambient, sun;  // lights 0 and 1, as stored (intensity applied)
  float scaleX, scaleY, offsetX, offsetY;
  const uint8_t* gamma;
  bool twoSided;
};

PlainScene TakeScene() {
  GXC* c = GXCurrentContext;
  GXUpdateModelViewProjection();
  GXUpdateInverseModelView();
  GXUpdateInverseModel();
  return {c->modelViewProjection.m, c->inverseModelView.m, c->inverseModel.m, *c->currentMaterial,
          c->lights[0].light, c->lights[1].light, c->viewScaleX, c->viewScaleY, c->viewOffsetX, c->viewOffsetY,
          c->gammaRed, GXGetState(GX_RS_TWO_SIDED) != 0};
}

void PlainTransformLight(const PlainScene& sc, const Mesh& m, PlainOut& out) {
  const GXVertex* v = m.vertices.data();
  int nv = static_cast<int>(m.vertices.size()), ni = static_cast<int>(m.indices.size());
  const uint16_t* idx = m.indices.data();
  const double* im = sc.inverseModelView;
  float eye[3] = {static_cast<float>(im[12]), static_cast<float>(im[13]), static_cast<float>(im[14])};
  std::fill(out.used.begin(), out.used.end(), 0);
  int kept = 0;
  uint16_t* o = out.indices.data();
  for (int t = 0; t < ni; t += 3) {
    const GXVertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
    float e1[3] = {a.x - b.x, a.y - b.y, a.z - b.z}, e2[3] = {a.x - c.x, a.y - c.y, a.z - c.z};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    float r = GXInlineRecipSqrt(GXInlineDot3(n, n));
    n[0] *= r, n[1] *= r, n[2] *= r;
    float d = (eye[0] - a.x) * n[0] + (eye[1] - a.y) * n[1] + (eye[2] - a.z) * n[2];
    if (d > 0.0f) {
      o[kept++] = idx[t], o[kept++] = idx[t + 1], o[kept++] = idx[t + 2];
    } else if (sc.twoSided) {
      o[kept++] = idx[t], o[kept++] = idx[t + 2], o[kept++] = idx[t + 1];
    } else {
      continue;
    }
    out.used[idx[t]] = out.used[idx[t + 1]] = out.used[idx[t + 2]] = 1;
  }
  out.indices.resize(kept);

  const GXMaterial& mt = sc.material;
  float A0[3], A1[3], D1[3], S1[3];
  for (int k = 0; k < 3; ++k) {
    A0[k] = sc.ambient.ambient[k] * mt.ambient[k];
    A1[k] = sc.sun.ambient[k] * mt.ambient[k];
    D1[k] = sc.sun.diffuse[k] * mt.diffuse[k];
    S1[k] = sc.sun.specular[k] * mt.specular[k];
  }
  // The light's direction in model space, normalised.
  const double* iv = sc.inverseModel;
  double dx = sc.sun.direction[0], dy = sc.sun.direction[1], dz = sc.sun.direction[2];
  float l[3] = {static_cast<float>(dx * iv[0] + dy * iv[4] + dz * iv[8]),
                static_cast<float>(dx * iv[1] + dy * iv[5] + dz * iv[9]),
                static_cast<float>(dx * iv[2] + dy * iv[6] + dz * iv[10])};
  float lr = GXInlineRecipSqrt(GXInlineDot3(l, l));
  l[0] *= lr, l[1] *= lr, l[2] *= lr;
  const double* a = sc.mvp;
  for (int i = 0; i < nv; ++i) {
    if (!out.used[i]) continue;
    const GXVertex& p = v[i];
    GXScreenVertex& s = out.screen[i];
    float x = static_cast<float>(p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12]);
    float y = static_cast<float>(p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13]);
    float z = static_cast<float>(p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]);
    float w = static_cast<float>(p.x * a[3] + p.y * a[7] + p.z * a[11] + a[15]);
    float iw = 1.0f / w;
    s.x = Clamp01(x * iw) * sc.scaleX + sc.offsetX;
    s.y = Clamp01(y * iw) * sc.scaleY + sc.offsetY;
    s.z = Clamp01(z * iw);
    s.rhw = iw;
    s.u = p.u, s.v = p.v;

    float dif[3], spec[3] = {0, 0, 0};
    for (int q = 0; q < 3; ++q) dif[q] = mt.emissive[q] + A0[q];
    const float nrm[3] = {p.nx, p.ny, p.nz};
    float k = -GXInlineDot3(nrm, l);
    if (k <= 0.0f) {
      for (int q = 0; q < 3; ++q) dif[q] += A1[q];
    } else {
      for (int q = 0; q < 3; ++q) dif[q] += A1[q] + k * D1[q];
      float view[3] = {p.x - eye[0], p.y - eye[1], p.z - eye[2]};
      float vr = GXInlineRecipSqrt(GXInlineDot3(view, view));
      view[0] *= vr, view[1] *= vr, view[2] *= vr;
      float h[3] = {(view[0] + l[0]) * 0.5f, (view[1] + l[1]) * 0.5f, (view[2] + l[2]) * 0.5f};
      float hr = GXInlineRecipSqrt(GXInlineDot3(h, h));
      h[0] *= hr, h[1] *= hr, h[2] *= hr;
      float sh = -GXInlineDot3(nrm, h);
      if (sh > 0.001f) {
        float sp = std::pow(sh, mt.power);
        for (int q = 0; q < 3; ++q) spec[q] += sp * S1[q];
      }
    }
    const uint8_t* g = sc.gamma;
    s.colour0 = GXInlineChannel(mt.diffuse[3]) << 24 | uint32_t(g[GXInlineChannel(dif[0])]) << 16 |
                uint32_t(g[GXInlineChannel(dif[1])]) << 8 | g[GXInlineChannel(dif[2])];
    s.colour1 = uint32_t(g[GXInlineChannel(spec[0])]) << 16 | uint32_t(g[GXInlineChannel(spec[1])]) << 8 |
                g[GXInlineChannel(spec[2])];
  }
}

// The triangles the pipeline handed to the back-end (it draws in parts of at most 2000
// triangles), vertex by vertex, for the check.
std::vector<GXScreenVertex> Handed;
int Capture(GXScreenVertex* v, int, const uint16_t* idx, int ni) {
  for (int i = 0; i < ni; ++i) Handed.push_back(v[idx[i]]);
  return 0;
}

// True when the plain loop's triangles are bit for bit those the pipeline drew.
bool SameOutput(const PlainOut& plain) {
  if (plain.indices.size() != Handed.size()) return false;
  for (size_t i = 0; i < Handed.size(); ++i)
    if (std::memcmp(&plain.screen[plain.indices[i]], &Handed[i], sizeof(GXScreenVertex)) != 0) return false;
  return true;
}

// Pipeline and plain loop, one pass of each per iteration, each on the thread's CPU clock, in
// turns; the counters give both rates and their ratio (pipeline rate / plain rate; 1.0 = as
// fast as the plain loop).
void BM_TransformLightBesidePlainLoop(benchmark::State& state) {
  SetUpView();
  Mesh m = Grid(40, 20, 60);
  int nv = static_cast<int>(m.vertices.size()), ni = static_cast<int>(m.indices.size());
  PlainScene scene = TakeScene();
  PlainOut plain;
  plain.screen.assign(nv, GXScreenVertex{});
  plain.used.assign(nv, 0);
  plain.indices.assign(ni, 0);

  auto drawTriangles = context.DrawTriangles;
  context.DrawTriangles = Capture;
  Handed.clear();
  GXTLR_TriList(m.vertices.data(), nv, m.indices.data(), ni, nullptr, 0);
  context.DrawTriangles = drawTriangles;
  PlainTransformLight(scene, m, plain);
  if (!SameOutput(plain)) {
    state.SkipWithError("the plain loop does not compute what the pipeline computes");
    GXDestroyContext(&context);
    return;
  }

  benchsupport::SideBySide time;
  for (auto _ : state)
    time.Turn(
        [&] {
          GXTLR_TriList(m.vertices.data(), nv, m.indices.data(), ni, nullptr, 0);
          benchmark::ClobberMemory();
        },
        [&] {
          plain.indices.resize(ni);
          PlainTransformLight(scene, m, plain);
          benchmark::DoNotOptimize(plain.screen.data());
          benchmark::ClobberMemory();
        });
  double triangles = static_cast<double>(state.iterations()) * (ni / 3);
  state.counters["pipeline_tri/s"] = time.first > 0 ? triangles / time.first : 0;
  state.counters["plain_tri/s"] = time.second > 0 ? triangles / time.second : 0;
  state.counters["ratio"] = time.Ratio();
  GXDestroyContext(&context);
}
BENCHMARK(BM_TransformLightBesidePlainLoop);

}  // namespace
