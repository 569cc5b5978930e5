// Town buildings: the file's lines, the limit per town by detail, and placement.
#include <gtest/gtest.h>

#include <map>

#include "datakit/lib/worlddata.h"
#include "session_fixture.h"
#include "world/terrain.h"
#include "world/worlddata.h"
#include "worlddata_text.h"

namespace {

using worldtest::SessionTest;
using Towns = SessionTest;

// Counts the parsed buildings by town name at one detail setting. A town with no building reads as
// 0, since the map's operator[] adds a zero entry.
std::map<std::string, int> PerTown(const std::string& text, int detail) {
  std::vector<BuildingRecord> r;
  worldtest::ReadText(text, false, [&](TokenFile* f) { return BuildingsParse(f, detail, &r); });
  std::map<std::string, int> n;
  for (const BuildingRecord& b : r) n[b.town]++;
  return n;
}

// The limit holds for each town separately: at detail 1 Liege stops at 13 while Malmedy already
// shows its full 12. Settings outside the range act like the nearest end, so -3 gives the counts
// of 0 and 9 those of 4.
TEST_F(Towns, BuildingsPerTownFollowTheDetailSetting) {
  const std::string text = datakit::BuildingsText();
  struct Case {
    int detail, liege, malmedy;
  } cases[] = {{0, 7, 7}, {1, 13, 12}, {2, 31, 12}, {3, 40, 12}, {4, 40, 12}, {-3, 7, 7}, {9, 40, 12}};
  for (const Case& c : cases) {
    auto n = PerTown(text, c.detail);
    EXPECT_EQ(n["Liege"], c.liege) << c.detail;
    EXPECT_EQ(n["Malmedy"], c.malmedy) << c.detail;
  }
}

TEST_F(Towns, SessionPlacesTheSampleTownAtItsDetail) {
  // The detail must be set before the session is reset, since the reset places the buildings. The
  // 31 expected below is Liege's count at detail 2 in the test above.
  ConfigValues.terrainDetail = 2;
  SessionReset();
  int liege = CountEntities([](Entity* e) {
    return e->ClassWord() == kClassStructure && std::string(static_cast<Structure*>(e)->city) == "Liege";
  });
  EXPECT_EQ(liege, 31);
  Entity* first = nullptr;
  for (Entity* e = EntityFirst(); e && !first; e = EntityNext())
    if (e->ClassWord() == kClassStructure && std::string(static_cast<Structure*>(e)->city) == "Liege") first = e;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->side, 1);
  EXPECT_FLOAT_EQ(first->position[1], TerrainHeightAt(first->position, nullptr));
  EXPECT_NEAR(first->attitude[0], 3.14159265f, 1e-5f);  // heading 0 faces the other way
  float ext[3] = {};
  // The placed structure carries the extents of its own subtype.
  BuildingGetExtents(first->Subtype(), ext);
  EXPECT_EQ(static_cast<Structure*>(first)->extents[0], ext[0]);
}

// Of the four building lines two survive: the one before any town and the one with an unknown word
// are dropped without ending the parse.
TEST_F(Towns, StrayLinesAreSkippedAndNamesBounded) {
  const std::string text =
      "B\n"
      "CityBlock1 ALLIED 1 1 0 0 0 1 0\n"  // before any town
      ".CityName AVeryLongTownNameThatDoesNotFitItsField 0 0\n"
      "SMCHRCH AXIS 1 1 0 0 0 1 0\n"       // a type name, not a building word
      "smallchurch AXIS 1 1 0 0 180 1 0\n"
      "Barn1 Neutral 1 1 0 0 0 1 90\n";
  std::vector<BuildingRecord> r;
  worldtest::ReadText(text, false, [&](TokenFile* f) { return BuildingsParse(f, 4, &r); });
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].typeName, "SMCHRCH");
  // The 39 letters of the name are cut to 31.
  EXPECT_EQ(r[0].town.size(), 31u);
  EXPECT_EQ(r[0].side, 2);
  // The record holds the type name that the building word stands for, as smallchurch gives SMCHRCH
  // above; the type name itself is no valid word.
  EXPECT_EQ(r[1].typeName, "BARN1");
  EXPECT_EQ(r[1].side, 2);  // any other word keeps the previous side
  EXPECT_FLOAT_EQ(r[1].damage, 90);
  EXPECT_EQ(BuildingTypeForWord("SMCHRCH"), nullptr);
}

}  // namespace
