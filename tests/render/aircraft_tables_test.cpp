// The aircraft kinds' rule tables name parts the part-name table knows, and the data kit's
// aircraft models carry the parts those tables look for.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "datakit/lib/models_aircraft.h"
#include "render/kindcallbacks.h"
#include "render/kinds/aircraftkinds.h"
#include "render/partnames.h"

namespace {

using aircraftrules::AircraftKindSpec;
using aircraftrules::Table;

// Checks the link between rule tables and models from both ends, by part id and without drawing
// anything. The first test gathers the filter and animation tables of each kind, with the base
// tables they build on, and wants a specific part id for each name in them. The second turns the
// node names of the kit's models into ids and looks up a hand-picked list of parts among them.
constexpr uint32_t kKinds[] = {0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007,
                               0x1008, 0x1009, 0x100a, 0x100b, 0x100c, 0x100e, 0x100f};

// Fighters are asked first and bombers only when that gives null, so the result is null when
// neither set knows the kind.
const AircraftKindSpec* Spec(uint32_t kind) {
  const AircraftKindSpec* k = aircraftrules::FighterKind(kind);
  return k ? k : aircraftrules::BomberKind(kind);
}

// True when the id is exactly one of the flags, which tells the sort of part but not which one. An
// id with a flag and further bits, such as kPartFlame plus a number, is not bare.
bool BareFlag(uint32_t id) {
  for (uint32_t f : {kPartGroup, kPartFlame, kPartPivot, kPartEffect, kPartExhaust, kPartTyre, kPartCoolant,
                     kPartHydraulic, kPartDamage, kPartNsp, kPartNlt})
    if (id == f) return true;
  return false;
}

TEST(AircraftTables, EveryKindHasCallbacksAndItsNamesAreParts) {
  EXPECT_EQ(AircraftKindCallbacksOf(0x100d), nullptr);  // no such kind
  for (uint32_t kind : kKinds) {
    ASSERT_NE(AircraftKindCallbacksOf(kind), nullptr) << std::hex << kind;
    const AircraftKindSpec* k = Spec(kind);
    ASSERT_NE(k, nullptr);
    // Tables can share a base, and the set keeps each one once per kind, so a shared table is not
    // checked twice.
    std::set<const Table*> tables;
    // Follows each chain through base until null; a null filter or animation table simply adds
    // nothing.
    for (const Table* t : {k->filters[0], k->filters[1], k->filters[2], k->animate})
      for (; t; t = t->base) tables.insert(t);
    for (const Table* t : tables) {
      const char* names[1024];
      uint32_t ids[1024];
      int n = aircraftrules::TableNames(*t, names, ids, 1024);
      // Must come before the loop below, which would read past both arrays if the count were above
      // 1024.
      ASSERT_LE(n, 1024);
      for (int i = 0; i < n; i++) EXPECT_FALSE(ids[i] == 0 || BareFlag(ids[i])) << std::hex << kind << " " << names[i];
    }
  }
}

TEST(AircraftTables, DataKitModelsCarryTheNamedParts) {
  // A sample for some of the kinds, not their whole tables; a kind left out here is still covered
  // by the test above.
  struct {
    uint32_t kind;
    std::vector<std::string> parts;
  } cases[] = {
      {0x1000, {"Props_Grp", "Prop3D_Grp", "PropEffect", "GearMainLftStrut_Grp", "GearMainShockRgt_Grp",
                "GearMainDoorLft01", "GearTailStrut_Grp", "FlapL", "AileronR", "CanopyFrameMov", "PilotHead",
                "WingLftGunExst03", "HpvtLft", "RpvtRgt03", "mark_US10_Rgt_Grp", "Kill20Lft_Grp", "FuseCtrFlmAft",
                "WingRootRgtFlmAft", "FuseFntFlmAft", "FuseAftFlmFnt", "Target", "Rudder_Grp", "Vstab_Grp"}},
      {0x1001, {"PropsLft_Grp", "PropEffectR", "GearNoseWheel", "GearNoseShock_Grp", "Lftmark_US01_Lft_Grp",
                "Rgtmark_US10_Rgt_Grp", "FuseCtrGunExstFntLft"}},
      {0x1003, {"mark_GE01_Lft_Grp", "FuseCtrGunExst", "SlatLft"}},
      {0x1004, {"EngineExstLft1", "EngineExstRgt1", "SlatLft01", "GearNoseStrut_Grp"}},
      {0x100a, {"PropsLft02_Grp", "Prop3DRgt2_Grp", "PropEffectLft2", "TurretTop_Grp", "GunsTurretBot_Grp",
                "GunsTail_Grp", "Bombay_Grp", "BombayDoorRgt_Grp", "HpvtCtr", "GearTail_Grp"}},
      {0x1006, {"GearNose_Grp", "TurretTop_Grp", "Bombay_Grp"}},
      {0x100e, {"PropsRgt_Grp", "Prop3DLft_Grp", "PropEffectL_Grp"}},
      {0x100f, {"V1EngineExhaust01"}},
  };
  for (const auto& c : cases) {
    datakit::ModelDesc m = datakit::AircraftModel(c.kind);
    std::set<uint32_t> ids;
    // Names are compared through their ids, the same key that the callbacks get in a node's
    // partId, so the match does not depend on the node's place in the model.
    for (const datakit::ModelNodeDesc& n : m.nodes) ids.insert(PartIdFromName(n.name.c_str()));
    for (const std::string& p : c.parts) EXPECT_TRUE(ids.count(PartIdFromName(p.c_str()))) << std::hex << c.kind << " " << p;
  }
}

}  // namespace
