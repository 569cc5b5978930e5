// One frame of the visual effects of a busy sky: 2,000 live fragments, a smoke trail and flak
// puffs, stepped and drawn (both band draws of every band) to the recording back-end.
#include <benchmark/benchmark.h>

#include "../tests/gx/recording_backend.cpp"
#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "app/random.h"
#include "sky/clouds.h"
#include "sky/flakburst.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"

namespace {

GXC Context;

void SetUpView() {
  OpenRecordingContext(&Context);
  Context.capMultiBitAlpha = 1;
  GXMatrixMode(2);
  GXPerspective(1.0f, 4.0f / 3.0f, 2.0f, 15000.0f);
  GXMatrixMode(1);
  GXSetCamera(0, 1000, 0, 0, 0, 0);
  GXMatrixMode(0);
}

// Keeps about `count` fragments alive: fresh systems replace the ones that die.
void Populate(int count) {
  const float still[3] = {0, 0, 0};
  while (VfxCountLive().fragments < count) {
    float at[3] = {static_cast<float>(RandomRuntime() % 600) - 300, 1000, 800 + static_cast<float>(RandomRuntime() % 400)};
    VfxSpawnFragmentSystem(at, still, 20, 60, 1, 2, 40, 20, 0);
  }
}

void BM_VfxBandDraw(benchmark::State& state) {
  MemInit();
  SetUpView();
  ConfigValues.effectDetail = 3;
  RandomSeed(5);
  VfxInit();
  float t = 10;
  SimClock.simTime = t, SimClock.scaledStep = 0;
  VfxClockUpdate();
  EffectList* trail = Vfx.trails[0];
  const float base[3] = {0, 5, 0};
  for (auto _ : state) {
    state.PauseTiming();
    t += 1 / 60.0f;
    SimClock.simTime = t, SimClock.scaledStep = 1 / 60.0f;
    VfxClockUpdate();
    Populate(2000);
    if (VfxCountLive().flak < 60) VfxFlakBurst(static_cast<float>(RandomRuntime() % 800) - 400, 1100, 2000);
    while (trail->count < 120) {
      float p[3] = {-200 + static_cast<float>(trail->count), 1000, 1200};
      VfxSpawnTrailPuff(Vfx.now, p, base, 0.5f, 0.9f, VfxRandom(), 30, trail, 0);
    }
    // The recording keeps its storage between frames, as a device keeps its buffers.
    Recording.draws.clear();
    Recording.calls.clear();
    state.ResumeTiming();
    for (int band = 0; band < kVfxBands; band++) {
      VfxDrawFragmentsAndFlak(band);
      VfxDrawBursts(band);
    }
  }
  state.counters["fragments"] = VfxCountLive().fragments;
  state.counters["draws"] = static_cast<double>(Recording.draws.size());
  VfxReset();
  CloseRecordingContext(&Context);
  MemShutdown();
}
BENCHMARK(BM_VfxBandDraw)->Unit(benchmark::kMillisecond);

}  // namespace
