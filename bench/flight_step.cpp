// The airborne flight-model step: one sub-step of one aircraft, and 100 aircraft flying one
// simulated second, on the data kit's P-51 in level flight.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/mem.h"
#include "datakit/lib/entities.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "world/classes.h"
#include "world/types.h"

namespace {

// Sets up the pools, the default configuration and one parsed flight model, then hands out
// airborne aircraft that all share that model's type record. One benchmark calls the airborne step
// directly on a single aircraft; the other goes through Update on a hundred. Each builds its own
// Fleet, so the pools are created and torn down with every benchmark run.
struct Fleet {
  Fleet() {
    MemInit();
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    PoolFILM = PoolCreate(PoolFlagSerialize);
    ConfigSetDefaults();
    type = static_cast<AircraftType*>(PoolAlloc(PoolSimNoFree, sizeof(AircraftType), 1));
    type->classWord = kClassAircraft, type->subtype = 0x1000, type->valueD = 1, type->valueE = 1;
    std::string text = datakit::FlightModelText("P51");
    FlightModelParse(text.data(), static_cast<uint32_t>(text.size()), &type->fm);
  }
  ~Fleet() {
    // Members are destroyed only after this body ends, so the aircraft are cleared by hand while
    // the pools and the memory system still exist.
    aircraft.clear();
    PoolDestroy(PoolSimNoFree);
    PoolDestroy(PoolFILM);
    PoolSimNoFree = PoolFILM = nullptr;
    MemShutdown();
  }
  Aircraft* Add(float x) {
    aircraft.push_back(std::make_unique<Aircraft>());
    // The pointer stays valid when the vector grows, because only the owning pointers move.
    Aircraft* a = aircraft.back().get();
    a->type = type;
    a->fuelLoad = 1;
    a->position[0] = x, a->position[1] = 2000;
    FlightInitAircraft(a);
    a->airspeed = 120, a->velocity[2] = 120;
    a->flightStep = FlightStepAirborne;
    return a;
  }
  AircraftType* type;
  std::vector<std::unique_ptr<Aircraft>> aircraft;
};

void BM_AirborneSubStep(benchmark::State& state) {
  Fleet fleet;
  Aircraft* a = fleet.Add(0);
  for (auto _ : state) {
    FlightStepAirborne(a, 1 / 30.03003f);
    if (a->position[1] < 500) a->position[1] = 2000;  // keep it in the air over a long run
    benchmark::DoNotOptimize(a->position[1]);
  }
}
BENCHMARK(BM_AirborneSubStep);

void BM_HundredAircraftOneSecond(benchmark::State& state) {
  Fleet fleet;
  for (int i = 0; i < 100; i++) fleet.Add(100.0f * i);
  for (auto _ : state) {
    for (auto& a : fleet.aircraft) {
      if (a->position[1] < 500) a->position[1] = 2000;
      // Thirty steps of 1/30 s make one simulated second, so an iteration is 100 * 30 = 3000
      // updates. The height check above runs once per aircraft per second, not per step.
      for (int f = 0; f < 30; f++) a->Update(1 / 30.0f);
    }
    benchmark::DoNotOptimize(fleet.aircraft[0]->position[1]);
  }
}
BENCHMARK(BM_HundredAircraftOneSecond);

}  // namespace
