// The multiplayer mission start lists the mission's groups for the planner: army groups left
// out, at most the table's 128 entries however many groups the mission holds.
#include "app/statestack.h"
#include "class_support.h"
#include "frontend/mpsetupnet.h"
#include "frontend/planner/planner.h"
#include "missions/missionfile.h"
#include "world/registry.h"

namespace {

int ReadNothing(const char*, int) { return 1; }

TEST_F(ClassTest, MissionStartListsAtMost128Groups) {
  Entity* army = Make("ArmyGroup");
  ASSERT_NE(army, nullptr);
  for (int i = 0; i < 130; ++i) ASSERT_NE(Make("Flight"), nullptr);
  MpSetupNet.readMission = ReadNothing;
  LobbyMissionTransferred = 1;
  MissionLoaded = 0;
  PlayerAircraft = nullptr;
  uint32_t depth = GameStates.count;
  EXPECT_EQ(SetupStartMission(8), 1);
  EXPECT_EQ(PlannerGroupIconCount, kPlannerGroupIcons);
  for (int i = 0; i < PlannerGroupIconCount; ++i) {
    EXPECT_NE(PlannerGroupIcons[i].object, army);
    EXPECT_EQ(PlannerGroupIcons[i].window, nullptr);
  }
  // No group yields a player aircraft here: the mission is not counted as loaded.
  EXPECT_EQ(MissionLoaded, 0);
  EXPECT_EQ(GameStates.count, depth + 1);
  while (GameStates.count > depth) StateStackPop(&GameStates);
  EXPECT_EQ(SetupStartMission(9), 0) << "no such seat";
  MpSetupNet = MpSetupNetDefaults();
  LobbyMissionTransferred = 0;
  PlannerGroupIconCount = 0;
}

}  // namespace
