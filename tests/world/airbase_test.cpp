// Airbases: the file, the placed aggregates and the runway test.
#include <gtest/gtest.h>

#include "datakit/lib/terrain.h"
#include "session_fixture.h"
#include "world/terrain.h"
#include "world/worlddata.h"
#include "worlddata_text.h"

namespace {

using worldtest::SessionTest;
using Airbases = SessionTest;

TEST_F(Airbases, SampleFilePlacesTheBasesOnTheGround) {
  const AirbaseEntry& liege = AirbaseTable[AirbaseNumber("Liege")];
  EXPECT_FLOAT_EQ(liege.centre[0], 78500);
  EXPECT_FLOAT_EQ(liege.centre[2], 93500);
  // The height is held to within 8 of the sampled terrain, while x and z must match the file.
  EXPECT_NEAR(liege.centre[1], datakit::SampleHeight(78500, 93500), 8.0f);
  Entity* base = EntityFindById(static_cast<uint32_t>(liege.id));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->Subtype(), 0x6003u);
  // The aggregate's extra pointer leads to a 32-bit number, the base's index in AirbaseTable,
  // which links the entity back to its table entry.
  EXPECT_EQ(*static_cast<int32_t*>(static_cast<Aggregate*>(base)->extra), AirbaseNumber("Liege"));
  EXPECT_EQ(base->side, 1);
  EXPECT_TRUE(base->flags & kEntityKeep);
  EXPECT_EQ(CountEntities([](Entity* e) { return e->Subtype() == 0x6003; }), 7);
}

// The runway reaches 600 either way in x and 35 in z from the centre. 599.9 with 34.9 is inside,
// while exactly 600 or exactly 35 is already outside.
TEST_F(Airbases, RunwayContainmentIsStrictAtItsEdges) {
  const float* c = AirbaseTable[AirbaseNumber("Liege")].centre;
  struct Case {
    float dx, dz;
    int on;
  } cases[] = {{0, 0, 1},      {599.9f, 34.9f, 1}, {-599.9f, -34.9f, 1}, {600, 0, 0},
               {-600, 0, 0},   {0, 35, 0},         {0, -35, 0},         {700, 0, 0}};
  for (const Case& k : cases) {
    // The height of 5000 is far above the base and must not matter: only x and z decide.
    float p[3] = {c[0] + k.dx, 5000, c[2] + k.dz};
    EXPECT_EQ(AirbaseRunwayContains(p), k.on) << k.dx << "," << k.dz;
    EXPECT_EQ(AirbaseRunwayContainsPoint(p), k.on);
  }
}

TEST_F(Airbases, FileFormsAndItsEnd) {
  EXPECT_EQ(AirbaseNumber("namur"), 1);
  EXPECT_EQ(AirbaseNumber("NAMUR"), 1);
  EXPECT_EQ(AirbaseNumber("Nowhere"), -1);
  std::vector<AirbaseRecord> r;
  // No comma: the next token is the coordinate's second part; any side but "Allied" is Axis.
  ASSERT_TRUE(worldtest::ReadText("H\nA Namur a b 1,500 2 5 Allied a b\nA Bonn a b 10,000 20,000 German a b\n"
                                  "A Koln a b 1 2 3 4 AXIS a b\n.ENDAIRBASES\n",
                                  true, [&](TokenFile* f) { return AirbasesParse(f, &r); }));
  // Digits of the two parts are joined: "1,500" gives 1500, "2 5" gives 25, and "1 2" in the Koln
  // record gives 12. The heading line yields no record.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_FLOAT_EQ(r[0].x, 1500);
  EXPECT_FLOAT_EQ(r[0].z, 25);
  EXPECT_EQ(r[0].side, 1);
  EXPECT_FLOAT_EQ(r[1].z, 20000);
  EXPECT_EQ(r[1].side, 2);
  EXPECT_FLOAT_EQ(r[2].x, 12);
  // Emptied so that the next check sees only what the file without bases yields.
  r.clear();
  EXPECT_TRUE(worldtest::ReadText("H\n.endairbases\n", true, [&](TokenFile* f) { return AirbasesParse(f, &r); }));
  EXPECT_TRUE(r.empty());
  // Without its end marker the list stops at the end of the file; a cut record is dropped.
  EXPECT_FALSE(worldtest::ReadText("H\nA Namur a b 1,500 2,000 AXIS a b\nA Bonn a b 7,000\n", true,
                                   [&](TokenFile* f) { return AirbasesParse(f, &r); }));
  // Bonn has one coordinate and then the file ends, so only Namur is kept, although the reading as
  // a whole reports failure.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].name, "Namur");
}

}  // namespace
