// Value tables, the token conversions and the weapon load-outs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "flight/weapons.h"
#include "missions/filetokens.h"
#include "missions/kills.h"
#include "missions/loadouts.h"
#include "missions/missionfile.h"
#include "mission_fixture.h"

using namespace missionfile;

// The three conversions treat out-of-range text differently. ToInt clamps to the int32 limits,
// ToKey keeps the value modulo 2^32 and ToReal gives a float. 99999999999999 is 23283 * 2^32 +
// 276447231, so its key is 276447231, and the negated text gives 4018520065. In 1e999 the integer
// conversions take the leading 1, while the real overflows and reads as 0, as inf and nan do.
TEST(MissionTokens, NumbersSaturateWrapOrReadZero) {
  struct {
    const char* text;
    int32_t asInt;
    uint32_t asKey;
    float asReal;
  } cases[] = {
      {"4294967295", INT32_MAX, 4294967295u, 4294967295.0f},
      {"-1", -1, 4294967295u, -1.0f},
      {"99999999999999", INT32_MAX, static_cast<uint32_t>(99999999999999ull), 99999999999999.0f},
      {"-99999999999999", INT32_MIN, 0u - static_cast<uint32_t>(99999999999999ull), -99999999999999.0f},
      {"nan", 0, 0, 0},
      {"inf", 0, 0, 0},
      {"-infinity", 0, 0, 0},
      {"1e999", 1, 1, 0},
      {"abc", 0, 0, 0},
      {"12.75", 12, 12, 12.75f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToInt(c.text), c.asInt) << c.text;
    EXPECT_EQ(ToKey(c.text), c.asKey) << c.text;
    EXPECT_FLOAT_EQ(ToReal(c.text), c.asReal) << c.text;
  }
}

// A squadron name yields an index counted from zero, and the list number tells which list matched:
// yorkshire and 10 both give 9, from lists 1 and 2. An index without its list is therefore
// ambiguous.
TEST(MissionTables, NamesIndexWithoutRegardToCase) {
  EXPECT_EQ(NationCodeByName("german"), 2);
  EXPECT_EQ(NationCodeByName("FRENCH"), 4);
  EXPECT_EQ(NationCodeByName("Dutch"), -1);
  int list = 0;
  FlightInfo info{};
  EXPECT_EQ(SquadNameIndex("yorkshire", &info, &list), 9);
  EXPECT_EQ(list, 1);
  EXPECT_EQ(SquadNameIndex("10", &info, &list), 9);
  EXPECT_EQ(list, 2);
  EXPECT_EQ(FlightNameIndex("FOURTH", &info, &list), 3);
  EXPECT_EQ(info.flight, 3);
  // A name that is not found returns -1 and must not write to info, so the 3 stored for FOURTH
  // stays.
  EXPECT_EQ(FlightNameIndex("Green", &info, &list), -1);
  EXPECT_EQ(info.flight, 3);  // unchanged
  int index = -5;
  EXPECT_EQ(DivisionNameIndex("106th inf div", &index), 32);
  EXPECT_EQ(DivisionNameIndex("560th VGD", &index), 27);
  EXPECT_EQ(DivisionNameIndex("No Such Div", nullptr), -1);
  // The blank entries close both lists.
  EXPECT_STREQ(AlliedDivisionNames[33], " ");
  EXPECT_STREQ(AlliedDivisionNames[34], " ");
  // 560th VGD at 27 stands directly before the Axis blanks from 28 to 34, just as 106th inf div at
  // 32 stands before the Allied ones.
  for (int i = 28; i < 35; i++) EXPECT_STREQ(AxisDivisionNames[i], " ");
}

