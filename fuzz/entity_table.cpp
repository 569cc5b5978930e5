// Fuzz target: the entity table reader, one row looked up by several names of each class.
#include <cstddef>
#include <cstdint>

#include "app/mem.h"
#include "app/res.h"
#include "world/types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    MemInit();
    ResMount("DATA\\*.kq7-none");  // the resource system and its "FILM" pool
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  PoolSimNoFree = PoolCreate(PoolFlagSerialize);
  for (const char* name : {"P51", "me109", "KINGTIGER", "50CAL", "BOMB_250LBS", "Flight", "CHATEAU", "NOSUCH"})
    EntityTableParse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), name);
  PoolDestroy(PoolSimNoFree);
  PoolSimNoFree = nullptr;
  return 0;
}
