// Shared by the world benchmarks: type records made in code, so that no file is read, and the
// part of a session reset that the world core needs (pools, registry, event bus).
#pragma once

#include <cstdint>

#include "app/mem.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/types.h"

namespace benchsupport {

inline EntityType MakeType(uint32_t cls, uint32_t subtype) {
  EntityType t{};
  t.classWord = cls;
  t.subtype = subtype;
  return t;
}

struct Session {
  Session() {
    static bool mem = MemInit();
    (void)mem;
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    EntityIdBase = 0;
    EntityRegistry();
    EventBusInit();
  }
  ~Session() {
    EventBusShutdown();
    EntityRegistryShutdown();
    PoolDestroy(PoolSimNoFree);
    PoolSimNoFree = nullptr;
  }
};

}  // namespace benchsupport