// Rows 20, 27 and 34 share one text, so a text does not identify a load-out; the key together with
// the aircraft type does. P51_FIGHTER gives 29 for 0x1000 and -1 for 0x1002.
TEST(Loadouts, RowsKeepTheirTextsAndKeysBelongToTheirType) {
  EXPECT_STREQ(LoadoutRows[20].text, "Bombs, HVAR ");
  EXPECT_STREQ(LoadoutRows[27].text, "Bombs, HVAR ");
  EXPECT_STREQ(LoadoutRows[34].text, "Bombs, HVAR ");
  EXPECT_STREQ(LoadoutRows[kLoadoutRows - 1].key, "");
  for (int i = 0; i < 60; i++) EXPECT_EQ(LoadoutRows[i].index, i);
  EXPECT_EQ(LoadoutIndexByKey("P51_FIGHTER", 0x1002), -1);  // a P-47 with a P-51 key
  EXPECT_EQ(LoadoutIndexByKey("p51_fighter", 0x1000), 29);
  EXPECT_EQ(LoadoutIndexByKey("TANK", 0x3006), 59);
  EXPECT_EQ(LoadoutIndexByKey("NONE", 0x1000), -1);
  EXPECT_STREQ(LoadoutKeyByIndex(3), "ME109_HEAVY_AUX_FUEL");
  // The std::string makes this a comparison of text; two const char pointers would be compared by
  // address.
  EXPECT_EQ(LoadoutKeyByIndex(-1), std::string("NONE"));
}

TEST(Loadouts, StoreTablesHoldTheTellingRows) {
  // Copies the rows of one load-out in table order, which the checks of three[0] to three[2]
  // depend on.
  auto rowsOf = [](int loadout) {
    std::vector<LoadoutStoreRow> r;
    for (const auto& row : LoadoutStoreRows)
      if (row.loadout == loadout) r.push_back(row);
    return r;
  };
  EXPECT_EQ(rowsOf(1).size(), 1u);
  EXPECT_EQ(rowsOf(1)[0].part, 122);
  auto three = rowsOf(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].part, 122);
  EXPECT_EQ(three[1].part, 123);
  EXPECT_EQ(three[2].part, 133);
  EXPECT_EQ(rowsOf(13).size(), 26u);
  auto b24 = rowsOf(54);
  EXPECT_EQ(b24.size(), 24u);
  for (const auto& r : b24) EXPECT_EQ(r.part, 122);
  for (int clean : {0, 6, 12, 15, 22, 29, 35, 40, 42, 43, 44, 46, 47, 49, 50, 52, 53, 55, 56, 58})
    EXPECT_TRUE(rowsOf(clean).empty()) << clean;
  std::set<int> stations;
  for (const auto& s : StoreStationRows) stations.insert(s.station);
  // The set drops repeated stations, so one station listed twice leaves it one smaller than the
  // table.
  EXPECT_EQ(stations.size() + 1, static_cast<size_t>(kStoreStationRows));  // one station in two rows
  EXPECT_EQ(StoreStationRows[0].storeType, 0x5009);
  EXPECT_FLOAT_EQ(StoreStationRows[0].values[2], 16.3f);
  for (const auto& s : StoreStationRows)
    if (s.station >= 0x2a && s.station <= 0x33) {
      EXPECT_EQ(s.storeType, 0x5007);
      EXPECT_GE(s.part, 171);
    }
}

namespace {
// Walks the list from its head, so the ids come out in the reverse of table order. The block must
// not be null.
std::vector<int> Guns(WeaponBlock* b) {
  std::vector<int> ids;
  for (GunRecord* g = b->guns; g; g = g->next) ids.push_back(g->gunId);
  return ids;
}
int Stores(WeaponBlock* b) {
  int n = 0;
  for (StoreRecord* s = b->stores; s; s = s->next) n++;
  return n;
}
}  // namespace

class LoadoutBuild : public missiontest::MissionTest {};

