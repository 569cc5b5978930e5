// The entity registry with 10,000 entities: add, find by id, walk a class, destroy; and game
// events posted and dispatched.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/mem.h"
#include "missions/kills.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/types.h"
#include "world_support.h"

namespace {

using benchsupport::MakeType;
using benchsupport::Session;

constexpr int kEntities = 10000;

// Type records made here, so that the benchmark reads no files.
EntityType AircraftKind = MakeType(0x1000, 0x1000), VehicleKind = MakeType(0x3000, 0x3000),
           StructureKind = MakeType(0x2000, 0x2005);

Entity* NewEntity(int i) {
  Entity* e;
  switch (i % 3) {
    case 0: e = EntityNew<Aircraft>(); e->type = &AircraftKind; break;
    case 1: e = EntityNew<GroundVehicle>(); e->type = &VehicleKind; break;
    default: e = EntityNew<Structure>(); e->type = &StructureKind; break;
  }
  e->id = static_cast<uint32_t>(i + 1);
  return e;
}

void Fill(std::vector<Entity*>& made) {
  for (int i = 0; i < kEntities; i++) {
    made.push_back(NewEntity(i));
    EntityAdd(made.back(), 0, -1);
  }
}

void BM_RegistryAdd(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* s = new Session;
    std::vector<Entity*> made;
    for (int i = 0; i < kEntities; i++) made.push_back(NewEntity(i));
    state.ResumeTiming();
    for (Entity* e : made) EntityAdd(e, 0, -1);
    state.PauseTiming();
    delete s;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RegistryAdd)->Unit(benchmark::kMillisecond);

void BM_RegistryFindById(benchmark::State& state) {
  Session s;
  std::vector<Entity*> made;
  Fill(made);
  uint32_t id = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EntityFindById(id));
    id = id % kEntities + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryFindById);

void BM_RegistryIterateClass(benchmark::State& state) {
  Session s;
  std::vector<Entity*> made;
  Fill(made);
  for (auto _ : state) {
    int n = 0;
    for (Entity* e = EntityFirstVehicle(); e; e = EntityNextVehicle()) n++;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * (kEntities / 3));
}
BENCHMARK(BM_RegistryIterateClass)->Unit(benchmark::kMicrosecond);

void BM_RegistryDestroy(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* s = new Session;
    std::vector<Entity*> made;
    Fill(made);
    state.ResumeTiming();
    for (Entity* e : made) EntityDestroy(e, 1);
    state.PauseTiming();
    delete s;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RegistryDestroy)->Unit(benchmark::kMillisecond);

// Events posted to the local queue and dispatched: objectives counts, which touch nothing else.
void BM_EventsPostAndDispatch(benchmark::State& state) {
  Session s;
  unsigned char payload[4] = {3, 0, 0, 0};
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < batch; i++) EventPost(4, kEventObjectives, payload, kEventLocal);
    EventHandleAll();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_EventsPostAndDispatch)->Arg(100)->Arg(1000);

}  // namespace
