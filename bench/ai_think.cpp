// One frame of the AI: the thinks of N B-17s in flights of four, half of each side, all within
// 10 km of each other, so that every pilot keeps full contact lists, lets its gunners look and
// steers twice (heavy bombers keep their course under attack).
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/pilot.h"
#include "app/clock.h"
#include "app/mem.h"
#include "app/random.h"
#include "flight/vehicles.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/waypoints.h"
#include "world_support.h"

namespace {

using benchsupport::MakeType;
using benchsupport::Session;

EntityType BomberKind = MakeType(0x1000, 0x100A), FlightKind = MakeType(0x6000, 0x6000);

struct AIWorld {
  explicit AIWorld(int count) {
    PoolSimHeavyUsage = PoolCreate(PoolFlagSerialize);
    RandomSeed(3);
    SimClock.timeScale = 1;
    SimClock.scaledStep = 1 / 30.0f;
    // Outside the terrain grid (the ground is at 0 there), one far waypoint for everyone.
    auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
    WaypointInit(w);
    w->position[0] = -50000, w->position[1] = 3000, w->position[2] = -200000;
    w->speed = 180;
    FlightWaypointTable[0][0] = w;
    Aggregate* flight = nullptr;
    for (int i = 0; i < count; i++) {
      auto* a = EntityNew<Aircraft>();
      a->type = &BomberKind;
      a->side = i % 2 ? 2 : 1;
      a->position[0] = -50000 - static_cast<float>((i * 37) % 6000);
      a->position[1] = 2500 + static_cast<float>((i * 13) % 1000);
      a->position[2] = -50000 - static_cast<float>((i * 91) % 6000);
      a->velocity[2] = -80;
      a->attitude[0] = 3.14159f;
      a->airspeed = 80;
      a->loads[2] = 1;
      a->flightIndex = 0;
      AircraftSetAI(a, 0);
      a->id = static_cast<uint32_t>(i + 1);
      EntityAdd(a, 0, -1);
      if (i % 4 == 0) {
        flight = EntityNew<Aggregate>();
        flight->type = &FlightKind;
        GroupAllocMembers(flight);
        groups.push_back(flight);
      }
      a->parent = flight;
      flight->members[flight->count++] = a;
    }
  }
  ~AIWorld() {
    // The bombers outlive their flights here (the session tears them down): they forget them first.
    for (Aggregate* g : groups) {
      for (int i = 0; g->members && i < g->count; i++)
        if (g->members[i]) g->members[i]->parent = nullptr;
      g->Destroy(1);
    }
    WaypointTablesForget();
    PoolDestroy(PoolSimHeavyUsage);
    PoolSimHeavyUsage = nullptr;
  }
  // The frame loop's thinks of every local aircraft.
  static void Frame() {
    for (Entity* e = EntityFirstLocalAircraft(); e; e = EntityNextLocalAircraft()) {
      EntityPushAircraftCursor();
      e->Think();
      EntityPopAircraftCursor();
    }
  }
  std::vector<Aggregate*> groups;
};

void BM_AIThink(benchmark::State& state) {
  Session session;
  AIWorld world(static_cast<int>(state.range(0)));
  AIWorld::Frame();  // the first contacts are made outside the timing
  int thinking = 0;
  for (Entity* e = EntityFirstLocalAircraft(); e; e = EntityNextLocalAircraft()) thinking++;
  if (thinking != state.range(0)) state.SkipWithError("not every bomber is in the world");
  for (auto _ : state) AIWorld::Frame();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AIThink)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