TEST_F(LoadoutBuild, GunsAndStoresByLoadout) {
  struct {
    int loadout;
    uint32_t type;
    std::vector<int> guns;  // in list order: the reverse of the table
    int stores;
  } cases[] = {
      {3, 0x1003, {4, 3, 2, 1, 0}, 3},
      {0, 0x1003, {2, 1, 0}, 0},
      {8, 0x1005, {6, 8, 5, 4, 3, 1}, 2},
      {6, 0x1005, {5, 4, 3, 2, 1, 0}, 0},
      {13, 0x1004, {2, 1}, 26},
  };
  // Load-out 3 adds guns 3 and 4, the group 2 pods, to the guns 0 to 2 of load-out 0. Load-out 8
  // lists 6 before 8 because the table has 8 first.
  for (const auto& c : cases) {
    WeaponBlock* b = WeaponLoadoutBuild(c.loadout, c.type, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->loadout, c.loadout);
    EXPECT_EQ(Guns(b), c.guns) << c.loadout;
    EXPECT_EQ(Stores(b), c.stores) << c.loadout;
    EXPECT_EQ(b->gunSelection, 3);
  }
  EXPECT_EQ(WeaponLoadoutBuild(-1, 0x1003, nullptr), nullptr);
  // The general "TANK" load-out fits every gun of a vehicle and no stores.
  int rows = 0, tankGuns = 0;
  const GunMountRow* table = GunMountTable(&rows);
  for (int i = 0; i < rows; i++) tankGuns += table[i].ownerKind == 0x3006;
  WeaponBlock* tank = WeaponLoadoutBuild(kLoadoutTank, 0x3006, nullptr);
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(static_cast<int>(Guns(tank).size()), tankGuns);
  // Without this, a table with no 0x3006 rows would pass the comparison above as 0 equals 0.
  EXPECT_GT(tankGuns, 0);
  EXPECT_EQ(Stores(tank), 0);
}

TEST(GunMounts, TellingRowsOfTheBf109B17AndFw190) {
  const GunMountRow* g0 = GunMountFind(0x1003, 0);
  ASSERT_NE(g0, nullptr);
  EXPECT_EQ(g0->roundType, kRound30mm);
  EXPECT_FLOAT_EQ(g0->ammunition, 60);
  EXPECT_FLOAT_EQ(g0->muzzle[2], 2.0f);
  EXPECT_FLOAT_EQ(g0->rate, 10);
  EXPECT_FLOAT_EQ(g0->muzzleSpeed, 490);
  for (int id : {3, 4}) {
    const GunMountRow* pod = GunMountFind(0x1003, id);
    EXPECT_EQ(pod->group, 2);
    EXPECT_FLOAT_EQ(std::fabs(pod->muzzle[0]), 2.1f);
    EXPECT_FLOAT_EQ(pod->muzzle[1], 0.4f);
    EXPECT_FLOAT_EQ(pod->muzzle[2], 1.5f);
  }
  int rows = 0, b17 = 0, rearward = 0;
  const GunMountRow* t = GunMountTable(&rows);
  int fwPods[2] = {-1, -1}, n = 0;
  for (int i = 0; i < rows; i++) {
    if (t[i].ownerKind == 0x100A) {
      b17++;
      EXPECT_EQ(t[i].roundType, kRound50cal);
      EXPECT_FLOAT_EQ(t[i].ammunition, 500);
      rearward += std::fabs(t[i].restYaw - 3.1f) < 1e-6f;
    }
    // The n < 2 test keeps the writes inside fwPods, and a missing pod leaves its -1 for the
    // checks below.
    if (t[i].ownerKind == 0x1005 && t[i].group == 2 && n < 2) fwPods[n++] = t[i].gunId;
  }
  EXPECT_EQ(b17, 7);
  EXPECT_GE(rearward, 2);
  const GunMountRow* top = GunMountFind(0x100A, kGunTop);
  EXPECT_FLOAT_EQ(top->yawUpper, 9);
  EXPECT_FLOAT_EQ(top->yawLower, -9);
  EXPECT_FLOAT_EQ(top->pitchUpper, 1.22f);
  EXPECT_FLOAT_EQ(top->pitchLower, 0.08f);
  EXPECT_EQ(fwPods[0], 8);  // 8 stands before 6
  EXPECT_EQ(fwPods[1], 6);
}
