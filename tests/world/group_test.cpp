// Unit groups: flight members, random divisions and their layout.
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "ai/controllers.h"
#include "class_support.h"
#include "frontend/plannergroups.h"
#include "world/groups.h"

// Checks how a group gets its members and where they stand. Group() prepares an empty aggregate
// with its member storage, division number and commander; GroupCreateMembers then fills it, either
// from the division's composition and layout or, for a flight, from the planner's selection and a
// given type. Position, heading, seed and selection have to be set before that call, because the
// members are chosen and placed during it. Other tests call the layout, area and spread functions
// directly on a group they fill by hand.
class Groups : public ClassTest {
 protected:
  // The member storage comes first, then the division number is written through extra. The
  // commander is bound while the group is still empty, and the members made later must point to it
  // as their general.
  Aggregate* Group(const char* kind, int side, int division) {
    auto* g = static_cast<Aggregate*>(Make(kind));
    g->side = side;
    EXPECT_EQ(GroupAllocMembers(g), 1);
    static_cast<GroupExtra*>(g->extra)->division = division;
    g->commander = DivisionCommanderCreate();
    AggregateBindCommander(g);
    return g;
  }
  // Each member's kind, in member order.
  std::vector<std::string> Kinds(Aggregate* g) {
    std::vector<std::string> kinds;
    for (int i = 0; i < g->count; i++) kinds.emplace_back(g->members[i]->type->name);
    return kinds;
  }
};

