// Weapon load-outs: the load-out rows, the store tables and the builder of weapon blocks.
#pragma once

#include <cstdint>

class Entity;
struct WeaponBlock;

struct LoadoutRow {
  int32_t ownerType;  // aircraft subtype; -1 for the general rows
  const char* key;
  int32_t index;
  const char* text;
};
struct LoadoutStoreRow {
  int32_t loadout, station, part;
};
struct StoreStationRow {
  uint32_t ownerType;
  int32_t part, station;
  int32_t storeType;
  float values[3];
};

constexpr int kLoadoutRows = 62;  // with the closing row of an empty key
constexpr int kLoadoutStoreRows = 229;
constexpr int kStoreStationRows = 150;
constexpr int kLoadoutTank = 59;
extern const LoadoutRow LoadoutRows[kLoadoutRows];
extern const LoadoutStoreRow LoadoutStoreRows[kLoadoutStoreRows];
extern const StoreStationRow StoreStationRows[kStoreStationRows];

// "TANK" 59, "NONE" -1, else the row whose key matches (without regard to case) and whose type
// is the subtype; -1 when none does.
int LoadoutIndexByKey(const char* key, uint32_t subtype);
// The key of the last row with the index; null when none has it.
const char* LoadoutKeyByIndex(int index);
// 1 when the load-out leaves the gun out.
int LoadoutExcludesGun(int index, int gunNumber);
