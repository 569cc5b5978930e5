// A world session for tests: the pools, the sample entity data written by the data kit in a
// folder of the test's own and mounted, the registry and the event bus.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/entities.h"
#include "datakit/lib/models_world.h"
#include "world/netdriver.h"
#include "multi/netsynclist.h"
#include "render/model.h"
#include "render/visual.h"
#include "world/classes.h"
#include "game/events.h"
#include "sky/vfx.h"
#include "world/registry.h"
#include "world/callnotes.h"
#include "sound/radio/radiostate.h"
#include "world/types.h"

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("kq7-world-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "DATA");
    for (const auto& [name, text] : datakit::EntityDataFiles()) datakit::WriteText(dir_ / "DATA" / name, text);
    // The models that the entity table names: the visual set-up loads them.
    datakit::WriteEntityModels(dir_ / "DATA");
    std::filesystem::current_path(dir_);
    ASSERT_EQ(MemInit(), 1);
    VfxInit();  // the flight's effect lists, which explosions and bursts fill
    ResMount("DATA\\*.csv");
    ResMountPattern("DATA\\*.flt");
    ResMountPattern("DATA\\*.dat");
    ResMountPattern("DATA\\*.q5d");
    ResMountPattern("DATA\\*.LST");
    NetDriver = NetDriverTable{};
    StartSession(0);
  }

  void TearDown() override {
    EndSession();
    NetDriver = NetDriverTable{};
    ResShutdown();
    VfxReset();
    MemShutdown();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  // What a session reset does for the world core: pools, id base, registry, bus, type cache.
  void StartSession(int player) {
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    PoolSimShapeData = PoolCreateFixed(sizeof(Model), 100, 0);
    PoolSimShapeOther = PoolCreate(0);
    ModelCacheForget();
    EntityIdBase = static_cast<uint32_t>(player) << 24;
    EntityRegistry();
    EventBusInit();
    EntityTypeCacheReset();
    CallNotes().clear();
    RadioClearLogs();
  }

  void EndSession() {
    NetSyncListFree();  // the firing list lives in the pool dropped below
    EventBusShutdown();
    EntityRegistryShutdown();
    PoolDestroy(PoolSimNoFree);
    PoolSimNoFree = nullptr;
    ModelCacheForget();
    PoolDestroy(PoolSimShapeData);
    PoolDestroy(PoolSimShapeOther);
    PoolSimShapeData = PoolSimShapeOther = nullptr;
  }

  // The creation road: type, block, class, visuals, fields, registration.
  template <class T = void>
  Entity* Make(const char* typeName, int announce = 1, float x = 0, float z = 0) {
    EntityType* type = EntityTypeGet(typeName);
    if (!type) return nullptr;
    Entity* e;
    switch (type->classWord) {
      case kClassAircraft: e = EntityNew<Aircraft>(); break;
      case kClassVehicle: e = EntityNew<GroundVehicle>(); break;
      case kClassStructure: e = EntityNew<Structure>(); break;
      case kClassStore: e = EntityNew<Ordnance>(); break;
      case kClassAggregate: e = EntityNew<Aggregate>(); break;
      case kClassMarker: e = EntityNew<WaypointMarker>(); break;
      default: e = EntityNew<BehaviourObject>(); break;
    }
    e->type = type;
    EntitySetupVisual(e, 0);
    e->position[0] = x;
    e->position[2] = z;
    e->side = 1;
    EntityAdd(e, announce, -1);
    return e;
  }

  // Drains the game-event queue without dispatching; answers the types in order.
  std::vector<uint32_t> DrainTypes() {
    std::vector<uint32_t> types;
    while (const GameEvent* e = EventNext(EventGameQueue)) types.push_back(e->Type());
    return types;
  }

  bool Called(const std::string& prefix) const {
    for (const auto& c : CallNotes())
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }
  int CallCount(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : CallNotes()) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  std::filesystem::path dir_, old_;
};
