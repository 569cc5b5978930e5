// Weapon records, as the world core uses them.
#pragma once

struct WeaponBlock;

void WeaponRefillGuns(WeaponBlock* weapons);   // every gun's ammunition from the defaults
int WeaponLoadoutIndex(const WeaponBlock* weapons);  // the load-out the record was built from

#include <cstdint>

// One record of a weapon block's store list, as the flight model reads it.
struct StoreView {
  int32_t slot;    // store slot number
  uint32_t type;   // entity kind code of the store (class 0x5000)
  int32_t stock;   // units left
  float mass;      // slugs per unit
  float drag;      // drag coefficient per unit
};
// Calls visit for every record of the block's store list, in list order.
void WeaponVisitStores(const WeaponBlock* weapons, void (*visit)(const StoreView& store, void* context),
                       void* context);
