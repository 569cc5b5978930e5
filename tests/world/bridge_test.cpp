// Bridges: placement from the file, the location table and the three sections.
#include <gtest/gtest.h>

#include <cmath>

#include "session_fixture.h"
#include "world/worlddata.h"
#include "worlddata_text.h"

namespace {

using worldtest::SessionTest;
using Bridges = SessionTest;

// Goes from name to location code to entity, since a placed bridge's code is its entity id. An
// unknown name gives back the -1 passed in, and both that and an id with no entity end as null.
Structure* BridgeAt(const char* location) {
  int32_t id = LocationFindByName(location, -1);
  Entity* e = id == -1 ? nullptr : EntityFindById(static_cast<uint32_t>(id));
  return e ? static_cast<Structure*>(e) : nullptr;
}

TEST_F(Bridges, SampleBridgesArePlacedAndNamed) {
  Structure* b = BridgeAt("liege_1");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Subtype(), 0x2000u);  // stone
  // The file gives a tile and an offset, and TileOffset turns each pair into the world coordinate.
  EXPECT_FLOAT_EQ(b->position[0], TileOffset(20, 1922));
  EXPECT_FLOAT_EQ(b->position[2], TileOffset(25, -1178));
  EXPECT_EQ(b->tileX, 20);
  EXPECT_STREQ(b->city, "Liege_1");
  EXPECT_TRUE(b->flags & kEntityKeep);
  Structure* m = BridgeAt("Malmedy_1");
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->attitude[0], 3.14159265f / 2, 1e-5f);  // 90 degrees in the file
  EXPECT_EQ(m->side, 2);
  EXPECT_NE(BridgeAt("REMAGEN"), nullptr);
  EXPECT_STREQ(LocationNameByCode(static_cast<int32_t>(m->id)), "Malmedy_1");
  EXPECT_EQ(LocationFindByName("Atlantis", -1), -1);
  EXPECT_EQ(LocationFindByName("Duren_3", 0x7777), 0x7777);  // one of its two entries
  // Looking up the code alone leads back to the name, which shows that 0x7777 is a real entry and
  // not merely the argument handed back.
  EXPECT_STREQ(LocationNameByCode(0x7777), "Duren_3");
}

TEST_F(Bridges, UnknownKindsAreSkipped) {
  std::vector<BridgeRecord> r;
  // "Iron" is no known kind and costs only its own record, while "wood" in small letters still
  // counts: the parse succeeds with one bridge.
  ASSERT_TRUE(worldtest::ReadText("B\nIron Bonn_1 AXIS 1 1 0 0 10 0 1\nwood Bonn_2 Axis 1 1 0 0 10 90 1\n", false,
                                  [&](TokenFile* f) { return BridgesParse(f, &r); }));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "Bonn_2");
  EXPECT_EQ(r[0].kind, 1);
  EXPECT_EQ(r[0].side, 2);
  // Offsets count from the middle of a tile: tile 1 with offset 0 lies at 2002, half of its 4004
  // edge.
  EXPECT_FLOAT_EQ(TileOffset(1, 0), 2002);
}

TEST_F(Bridges, RecordsWithNumbersThatAreNotFiniteAreLeftOut) {
  std::vector<BridgeRecord> r;
  WorldDataProblems problems;
  // The third bad record holds 1e40, an ordinary number in text that exceeds a float's range of
  // about 3.4e38. Bonn_2 appears twice, and the bad first record does not keep the good second one
  // out.
  ASSERT_TRUE(worldtest::ReadText("B\nStone Bonn_1 AXIS 1 1 0 0 nan 0 1\nStone Bonn_2 AXIS 1 1 inf 0 10 0 1\n"
                                  "Stone Bonn_3 AXIS 1 1 0 0 10 0 1e40\nWood Bonn_2 AXIS 1 1 0 0 10 90 1\n",
                                  false, [&](TokenFile* f) { return BridgesParse(f, &r, &problems); }));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "Bonn_2");
  EXPECT_EQ(problems.size(), 3u);
}

TEST_F(Bridges, SectionsLieAlongTheAxis) {
  Structure* b = BridgeAt("Liege_1");  // stone, section length 1.0, heading 0
  ASSERT_NE(b, nullptr);
  float out[3];
  // The three results are distances from the point to the section centres, with the middle section
  // in out[1]. From the bridge's centre the outer two are equally far, 53.33.
  BridgeSectionGeometry(b->position, b, out);
  EXPECT_NEAR(out[0], 53.33f, 0.01f);
  EXPECT_NEAR(out[1], 0, 0.01f);
  EXPECT_NEAR(out[2], 53.33f, 0.01f);
  float ahead[3] = {b->position[0], b->position[1], b->position[2] + 53.33f};
  BridgeSectionGeometry(ahead, b, out);
  // Moving 53.33 toward +z lands on the centre of section 2, leaving section 0 two lengths away: 2
  // * 53.33 = 106.67.
  EXPECT_NEAR(out[0], 106.67f, 0.02f);
  EXPECT_NEAR(out[2], 0, 0.02f);
  // Turned a quarter: the axis runs along world x.
  Structure* m = BridgeAt("Malmedy_1");
  float side[3] = {m->position[0] + 53.33f, m->position[1], m->position[2]};
  BridgeSectionGeometry(side, m, out);
  // Either outer section may be the one at +x after the turn, so only the nearer of the two is
  // required to be at distance 0.
  EXPECT_NEAR(std::fmin(out[0], out[2]), 0, 0.05f);
  EXPECT_NEAR(out[1], 53.33f, 0.05f);
}

}  // namespace
