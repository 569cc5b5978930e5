// The fuel tanks of an aircraft: internal tanks by type, drop tanks from the store list, and
// the choice of the tanks that the engines draw from next.
#include <cstring>

#include "flight/flightrecords.h"
#include "flight/model/fuel.h"
#include "flight/weapons.h"
#include "world/classes.h"

namespace {

// Keeps six tank amounts and six feed flags per aircraft, driven by tables keyed on type code and
// store slot. FlightFillFuelTanks resets all six and fills the internal ones, so drop tanks have
// to be loaded after it. Loading a drop tank makes it feed and shuts off the tanks it replaces.
// When the feeding tanks run dry, the engine step calls FlightSelectTanks, which opens the next
// group that still holds fuel.
struct TankFill {
  uint32_t code;
  float capacity[6];
  int32_t feed[6];
};

// Tanks left out of a row are zero: no capacity and no feed. Feed marks the tanks used first, so
// 0x1000 starts on tank 2 alone.
const TankFill kTankFills[] = {
    {0x1000, {92, 92, 65}, {0, 0, 1}},
    {0x1001, {93, 93, 60, 60}, {0, 0, 1, 1}},
    {0x1002, {205, 100}, {0, 1}},
    {0x1003, {105.6f}, {1}},
    {0x1004, {237.6f, 237.6f, 44.4f, 158.4f}, {0, 0, 0, 1}},
    {0x1005, {77.4f, 61.2f}, {1}},
    {0x1006, {540, 637, 213, 213, 637, 540}, {1, 0, 0, 0, 0, 1}},
    {0x100A, {540, 637, 213, 213, 637, 540}, {1, 0, 0, 0, 0, 1}},
    {0x1007, {462, 528}, {0, 1}},
    {0x1008, {264, 184.8f, 184.8f, 264}, {1, 0, 0, 1}},
    {0x1009, {110, 112, 112, 110}, {1, 0, 0, 1}},
    {0x100B, {100, 300, 300, 100}, {1, 0, 0, 1}},
    {0x100C, {43.7f, 56.7f, 34.3f}, {0, 0, 1}},
};
const TankFill kDefaultFill = {0, {149}, {1}};

struct DropTankRow {
  int slot;
  uint32_t type;
  int tank;
  float capacity;
  uint8_t cleared;  // bit i: feed flag i is cleared
};

// The cleared masks cover internal tanks only, so a pair of drop tanks feeds together whichever is
// loaded first: slots 40 and 41 both clear tanks 0 to 3 and leave 4 and 5 on.
const DropTankRow kDropTanks[] = {
    {0, 0x5009, 1, 79.2f, 0x1},  {5, 0x5009, 2, 79.2f, 0x3},  {40, 0x500A, 4, 165, 0xF},
    {41, 0x500A, 5, 165, 0xF},   {57, 0x500B, 2, 75, 0x3},    {58, 0x500B, 3, 75, 0x3},
    {73, 0x500B, 3, 75, 0x7},    {74, 0x500B, 4, 75, 0x7},    {83, 0x500C, 3, 60, 0x7},
};

// Tank groups tried in order by FlightSelectTanks; a group is a bit set of tanks.
struct TankGroups {
  // A row serving fewer than three types repeats a code, since an entry left at 0 would match a
  // type code of 0.
  uint32_t codes[3];
  uint8_t groups[4];
};

// Turns a tank index into its bit: T(3) | T(4) is 0x18.
constexpr uint8_t T(int a) { return static_cast<uint8_t>(1u << a); }

const TankGroups kGroups[] = {
    {{0x1000, 0x1000, 0x1000}, {T(3) | T(4), T(2), T(0) | T(1), 0}},
    {{0x1001, 0x1006, 0x100A}, {T(4) | T(5), T(2) | T(3), T(0) | T(1), 0}},
    {{0x1002, 0x1002, 0x1002}, {T(2) | T(3), T(1), T(0), 0}},
    {{0x1003, 0x1007, 0x1007}, {T(1), T(0), 0, 0}},
    {{0x1004, 0x100C, 0x100C}, {T(3), T(2), T(1), T(0)}},
    {{0x1008, 0x1009, 0x100B}, {T(0) | T(3), T(1) | T(2), 0, 0}},
};
const TankGroups kDefaultGroups = {{0, 0, 0}, {T(2) | T(3), T(0), T(1), 0}};

}  // namespace

void FlightFillFuelTanks(Aircraft* a, uint32_t typeCode) {
  for (int i = 0; i < 6; i++) a->fuelTanks[i] = 0, a->feedFlags[i] = 0;
  const TankFill* fill = &kDefaultFill;
  for (const TankFill& f : kTankFills)
    if (f.code == typeCode) fill = &f;
  for (int i = 0; i < 6; i++) {
    // Capacity is scaled by the load: 0x1000 with a fuelLoad of 0.5 gets 46, 46 and 32.5.
    a->fuelTanks[i] = fill->capacity[i] * a->fuelLoad;
    if (fill->feed[i]) a->feedFlags[i] = 1;
  }
}

// A slot and type pair that is not in the table changes nothing, so other stores can be passed in
// freely.
void FlightLoadDropTank(Aircraft* a, int slot, uint32_t type) {
  for (const DropTankRow& row : kDropTanks) {
    if (row.slot != slot || row.type != type) continue;
    a->fuelTanks[row.tank] = row.capacity * a->fuelLoad;
    a->feedFlags[row.tank] = 1;
    for (int i = 0; i < 6; i++)
      if (row.cleared & (1u << i)) a->feedFlags[i] = 0;
  }
}

void FlightFillDropTanks(Aircraft* a) {
  if (!a->weapons) return;
  for (const StoreRecord* s = a->weapons->stores; s; s = s->next) FlightLoadDropTank(a, s->station, s->storeType);
}

// The slot numbers here must stay in step with kDropTanks. With its flag cleared, the tank no
// longer counts as feeding; if it was the last one, the next fuel check selects another group.
void FlightDropTankReleased(Aircraft* a, int slot) {
  int tank = -1;
  switch (slot) {
    case 0: tank = 1; break;
    case 5: case 57: tank = 2; break;
    case 58: case 73: case 83: tank = 3; break;
    case 40: case 74: tank = 4; break;
    case 41: tank = 5; break;
    default: return;
  }
  a->fuelTanks[tank] = 0;
  a->feedFlags[tank] = 0;
}

// Returns 1 after opening the first group with fuel, or 0 when none has any, which stops the
// calling engine. It only sets flags; clearing those of empty tanks is left to the caller.
int FlightSelectTanks(Aircraft* a) {
  uint32_t code = a->Subtype();
  const TankGroups* table = &kDefaultGroups;
  for (const TankGroups& g : kGroups)
    for (uint32_t c : g.codes)
      if (c == code) table = &g;
  for (uint8_t group : table->groups) {
    // A zero group ends the list.
    if (!group) break;
    int found = 0;
    for (int i = 0; i < 6; i++)
      if ((group & (1u << i)) && a->fuelTanks[i] > 0) a->feedFlags[i] = 1, found = 1;
    if (found) return 1;
  }
  return 0;
}
