// The planner's way-set list: lettering, selection and re-lettering after a removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/planner/planner.h"

namespace {

class WaySets : public ::testing::Test {
 public:
  void SetUp() override { PlannerClearTables(); }
  void TearDown() override { PlannerClearTables(); }

  int icons = 0;
  int Start() { return PlannerStartWaySetNode(icons++)->icon; }
  int Add() { return PlannerAddWayPointNode(icons++)->icon; }
  // Removes the icon as the planner's delete does: it is the selection, the last icon moves in.
  void Remove(int icon) {
    PlannerUnhighlightWaySets();
    PlannerHighlightWaySetNode(icon);
    PlannerRemoveWaySetNode(icon, --icons);
    PlannerUnhighlightWaySets();
  }
  // "set:picture" of the node of each icon index, in icon order.
  std::vector<std::string> Pictures() {
    std::vector<std::string> out(icons);
    for (PlannerWaySetNode* n = PlannerWaySets; n; n = n->next)
      out.at(n->icon) = std::to_string(n->set) + ":" + PlannerWaySetNodePicture(n);
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(WaySets, LettersFollowTheSetsStart) {
  Start();
  Add();
  Add();
  Start();
  PlannerUnhighlightWaySets();
  EXPECT_EQ(Pictures(), (V{"1:ALa01.bmp", "1:ALwp_B.bmp", "1:ALwp_C.bmp", "2:ALa02.bmp"}));
  EXPECT_EQ(PlannerWaySetCount, 2);
  PlannerSelectWaySet(1);
  EXPECT_EQ(PlannerCurrentWaySet, 1);
  EXPECT_EQ(PlannerNextLetter, 3) << "after C comes D";
  PlannerSelectWaySet(3);
  EXPECT_EQ(PlannerNextLetter, 1) << "a set with its start alone goes on with B";
}

TEST_F(WaySets, RemovalReletters) {
  struct Case {
    const char* what;
    void (*build)(WaySets*);
    int remove;
    V pictures;
    int sets;
  } cases[] = {
      {"middle point", [](WaySets* t) { t->Start(), t->Add(), t->Add(), t->Add(); }, 2,
       V{"1:ALa01.bmp", "1:ALwp_B.bmp", "1:ALwp_C.bmp"}, 1},
      {"first point: B becomes the start", [](WaySets* t) { t->Start(), t->Add(), t->Add(); }, 0,
       V{"1:ALwp_B.bmp", "1:ALa01.bmp"}, 1},
      {"only point of set 2 of 3", [](WaySets* t) { t->Start(), t->Start(), t->Start(); }, 1,
       V{"1:ALa01.bmp", "2:ALa02.bmp"}, 2},
      {"last point of the last set", [](WaySets* t) { t->Start(), t->Add(), t->Start(); }, 2,
       V{"1:ALa01.bmp", "1:ALwp_B.bmp"}, 1},
      {"the only set", [](WaySets* t) { t->Start(); }, 0, V{}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlannerClearTables();
    icons = 0;
    c.build(this);
    Remove(c.remove);
    EXPECT_EQ(Pictures(), c.pictures);
    EXPECT_EQ(PlannerWaySetCount, c.sets);
    EXPECT_EQ(PlannerCurrentWaySet, c.sets);
  }
  // Removing the first point of the first case's set leaves B as the start; the icon moved in
  // keeps its node.
  PlannerClearTables();
  icons = 0;
  Start(), Add(), Add();
  Remove(0);
  ASSERT_EQ(Pictures().size(), 2u);
  EXPECT_EQ(Pictures()[0], "1:ALwp_B.bmp") << "the old C, moved into slot 0, is now B";
}

TEST_F(WaySets, SetsPastTheNineteenthShowItsPicture) {
  PlannerWaySetNode n{2 * 25 - 1, 0, 0, 25, nullptr};
  EXPECT_STREQ(PlannerWaySetNodePicture(&n), "ALa19hi.bmp");
  n.image = 2 * 25 - 2;
  EXPECT_STREQ(PlannerWaySetNodePicture(&n), "ALa19.bmp");
  n = {2 * 19 - 1, 0, 0, 19, nullptr};
  EXPECT_STREQ(PlannerWaySetNodePicture(&n), "ALa19hi.bmp");
}

}  // namespace
