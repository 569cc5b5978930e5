// The gun-round hit tests of one frame: rounds in flight against 100 aircraft and 200 ground
// vehicles, side by side for rounds that pass far from every target (the coarse test rejects
// them all) and rounds that each fly through an aircraft (swept and walked through its boxes).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/clock.h"
#include "flight/collide.h"
#include "flight/gunround.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world_support.h"

namespace {

using benchsupport::MakeType;
using benchsupport::Session;

constexpr int kAircraft = 100, kVehicles = 200, kRounds = 200;

EntityType FighterKind = MakeType(0x1000, 0x1000), TankKind = MakeType(0x3000, 0x3006),
           RoundKind = MakeType(0x7000, 0x7001);

void Drain() {
  while (EventNext(EventGameQueue)) {
  }
}

void BM_RoundHitTests(benchmark::State& state) {
  bool through = state.range(0) != 0;
  Session session;
  CollisionInitTables();
  SimClock.scaledStep = 0.02f;
  SimClock.timeScale = 1;
  std::vector<Entity*> planes;
  for (int i = 0; i < kAircraft; i++) {
    auto* a = EntityNew<Aircraft>();
    a->type = &FighterKind;
    a->position[0] = static_cast<float>(i % 10) * 400, a->position[1] = 1000, a->position[2] = static_cast<float>(i / 10) * 400;
    a->velocity[2] = 150;
    a->side = 1 + i % 2;
    EntityAdd(a, 1, -1);
    planes.push_back(a);
  }
  for (int i = 0; i < kVehicles; i++) {
    auto* v = EntityNew<GroundVehicle>();
    v->type = &TankKind;
    v->position[0] = static_cast<float>(i % 20) * 200, v->position[2] = static_cast<float>(i / 20) * 200;
    v->side = 2;
    EntityAdd(v, 1, -1);
  }
  for (int i = 0; i < kRounds; i++) {
    auto* r = EntityNew<GunRound>();
    r->type = &RoundKind;
    r->ownerId = planes[i % kAircraft]->id;
    Entity* target = planes[(i + 1) % kAircraft];
    r->position[0] = target->position[0] + (through ? -3.0f : 150.0f);
    r->position[1] = target->position[1] + (through ? -0.3f : 150.0f);
    r->position[2] = target->position[2] + (through ? 4.0f : 150.0f);
    r->velocity[2] = 850;
    EntityAdd(r, 1, -1);
  }
  Drain();
  for (auto _ : state) {
    CollisionTestRounds();
    Drain();
  }
  state.SetItemsProcessed(state.iterations() * kRounds);
  state.SetLabel(through ? "every round through an aircraft" : "every round clear of the targets");
}
BENCHMARK(BM_RoundHitTests)->Arg(0)->Arg(1);

}  // namespace