// Members are created category by category, so the position in the list tells the category: with
// counts 8, 12, 8, 6, 6 the second category holds members 8 to 19.
TEST_F(Groups, DivisionsComposeFortyMembersByCategory) {
  struct Case {
    int side, division;
    int counts[5];
    std::set<std::string> kinds[5];
  } cases[] = {
      {1, 0, {8, 12, 8, 6, 6}, {{"M18", "M5"}, {"M3", "HUMANRUN"}, {"M40", "US105MM"}, {"M16"}, {"GMCTRUCK", "GMCSMALL"}}},
      {2, 0, {8, 12, 4, 12, 4},
       {{"JAGPANZERIV", "STUG3"}, {"SDKFZ", "HUMANRUN", "AXISMOTO"}, {"W40", "AXIS105MM"}, {"WHIRLWIND"},
        {"OPEL", "HORSEWAGON", "KUBEL"}}},
      {1, 34, {8, 12, 8, 6, 6}, {{"M18", "M5"}, {"M3", "HUMANRUN"}, {"US150MM", "US105MM"}, {"M16"}, {"GMCTRUCK", "GMCSMALL"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.side << " " << c.division);
    Aggregate* g = Group("Division", c.side, c.division);
    EXPECT_EQ(GroupCreateMembers(g, nullptr), 1);
    ASSERT_EQ(g->count, 40);
    std::vector<std::string> kinds = Kinds(g);
    // Runs on through the categories without a reset, so that each count starts where the previous
    // one ended.
    int i = 0;
    for (int cat = 0; cat < 5; cat++)
      for (int k = 0; k < c.counts[cat]; k++, i++) EXPECT_EQ(c.kinds[cat].count(kinds[i]), 1u) << i << " " << kinds[i];
    for (int m = 0; m < g->count; m++) {
      Entity* e = g->members[m];
      EXPECT_EQ(e->parent, g);
      EXPECT_EQ(e->side, c.side);
      EXPECT_EQ(EntityFindById(e->id), e);
      VehicleAI* ai = static_cast<GroundVehicle*>(e)->ai->AsVehicle();
      ASSERT_NE(ai, nullptr);
      EXPECT_EQ(ai->general, g->commander);
      EXPECT_TRUE(ai->groupFlags & kGroupInDivision);
    }
    EXPECT_EQ(g->commander->owner, g);
  }
}

TEST_F(Groups, DivisionNumbersAndCompositionsAreChecked) {
  // One below the first number, the first one past the last (34 is accepted in the test above) and
  // one far beyond.
  for (int division : {-1, 35, 1000}) {
    Aggregate* g = Group("Division", 1, division);
    GroupCreateMembers(g, nullptr);
    EXPECT_EQ(g->count, 0);
  }
  for (int side : {1, 2})
    for (int n = 0; n < kDivisionNumbers; n++) {
      const DivisionComposition* c = DivisionCompositionFor(side, n);
      ASSERT_NE(c, nullptr);
      // A full division has exactly 40 members, which is also the capacity checked at the end of
      // this test.
      EXPECT_EQ(DivisionCompositionTotal(*c), 40);
      EXPECT_NE(DivisionLayoutFor(side, n), nullptr);
    }
  EXPECT_EQ(DivisionLayoutFor(1, 32)->areas[2].x0, 32);  // L1
  EXPECT_EQ(DivisionLayoutFor(1, 33)->areas[2].x0, 40);  // L2
  EXPECT_EQ(DivisionLayoutFor(2, 28)->areas[2].x0, 40);
  // Works on a copy, as the composition is shared. A share of 0.5 gives 20 members in place of 8
  // and lifts the total from 40 to 52, which shows that the total is not cut to the capacity.
  DivisionComposition greedy = *DivisionCompositionFor(1, 0);
  greedy.categories[0].share = 0.5f;
  EXPECT_GT(DivisionCompositionTotal(greedy), 40);
  // An army group or a group of another kind gets no members.
  Aggregate* army = Group("ArmyGroup", 1, 0);
  GroupCreateMembers(army, nullptr);
  EXPECT_EQ(army->count, 0);
  EXPECT_EQ(GroupCapacity(army), 40);
}

TEST_F(Groups, LayoutFromASeed) {
  // Seeds anew for each group, so two calls with the same seed draw the same numbers. The position
  // and heading are set before the members are created, as these are placed relative to them.
  auto layOut = [&](int seed, float heading) {
    RandomSeed(static_cast<int16_t>(seed));
    Aggregate* g = Group("Division", 1, 0);
    g->position[0] = 10000, g->position[2] = 20000;
    g->attitude[0] = heading;
    GroupCreateMembers(g, nullptr);
    return g;
  };
  Aggregate* a = layOut(3, 0);
  Aggregate* b = layOut(3, 0);
  ASSERT_EQ(a->count, 40);
  ASSERT_EQ(Kinds(a), Kinds(b));
  for (int i = 0; i < 40; i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(a->members[i]->position[k], b->members[i]->position[k]);

  // At heading 0 the square spans 1500 each way; areas with high y lie towards +z. Each member
  // stands in its category's area, widened by the cell jitter and the spread step.
  const DivisionLayout* layout = DivisionLayoutFor(1, 0);
  const int counts[5] = {8, 12, 8, 6, 6};
  int i = 0;
  for (int c = 0; c < 5; c++) {
    const auto& area = layout->areas[c];
    // Areas are given on a square of 0 to 100 with the group at (50, 50), and one unit is 30 in
    // the world: x0 = 20 becomes 10000 - 30 * 30 = 9100.
    float x0 = 10000 + (area.x0 - 50) * 30.0f, x1 = 10000 + (area.x1 - 50) * 30.0f;
    // y0 is the far edge and the larger number, so y1 gives the lower z: 76 becomes 20780 and 100
    // becomes 21500.
    float z0 = 20000 + (area.y1 - 50) * 30.0f, z1 = 20000 + (area.y0 - 50) * 30.0f;
    // Takes the diagonal of the whole area, not of one cell, so the bound is generous: for the
    // infantry, 1800 by 720, it is about 646 + 18.
    float margin = std::hypot(x1 - x0, z1 - z0) / 3 + 18;
    for (int k = 0; k < counts[c]; k++, i++) {
      SCOPED_TRACE(i);
      const Entity* m = a->members[i];
      EXPECT_GE(m->position[0], x0 - margin);
      EXPECT_LE(m->position[0], x1 + margin);
      EXPECT_GE(m->position[2], z0 - margin);
      EXPECT_LE(m->position[2], z1 + margin);
      EXPECT_EQ(m->position[1], 0);  // on the flat ground, level
      EXPECT_EQ(m->attitude[0], 0);
      EXPECT_NEAR(m->attitude[1], 0, 1e-6);
      EXPECT_NEAR(m->attitude[2], 0, 1e-4);
    }
  }
  // Turned a quarter, the square turns with the group: the far areas lie towards -x.
  Aggregate* turned = layOut(3, 1.5707964f);
  const Entity* lead = turned->members[8];  // the infantry area, (20, 100)-(80, 76)
  // Before the turn the area lies 780 to 1500 towards +z; after it, the same distance towards -x.
  // The limit of 600 leaves room for the jitter.
  EXPECT_LT(lead->position[0] - 10000, -600);
  EXPECT_NEAR(lead->position[2], 20000, 1200);
  EXPECT_EQ(lead->attitude[0], 1.5707964f);
}

TEST_F(Groups, AreaPointsAndSpread) {
  auto* g = static_cast<Aggregate*>(Make("Division"));
  GroupAllocMembers(g);
  g->position[0] = 100, g->position[2] = 200;
  float out[3];
  const int32_t farLeft[2] = {0, 100};
  GroupAreaPoint(g, farLeft, out, 3000);
  EXPECT_FLOAT_EQ(out[0], 100 - 1500);
  EXPECT_FLOAT_EQ(out[2], 200 + 1500);
  // A quarter turn takes an offset (x, z) to (-z, x), so (-1500, 1500) becomes (-1500, -1500). The
  // cosine of this heading is not exactly 0, hence the tolerance.
  g->attitude[0] = 1.5707964f;
  GroupAreaPoint(g, farLeft, out, 3000);
  EXPECT_NEAR(out[0], 100 - 1500, 1e-2);
  EXPECT_NEAR(out[2], 200 - 1500, 1e-2);

  Entity* placed = Make("M18", 1, 0, 0);
  g->members[0] = placed;
  g->count = 1;
  // About 7 from the member at the origin, closer than the 18 that members keep between them.
  float near[3] = {5, 0, 5};
  GroupSpreadPoint(g, near, 1);
  EXPECT_NEAR(std::hypot(near[0] - 5, near[2] - 5), 18, 1e-3);  // moved once by exactly 18
  // Exactly 18 away counts as clear, so the point stays.
  float clear[3] = {18, 0, 0};
  GroupSpreadPoint(g, clear, 1);
  EXPECT_EQ(clear[0], 18);
  // The last argument is the number of members already placed. With 0 there is nothing to keep
  // away from, although the point is within 18 of a member.
  float unplaced[3] = {1, 0, 1};
  GroupSpreadPoint(g, unplaced, 0);
  EXPECT_EQ(unplaced[0], 1);
}

TEST_F(Groups, FlightsGetTheirMembersInEchelon) {
  Aggregate* g = Group("Flight", 1, 0);
  g->position[0] = 1000, g->position[1] = 800, g->position[2] = 2000;
  // The first value is the number of members to create: 4 here, 2 for the column below.
  PlannerSelection = {4, 3};
  GroupCreateMembers(g, EntityTypeGet("P51"));
  ASSERT_EQ(g->count, 4);
  for (int i = 0; i < 4; i++) {
    auto* a = static_cast<Aircraft*>(g->members[i]);
    EXPECT_STREQ(a->type->name, "P51");
    EXPECT_EQ(a->parent, g);
    EXPECT_EQ(a->flightIndex, kDefaultFlight);
    EXPECT_EQ(a->waypointIndex, 0);
    // Each member stands 50 further back on both axes: the fourth is at (850, 1850).
    EXPECT_EQ(a->position[0], 1000 - 50.0f * i);
    EXPECT_EQ(a->position[2], 2000 - 50.0f * i);
  }
  PlannerSelection = {2, 1};
  Aggregate* column = Group("Flight", 2, 0);
  GroupCreateMembers(column, EntityTypeGet("PANZER"));
  ASSERT_EQ(column->count, 2);
  EXPECT_TRUE(static_cast<GroundVehicle*>(column->members[1])->ai->groupFlags & kGroupInDivision);
  // The selection is global, so the column's values would otherwise carry over into later tests.
  PlannerSelection = {1, 3};
}

TEST_F(Groups, LayoutGridGrowsItsLongerSide) {
  // 12 members over an area 1680 wide and 720 deep: 5 columns by 2 rows, grown to 6 by 2.
  DivisionLayout layout = *DivisionLayoutFor(1, 0);
  // The width is 56 * 30 = 1680 and the depth (100 - 76) * 30 = 720.
  layout.areas[0] = {0, 100, 56, 76};
  DivisionComposition composition = *DivisionCompositionFor(1, 0);
  for (auto& c : composition.categories) c.share = 0;
  // 0.3 of 40 is 12, so the first category claims the 12 vehicles added by hand below and the
  // others none.
  composition.categories[0].share = 0.3f;
  Aggregate* g = Group("Division", 1, 0);
  for (int i = 0; i < 12; i++) g->members[g->count++] = Make("M18");
  EXPECT_EQ(GroupLayoutMembers(g, &layout, &composition), 12);
  // Rows lie 360 apart from the far edge; the jitter stays within a third of a cell's
  // diagonal (152) plus one spread step.
  int rows[2] = {};
  for (int i = 0; i < 12; i++) {
    // Distance from the far edge of the square, which lies 1500 in front of the group. The two
    // bands, -170 to 170 and 190 to 530, do not overlap, so no member is counted in both rows.
    float back = 1500 - g->members[i]->position[2];
    for (int r = 0; r < 2; r++)
      if (std::fabs(back - 360 * r) <= 152 + 18) rows[r]++;
  }
  EXPECT_EQ(rows[0], 6);
  EXPECT_EQ(rows[1], 6);
}
