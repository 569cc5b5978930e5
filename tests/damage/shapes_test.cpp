// The collision-shape tables: lookups, the one scaling per run and the sorted vehicle table.
#include <gtest/gtest.h>

#include "app/config.h"
#include "flight/collide.h"

namespace {

// The shape tables and WorldScale are globals. Restoring the tables after each test also lets the
// next preparation scale them again.
class Shapes : public ::testing::Test {
 protected:
  void TearDown() override {
    WorldScale = 1.65f;
    CollisionRestoreTables();
  }
};

// Rows do not follow the low digits of the kind: 0x100A is row 12 but 0x100E row 10. Kinds without
// a row fall back to 0, so a result of 0 does not prove that the kind is 0x1000.
TEST_F(Shapes, AircraftIndexFollowsTheTableNotTheKindCodes) {
  struct Case {
    uint32_t kind;
    uint32_t index;
  } cases[] = {{0x1000, 0}, {0x1001, 1}, {0x100A, 12}, {0x100E, 10}, {0x100C, 14}, {0x100F, 11},
               {0x100D, 0}, {0x2000, 0}};
  for (const Case& c : cases) EXPECT_EQ(CollisionAircraftIndex(c.kind), c.index) << std::hex << c.kind;
}

TEST_F(Shapes, TablesAreScaledOnceByTheWorldScaleOfTheFirstPreparation) {
  for (float scale : {1.65f, 1.0f}) {
    SCOPED_TRACE(scale);
    CollisionRestoreTables();
    WorldScale = scale;
    CollisionInitTables();
    WorldScale = 3.0f;  // a later change does not rescale
    CollisionInitTables();
    // At 1.65 the radius becomes 5.6 * 1.65 = 9.24. A second scaling by 3 would make it 27.72.
    EXPECT_FLOAT_EQ(CollisionAircraftShapes[0].radius, 5.6f * scale);
    EXPECT_FLOAT_EQ(CollisionAircraftShapes[0].fuselageHalf[2], 4.3f * scale);
    EXPECT_EQ(CollisionAircraftShapes[0].kind, 0x1000u);  // kind codes are never scaled
    // Looked up after the preparation, which sorts the rows.
    int tower = CollisionVehicleRecord(0x3024);
    ASSERT_GE(tower, 0);
    EXPECT_FLOAT_EQ(CollisionVehicleShapes[tower].boxHalf[1], 37.3f * scale);
    EXPECT_FLOAT_EQ(CollisionSceneryShapes[1].boxHalf[0], 0.9f * scale);
  }
}

TEST_F(Shapes, VehicleTableIsSortedAndIndexedAfterPreparation) {
  CollisionInitTables();
  for (int i = 0; i < kVehicleShapeCount; i++) {
    EXPECT_EQ(CollisionVehicleShapes[i].index, i);
    if (i) EXPECT_LE(CollisionVehicleShapes[i - 1].kind, CollisionVehicleShapes[i].kind);
  }
  EXPECT_EQ(CollisionVehicleShapes[29].kind, 0x301Du);
  EXPECT_EQ(CollisionVehicleShapes[30].kind, 0x301Du);
  // 0x3025 lies 37 past 0x3000, but the doubled 0x301D pushes it down one row to 38. A search may
  // land on either of the doubled rows.
  EXPECT_EQ(CollisionVehicleRecord(0x3025), 38);
  EXPECT_EQ(CollisionVehicleShapes[38].radius, 10 * 1.65f);
  int soldier = CollisionVehicleRecord(0x301D);
  EXPECT_TRUE(soldier == 29 || soldier == 30);
  EXPECT_EQ(CollisionVehicleRecord(0x3000), 0);
  // A kind without a record is reported, not read past the table.
  EXPECT_EQ(CollisionVehicleRecord(0x3026), -1);
  EXPECT_EQ(CollisionVehicleRecord(0x2000), -1);
}

}  // namespace
