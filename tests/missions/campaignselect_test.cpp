// The campaign selection screen built on a GUI session over the sample world's campaigns.
#include <gtest/gtest.h>

#include <utility>

#include "app/res.h"
#include "datakit/lib/guidata.h"
#include "flight/flight.h"
#include "frontend/campaignselect.h"
#include "frontend/shellcalls.h"
#include "gui/gui_internal.h"
#include "gui/guicontrols.h"
#include "mission_fixture.h"
#include "missions/campaign.h"
#include "missions/campaignscreen.h"

namespace {

using missiontest::MissionTest;
using missiontest::World;

int32_t PlainRoot(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) { return GuiWindowProc(w, message, a, b); }

bool Disabled(GuiWindow* w) { return (w->state & kGuiStateDisabled) != 0; }

class CampaignSelect : public MissionTest {
 protected:
  static void SetUpTestSuite() {
    World();
    ResMount("UI\\*.*");
    std::string error;
    ASSERT_TRUE(datakit::GuiDisplayOpen(&error)) << error;
    GuiInit();
  }
  // The GUI goes with the suite: later suites of this program run without one.
  static void TearDownTestSuite() {
    GuiShutdown();
    datakit::GuiDisplayClose();
  }
  void SetUp() override {
    MissionTest::SetUp();
    ASSERT_EQ(GuiOpenSession(PlainRoot, 0), 1);
    root = GuiGetRootWindow();
    GuiRunFrame();
    ShellLastMission[0] = ShellLastMovie[0] = 0;
    DebriefPending = 0;
  }
  void TearDown() override {
    GuiCloseSession();
    MissionKind = 0;
    MissionTest::TearDown();
  }
  GuiWindow* root = nullptr;
};

// The screen as it opens: both campaigns listed, the first selected with its progress and next
// mission, OK (Enter) enabled, CANCEL on Esc, and the side boxes one disabled group that shows
// the selected campaign's side (one box checked, the other not) without choosing it.
TEST_F(CampaignSelect, OpensOnTheFirstCampaign) {
  ASSERT_EQ(CampaignScreenCreate(root), 1);
  GuiWindow* list = CampaignScreen.list;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GuiSendMessage(list, kGuiListCount, 0, 0), 2);
  EXPECT_EQ(GuiSendMessage(list, kGuiListGetSelection, 0, 0), 0);
  EXPECT_STREQ(CampaignScreen.status->text, "Missions Completed: 0\nMissions Remaining: 6\n");
  ASSERT_NE(CampaignScreen.briefing->text, nullptr);
  EXPECT_NE(std::string(CampaignScreen.briefing->text).find("Liege"), std::string::npos);
  GuiWindow* ok = GuiFindWindowById(root, kCampaignStart);
  GuiWindow* cancel = GuiFindWindowById(root, kCampaignBack);
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(ok, CampaignScreen.start);
  EXPECT_FALSE(Disabled(ok));
  EXPECT_EQ(ok->hotKeyScan, 28u);
  EXPECT_EQ(cancel->hotKeyScan, 1u);

  GuiWindow* allied = GuiFindWindowById(root, kCampaignSideAllied);
  GuiWindow* axis = GuiFindWindowById(root, kCampaignSideAxis);
  ASSERT_TRUE(allied && axis);
  EXPECT_EQ(allied->parent, axis->parent);
  EXPECT_TRUE(Disabled(allied) && Disabled(axis));
  EXPECT_EQ(GuiSendMessage(allied, kGuiGetCheck, 0, 0), 1);
  EXPECT_EQ(GuiSendMessage(axis, kGuiGetCheck, 0, 0), 0);
  EXPECT_EQ(allied->colours[kGuiColourText], 0x00DCDCDCu);
  EXPECT_EQ(axis->colours[kGuiColourDisabled], 0x00808080u);
  EXPECT_GE(axis->rect.top, allied->rect.bottom + 5);
  // Clicking a disabled side changes nothing.
  GuiRect a = allied->rect;
  for (uint32_t action : {9u, 1u, 2u}) {
    GuiInputEvent e{2, action, (uint32_t(a.left + 4) << 16) | uint32_t(a.top + 4)};
    GuiPushInputEvent(&e);
  }
  for (int i = 0; i < 4; ++i) GuiRunFrame();
  EXPECT_EQ(GuiSendMessage(allied, kGuiGetCheck, 0, 0), 1);
  EXPECT_EQ(GuiSendMessage(axis, kGuiGetCheck, 0, 0), 0);
}

// The side boxes follow the list's selection (a click on a row selects it the same way): the
// Axis campaign shows Axis alone; going back shows Allied alone.
TEST_F(CampaignSelect, TheSideBoxesShowTheSelectedCampaignsSide) {
  ASSERT_EQ(CampaignScreenCreate(root), 1);
  GuiWindow* list = CampaignScreen.list;
  GuiWindow* allied = GuiFindWindowById(root, kCampaignSideAllied);
  GuiWindow* axis = GuiFindWindowById(root, kCampaignSideAxis);
  ASSERT_TRUE(list && allied && axis);
  auto shown = [&] {
    return std::make_pair(GuiSendMessage(allied, kGuiGetCheck, 0, 0), GuiSendMessage(axis, kGuiGetCheck, 0, 0));
  };
  auto indexOf = [&](int row) {
    GuiListItem item{};
    GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(row)), reinterpret_cast<GuiParam>(&item));
    return int(intptr_t(item.data1));
  };
  const int axisRow = indexOf(0) == 1 ? 0 : 1;
  GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(axisRow)), 0);
  EXPECT_EQ(shown(), std::make_pair(0, 1));
  GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(1 - axisRow)), 0);
  EXPECT_EQ(shown(), std::make_pair(1, 0));
}

// Enter starts the selected campaign; a finished one shows "Finished" with OK disabled, and Esc
// still closes the screen.
TEST_F(CampaignSelect, EnterStartsAndAFinishedCampaignCannot) {
  ASSERT_EQ(CampaignScreenCreate(root), 1);
  CampaignRecord& r = CampaignRecords[0];
  r.completed = r.completedShown = r.missionCount;
  r.remaining = 0;
  CampaignShowStatus(0);
  EXPECT_STREQ(CampaignScreen.briefing->text, "Finished");
  EXPECT_TRUE(Disabled(CampaignScreen.start));
  GuiInputEvent down{1, 0x4000 | 28, 0}, up{1, 0x8000 | 28, 0};
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);
  for (int i = 0; i < 5; ++i) GuiRunFrame();
  EXPECT_STREQ(ShellLastMission, "");

  GuiSendMessage(CampaignScreen.list, kGuiListSelect, 1, 0);
  CampaignShowStatus(1);
  EXPECT_FALSE(Disabled(CampaignScreen.start));
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);
  for (int i = 0; i < 5 && !ShellLastMission[0]; ++i) GuiRunFrame();
  EXPECT_STREQ(ShellLastMovie, "AxisIntro.wve");
  EXPECT_STREQ(ShellLastMission, "cx01.mis");
  EXPECT_EQ(DebriefPending, 1);
}

TEST_F(CampaignSelect, EscapeEndsTheSession) {
  ASSERT_EQ(CampaignScreenCreate(root), 1);
  GuiInputEvent down{1, 0x4000 | 1, 0}, up{1, 0x8000 | 1, 0};
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);
  for (int i = 0; i < 5 && GuiSession.open; ++i) GuiRunFrame();
  EXPECT_FALSE(GuiSession.open);
  EXPECT_STREQ(ShellLastMission, "");
}

}  // namespace
