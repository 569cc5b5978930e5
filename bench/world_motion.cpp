// Per-frame motion of the world classes on flat ground: 1,000 pieces of debris falling and
// bouncing, 1,000 bombs in flight, and the layout of a 40-member division.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/mem.h"
#include "flight/ordnance.h"
#include "render/behaviour.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/types.h"
#include "world_support.h"

namespace {

using benchsupport::MakeType;
using benchsupport::Session;

// Times Update and group layout directly on objects that each benchmark builds by hand, without
// calling EntityAdd. Each benchmark opens a Session before creating anything, runs its timed loop,
// then destroys its objects while the Session still stands. Object state carries over from one
// iteration to the next.
constexpr int kObjects = 1000;

// Kept at namespace scope because entities hold only a pointer to their type.
EntityType DebrisKind = MakeType(0x4000, 0x4006), BombKind = MakeType(0x5000, 0x5001),
           VehicleKind = MakeType(0x3000, 0x300e), DivisionKind = MakeType(0x6000, 0x6002);

void BM_DebrisMotion(benchmark::State& state) {
  Session session;
  std::vector<BehaviourObject*> debris;
  for (int i = 0; i < kObjects; i++) {
    auto* b = EntityNew<BehaviourObject>();
    b->type = &DebrisKind;
    // A grid of 100 columns, 30 apart: object 250 starts at x 1500, z 60.
    b->position[0] = static_cast<float>(i % 100) * 30, b->position[1] = 300, b->position[2] = static_cast<float>(i / 100) * 30;
    b->velocity[0] = 20, b->velocity[2] = 5;
    b->rates[1] = 1;
    // Life and frame limit are huge so that no piece expires during the run.
    b->life = 1e9f;
    b->frameLimit = 1 << 30;
    debris.push_back(b);
  }
  for (auto _ : state)
    for (BehaviourObject* b : debris) b->Update(0.02f);
  for (BehaviourObject* b : debris) b->Destroy(1);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_DebrisMotion);

void BM_BombFlight(benchmark::State& state) {
  Session session;
  std::vector<Ordnance*> bombs;
  for (int i = 0; i < kObjects; i++) {
    auto* s = EntityNew<Ordnance>();
    s->type = &BombKind;
    s->routine = OrdnanceFlyBomb;
    // Starts very high so that the bombs stay in flight.
    s->position[1] = 1e7f;
    s->velocity[2] = 150;
    s->life = 1e9f;
    bombs.push_back(s);
  }
  for (auto _ : state)
    for (Ordnance* s : bombs) s->Update(0.02f);
  for (Ordnance* s : bombs) s->Destroy(1);
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BombFlight);

void BM_DivisionLayout(benchmark::State& state) {
  Session session;
  auto* g = EntityNew<Aggregate>();
  g->type = &DivisionKind;
  g->side = 1;
  GroupAllocMembers(g);
  // Side 1 and division 0 match the arguments of the two look-ups in the timed loop.
  static_cast<GroupExtra*>(g->extra)->division = 0;
  for (int i = 0; i < kGroupCapacity; i++) {
    g->members[i] = EntityNew<GroundVehicle>();
    g->members[i]->type = &VehicleKind;
  }
  g->count = kGroupCapacity;
  for (auto _ : state) benchmark::DoNotOptimize(GroupLayoutMembers(g, DivisionLayoutFor(1, 0), DivisionCompositionFor(1, 0)));
  // Members go first, since their array is reached through the group.
  for (int i = 0; i < kGroupCapacity; i++) g->members[i]->Destroy(1);
  g->Destroy(1);
}
BENCHMARK(BM_DivisionLayout);

}  // namespace
