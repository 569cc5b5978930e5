// Aircraft for the flight-model tests: type records built from the data kit's flight-model
// files in memory, the session pool the records come from, flat ground and a seeded generator.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "app/random.h"
#include "support/hud_overlay.h"
#include "datakit/lib/entities.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

// One frame of the world at 30 frames a second.
constexpr float kFrame = 1 / 30.0f;

class FlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(), 1);
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    PoolFILM = PoolCreate(PoolFlagSerialize);
    hudtest::Open();  // the text overlay that the flight's messages go to
    TerrainForgetAll();
    ConfigSetDefaults();
    SimClock.timeScale = 1;
    SimClock.scaledStep = 1 / 30.0f;
    RandomSeed(7);
  }
  void TearDown() override {
    if (PlayerAircraft && Owned(PlayerAircraft)) PlayerAircraft = nullptr;
    aircraft_.clear();
    hudtest::Close();
    PoolDestroy(PoolSimNoFree);
    PoolDestroy(PoolFILM);
    PoolSimNoFree = PoolFILM = nullptr;
    MemShutdown();
  }
  bool Owned(const Aircraft* a) const {
    for (const auto& p : aircraft_)
      if (p.get() == a) return true;
    return false;
  }

  // A type record of the kind (entity-table name and kind code) from the data kit's file.
  AircraftType* MakeType(const char* name, uint32_t code, int engines, int kind, const std::string& file = "") {
    auto* t = static_cast<AircraftType*>(PoolAlloc(PoolSimNoFree, sizeof(AircraftType), 1));
    t->classWord = kClassAircraft;
    t->subtype = code;
    std::snprintf(t->name, sizeof t->name, "%s", name);
    std::snprintf(t->dataFile, sizeof t->dataFile, "%s.flt", name);
    t->valueD = engines;
    t->valueE = kind;
    std::string text = file.empty() ? datakit::FlightModelText(name) : file;
    FlightModelParse(text.data(), static_cast<uint32_t>(text.size()), &t->fm);
    return t;
  }
  AircraftType* P51() { return MakeType("P51", 0x1000, 1, 1); }
  AircraftType* Me262() { return MakeType("ME262", 0x1004, 2, 2); }

  // A new aircraft of the type with full tanks and its flight records, at (0, altitude, 0).
  Aircraft* MakeAircraft(const EntityType* type, float altitude = 1000.0f, float fuelLoad = 1.0f) {
    aircraft_.push_back(std::make_unique<Aircraft>());
    Aircraft* a = aircraft_.back().get();
    a->type = type;
    a->fuelLoad = fuelLoad;
    a->position[1] = altitude;
    FlightInitAircraft(a);
    return a;
  }

  std::vector<std::unique_ptr<Aircraft>> aircraft_;
};
