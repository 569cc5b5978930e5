// The entity registry with 10,000 entities: add, find by id, walk a class, destroy; and game
// events posted and dispatched.
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "app/mem.h"
#include "missions/kills.h"
#include "world/classes.h"
#include "game/events.h"
#include "world/registry.h"
#include "world/types.h"
#include "world_support.h"
#include "side_by_side.h"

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

// The ids looked up: in id order (argument 0) or scattered (1), as events name them.
std::vector<uint32_t> LookupOrder(bool scattered) {
  std::vector<uint32_t> ids(kEntities);
  for (int i = 0; i < kEntities; i++) ids[i] = static_cast<uint32_t>(i + 1);
  if (scattered) {
    uint32_t x = 12345;
    for (int i = kEntities - 1; i > 0; i--) {
      x = x * 1103515245u + 12345u;
      std::swap(ids[i], ids[x % static_cast<uint32_t>(i + 1)]);
    }
  }
  return ids;
}

void BM_RegistryFindById(benchmark::State& state) {
  Session s;
  std::vector<Entity*> made;
  Fill(made);
  auto ids = LookupOrder(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EntityFindById(ids[i]));
    if (++i == ids.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryFindById)->Arg(0)->Arg(1)->ArgName("scattered");

// Beside it, the same look-ups in a hash map of the same entities, held at namespace scope
// as the registry holds its index, so that both are read from memory on every look-up.
std::unordered_map<uint32_t, Entity*> HashMap;

void BM_HashMapFindById(benchmark::State& state) {
  Session s;
  std::vector<Entity*> made;
  Fill(made);
  auto& map = HashMap;
  map.clear();
  for (Entity* e : made) map.emplace(e->id, e);
  auto ids = LookupOrder(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(ids[i])->second);
    if (++i == ids.size()) i = 0;
  }
  map.clear();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashMapFindById)->Arg(0)->Arg(1)->ArgName("scattered");

// Both look-ups interleaved in one run: per iteration one pass over all the ids through the
// registry and one through the hash map, each on the thread's CPU clock; the counters give both times
// per look-up and their ratio (hash map time / registry time; 1.0 = as fast as the hash map).
void BM_FindByIdBesideHashMap(benchmark::State& state) {
  Session s;
  std::vector<Entity*> made;
  Fill(made);
  auto& map = HashMap;
  map.clear();
  for (Entity* e : made) map.emplace(e->id, e);
  auto ids = LookupOrder(state.range(0) != 0);
  benchsupport::SideBySide time;
  for (auto _ : state)
    time.Turn([&] { for (uint32_t id : ids) benchmark::DoNotOptimize(EntityFindById(id)); },
              [&] { for (uint32_t id : ids) benchmark::DoNotOptimize(map.find(id)->second); });
  map.clear();
  double lookups = static_cast<double>(state.iterations()) * ids.size();
  state.counters["registry_ns"] = lookups > 0 ? time.first * 1e9 / lookups : 0;
  state.counters["hashmap_ns"] = lookups > 0 ? time.second * 1e9 / lookups : 0;
  state.counters["ratio"] = time.Ratio();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(2 * ids.size()));
}
BENCHMARK(BM_FindByIdBesideHashMap)->Arg(0)->Arg(1)->ArgName("scattered");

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
