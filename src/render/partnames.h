// Part ids: the number that every model node carries in place of its name. Node names are
// turned into ids once, when a model is read; drawing and animation code compares ids.
#pragma once

#include <cstdint>

// Flag bits of a part id (a table row may carry one together with a part number).
enum PartIdFlag : uint32_t {
  kPartGroup = 0x10000,      // "Grp": no mesh of its own; its children are drawn
  kPartFlame = 0x20000,      // "Flm": flame point, never drawn
  kPartPivot = 0x40000,      // numbered hardpoint pivot, never drawn
  kPartEffect = 0x100000,    // "Effect": effect node, never drawn
  kPartExhaust = 0x200000,   // "Exst": exhaust point, never drawn
  kPartTyre = 0x400000,      // tyre point, never drawn
  kPartCoolant = 0x800000,   // "Coolant"
  kPartHydraulic = 0x1000000,  // "Hydraulic"
  kPartDamage = 0x2000000,   // "Dam": shown when the entity is damaged
  kPartNsp = 0x4000000,      // "Nsp": drawn with the standard part material
  kPartNlt = 0x8000000,      // "Nlt": drawn with the unlit part material
};

enum : uint32_t {
  kPartRoot = 170,        // a node without a parent
  kPartAnglesOnly = 209,  // a root placed by the entity's angles only
};

struct PartNameRow {
  const char* name;
  uint32_t id;
};

constexpr int kPartNameRows = 543;
// The rows, sorted in place (names compared without regard to ASCII case) by the first lookup.
extern PartNameRow PartNameTable[kPartNameRows];

// The id of a node name: a table row (case ignored), else the first word rule that the name
// contains (case-sensitive): "o88" 416, "Grp", "Flm", "Effect", "Nsp", "Nlt", "Dam", "Exst",
// "Coolant", "Hydraulic" give their flag; else 0. The name is read up to its terminator.
uint32_t PartIdFromName(const char* name);
