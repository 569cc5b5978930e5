// The mission screens on a headless GUI tree over the sample world: the quick-mission set-up
// (its drop-downs, the single-player and multiplayer starts, FLY and the boxes), the mission
// browser's header reader and lists, and the campaign list's status, briefing and start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/random.h"
#include "app/res.h"
#include "datakit/lib/guidata.h"
#include "flight/flight.h"
#include "frontend/mpsetup.h"
#include "frontend/shellcalls.h"
#include "gui/gui_internal.h"
#include "gui/guicontrols.h"
#include "mission_fixture.h"
#include "missions/browser.h"
#include "missions/campaign.h"
#include "missions/campaignscreen.h"
#include "missions/quick.h"
#include "missions/quicksetup.h"
#include "missions/screenchain.h"

using namespace missiontest;

namespace {

int32_t Root(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) { return GuiWindowProc(w, m, a, b); }

std::vector<std::string> Entries(GuiWindow* list) {
  std::vector<std::string> out;
  int32_t n = GuiSendMessage(list, kGuiListCount, 0, 0);
  for (int32_t i = 0; i < n; ++i) {
    GuiListItem item{};
    GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(i)), reinterpret_cast<GuiParam>(&item));
    out.emplace_back(item.text);
  }
  return out;
}

int32_t Selected(GuiWindow* list) { return GuiSendMessage(list, kGuiListGetSelection, 0, 0); }

std::string SelectedText(GuiWindow* list) {
  int32_t i = Selected(list);
  std::vector<std::string> e = Entries(list);
  return i >= 0 && i < int32_t(e.size()) ? e[size_t(i)] : "";
}

bool Disabled(GuiWindow* w) { return (w->state & kGuiStateDisabled) != 0; }

// Each message box is answered with Enter (its first button) and its title kept.
std::vector<std::string> boxes;
void AnswerWithEnter(GuiWindow* panel) {
  if (panel != GuiMessageBoxPanel()) return;
  boxes.emplace_back(panel->text ? panel->text : "");
  GuiInputEvent down{1, 0x4000 | 28, 0}, up{1, 0x8000 | 28, 0};
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);
}

}  // namespace

class Screens : public MissionTest {
 protected:
  static void SetUpTestSuite() {
    World();
    ResMount("UI\\*.*");
    std::string error;
    static bool open = datakit::GuiDisplayOpen(&error);
    ASSERT_TRUE(open) << error;
    GuiInit();
  }
  void SetUp() override {
    MissionTest::SetUp();
    ASSERT_EQ(GuiOpenSession(Root, 0), 1);
    root = GuiGetRootWindow();
    GuiRunFrame();
    boxes.clear();
    ShellLastMission[0] = ShellLastMovie[0] = 0;
    ShellNoteOnly = true;  // no shell runs here: its mission start and movies only note their names
    DebriefPending = 0;
    GuiModalPassHook = AnswerWithEnter;
  }
  void TearDown() override {
    GuiModalPassHook = nullptr;
    GuiCloseSession();
    MissionKind = 0;
    MissionTest::TearDown();
  }
  GuiWindow* Cell(int side, int flight, int column) { return QuickScreen.flights[side][flight][column]; }
  GuiWindow* root = nullptr;
};

// ---- Quick-mission set-up ---------------------------------------------------------------------

TEST_F(Screens, QuickSetupDropDownsLayoutAndSinglePlayerStart) {
  MpSetupRequest setup;
  EXPECT_EQ(QuickSetupScreenCreate(root, 0, &setup), 0);  // single player takes no set-up
  EXPECT_EQ(QuickSetupScreenCreate(root, 1, nullptr), 0);  // multiplayer needs one
  EXPECT_EQ(QuickSetupScreenCreate(root, 2, nullptr), 0);
  ASSERT_EQ(QuickSetupScreenCreate(root, 0, nullptr), 1);

  const std::vector<std::string> friends = {"Fw190", "Bf109", "Me262", "P38", "P47", "P51", "Spitfire"};
  const std::vector<std::string> enemies = {"Fw190", "Bf109", "Me262", "P38", "P47", "P51", "Spitfire",
                                            "B17",   "B24",   "B26",   "C47", "Ar234", "Ju88", "He111"};
  for (int side = 0; side < 2; ++side)
    for (int flight = 0; flight < 4; ++flight) {
      SCOPED_TRACE("side " + std::to_string(side) + " flight " + std::to_string(flight));
      EXPECT_EQ(Entries(Cell(side, flight, kQuickPlanes)), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
      EXPECT_EQ(Entries(Cell(side, flight, kQuickSkill)), (std::vector<std::string>{"Ace", "Veteran", "Experienced", "Rookie"}));
      EXPECT_EQ(Entries(Cell(side, flight, kQuickType)), side == 0 ? friends : enemies);
      // One plane in flight 1 of each side, none elsewhere.
      EXPECT_EQ(SelectedText(Cell(side, flight, kQuickPlanes)), flight == 0 ? "1" : "0");
      EXPECT_EQ(Cell(side, flight, kQuickType)->id, QuickRowId(side, flight) + 2);
      EXPECT_FALSE(Disabled(Cell(side, flight, kQuickType)));
      // The load-outs are the chosen type's.
      EXPECT_FALSE(Entries(Cell(side, flight, kQuickLoadout)).empty());
      EXPECT_EQ(Selected(Cell(side, flight, kQuickLoadout)), 0);
    }
  struct Option {
    int index;
    std::vector<std::string> entries;
  };
  const Option options[] = {
      {kQuickOptionAltitude, {"30000", "20000", "10000", "5000", "2000", "1000", "500", "100"}},
      {kQuickOptionWeather, {"Clear"}},
      {kQuickOptionTime, {"Dawn", "Noon", "Dusk", "Night"}},
      {kQuickOptionSituation, {"None", "Advantage", "Disadvantage"}},
      {kQuickOptionSeparation, {"1", "2", "3", "5"}},
      {kQuickOptionTarget, {"None", "Small Division", "City", "Airbase", "Bridge"}},
      {kQuickOptionDefense, {"None", "Light AA", "Heavy AA"}},
  };
  for (const Option& o : options) {
    EXPECT_EQ(Entries(QuickScreen.options[o.index]), o.entries);
    EXPECT_EQ(Selected(QuickScreen.options[o.index]), 0);
  }
  // The 800 x 600 layout: the main window under the header, the two frames, FLY and CANCEL.
  auto rect = [](GuiWindow* w) { return std::vector<int>{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom}; };
  EXPECT_EQ(rect(QuickScreen.main), (std::vector<int>{0, 40, 800, 460}));
  EXPECT_EQ(rect(QuickScreen.table), (std::vector<int>{40, 90, 520, 420}));
  EXPECT_EQ(rect(QuickScreen.optionsFrame), (std::vector<int>{540, 90, 760, 340}));
  EXPECT_EQ(rect(QuickScreen.fly), (std::vector<int>{590, 350, 630, 400}));
  EXPECT_EQ(QuickScreen.cancel->rect.left, QuickScreen.fly->rect.right + 40);
  EXPECT_EQ(QuickScreen.chat, nullptr);
}

TEST_F(Screens, FriendlyTypesStartWithinTheirOwnList) {
  // Mended: rand() mod 13 overran the seven friendly entries (the list then stayed on its
  // first). Over 100 seeds every friendly start is one of its own entries, spread over all.
  std::vector<int> friendly(7, 0), enemy(14, 0);
  for (int seed = 1; seed <= 100; ++seed) {
    RandomSeed(int16_t(seed));
    ASSERT_EQ(QuickSetupScreenCreate(root, 0, nullptr), 1);
    for (int flight = 0; flight < 4; ++flight) {
      int32_t f = Selected(Cell(0, flight, kQuickType)), e = Selected(Cell(1, flight, kQuickType));
      ASSERT_TRUE(f >= 0 && f < 7) << f;
      ASSERT_TRUE(e >= 0 && e < 14) << e;
      friendly[size_t(f)]++;
      enemy[size_t(e)]++;
    }
    QuickSetupReset();
    ASSERT_EQ(QuickScreen.main, nullptr);
  }
  for (int i = 0; i < 7; ++i) EXPECT_GT(friendly[size_t(i)], 20) << "friendly entry " << i;
  EXPECT_LT(friendly[0], 100);  // about 400 / 7; an overrun leaves the first entry about half the time
  for (int i = 0; i < 14; ++i) EXPECT_GT(enemy[size_t(i)], 5) << "enemy entry " << i;
}

TEST_F(Screens, ATypeRefillsOnlyTheLoadoutsOfItsOwnRow) {
  ASSERT_EQ(QuickSetupScreenCreate(root, 0, nullptr), 1);
  // Me262 chosen in friendly flight 2 (the drop-down tells its frame, as a choice does).
  GuiSendMessage(Cell(0, 1, kQuickType), kGuiListSelect, 2, 0);
  EXPECT_EQ(Entries(Cell(0, 1, kQuickLoadout)), (std::vector<std::string>{"Clean", "R4M", "Bombs 250kg"}));
  GuiListItem item{};
  GuiSendMessage(Cell(0, 1, kQuickLoadout), kGuiListGetItem, 1, reinterpret_cast<GuiParam>(&item));
  EXPECT_EQ(int(item.data1), 13);  // the load-out index of "R4M"
  // Another Me262 row stays as it was when a TYPE elsewhere changes, and ids ending in 2 that
  // are no TYPE of this table (an option's, an unknown one) refill nothing.
  GuiSendMessage(Cell(1, 2, kQuickType), kGuiListSelect, 7, 0);  // B17
  std::vector<std::string> b17 = Entries(Cell(1, 2, kQuickLoadout));
  EXPECT_EQ(Entries(Cell(0, 1, kQuickLoadout)), (std::vector<std::string>{"Clean", "R4M", "Bombs 250kg"}));
  for (int32_t id : {kQuickOptionId + 2, 92, 2})
    GuiSendMessage(QuickScreen.table, kGuiSelectionChanged, 0, GuiParam(intptr_t(id)));
  EXPECT_EQ(Entries(Cell(1, 2, kQuickLoadout)), b17);
  EXPECT_EQ(Entries(QuickScreen.options[kQuickOptionSituation]), (std::vector<std::string>{"None", "Advantage", "Disadvantage"}));
  // An empty load-out list for a name that is no aircraft.
  QuickLoadoutListFill(Cell(0, 3, kQuickLoadout), "Zeppelin");
  EXPECT_TRUE(Entries(Cell(0, 3, kQuickLoadout)).empty());
}

TEST_F(Screens, FlyReadsTheControlsAndNeedsAFriendlyPlane) {
  ASSERT_EQ(QuickSetupScreenCreate(root, 0, nullptr), 1);
  GuiSendMessage(Cell(0, 0, kQuickPlanes), kGuiListSelect, 0, 0);
  GuiSendMessage(QuickScreen.main, kGuiCommand, kQuickFly, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "plane required");  // the box shows its title in lower case
  EXPECT_STREQ(ShellLastMission, "");

  GuiSendMessage(Cell(0, 0, kQuickPlanes), kGuiListSelect, 2, 0);
  GuiSendMessage(Cell(0, 0, kQuickSkill), kGuiListSelect, 3, 0);
  GuiSendMessage(Cell(0, 0, kQuickType), kGuiListSelect, 2, 0);      // Me262
  GuiSendMessage(Cell(0, 0, kQuickLoadout), kGuiListSelect, 2, 0);   // Bombs 250kg
  GuiSendMessage(QuickScreen.options[kQuickOptionAltitude], kGuiListSelect, 2, 0);    // 10000
  GuiSendMessage(QuickScreen.options[kQuickOptionTime], kGuiListSelect, 1, 0);        // Noon
  GuiSendMessage(QuickScreen.options[kQuickOptionSeparation], kGuiListSelect, 3, 0);  // 5
  GuiSendMessage(QuickScreen.options[kQuickOptionTarget], kGuiListSelect, 4, 0);      // Bridge
  GuiSendMessage(QuickScreen.main, kGuiCommand, kQuickFly, 0);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(ShellLastMission, "QuickMission.mis");
  const QuickFlightChoice& c = QuickSetup.flights[0][0];
  EXPECT_EQ(c.planes, 2);
  EXPECT_EQ(c.skill, 4);
  EXPECT_STREQ(c.type, "Me262");
  EXPECT_EQ(c.loadout, 14);
  EXPECT_EQ(QuickSetup.flights[0][1].planes, 0);
  EXPECT_EQ(QuickSetup.flights[1][0].planes, 1);
  EXPECT_FLOAT_EQ(QuickSetup.altitude, 10000);
  EXPECT_FLOAT_EQ(QuickSetup.separation, 5);
  EXPECT_EQ(QuickSetup.hour, 12);
  EXPECT_STREQ(QuickSetup.target, "Bridge");
  EXPECT_STREQ(QuickSetup.weather, "Clear");
  EXPECT_TRUE(fs::exists(World().dir / "MISSIONS" / "QuickMission.mis"));

  // A flight with planes but no TYPE chosen: FLY makes nothing.
  ShellLastMission[0] = 0;
  GuiSendMessage(Cell(1, 0, kQuickType), kGuiListSelect, GuiParam(intptr_t(-1)), 0);
  GuiSendMessage(QuickScreen.main, kGuiCommand, kQuickFly, 0);
  EXPECT_STREQ(ShellLastMission, "");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Screens, TheControlsGoWithTheirSession) {
  ASSERT_EQ(QuickSetupScreenCreate(root, 0, nullptr), 1);
  EXPECT_EQ(QuickSetupReadControls(), 1);
  GuiCloseSession();
  ASSERT_EQ(GuiOpenSession(Root, 0), 1);
  root = GuiGetRootWindow();
  // New windows may take the old ones' places: the screen is gone all the same.
  for (int i = 0; i < 200; ++i) {
    GuiRect r{0, 0, 10, 10};
    GuiCreateWindow(root, &r, nullptr, i, 0, nullptr, 1);
  }
  EXPECT_EQ(QuickSetupReadControls(), 0);
  QuickSetup = QuickSetupRecord{};
  QuickSetup.flights[0][0].planes = 0;
  EXPECT_EQ(QuickMissionGenerate(0), 0);  // the record as filled: the box, nothing made
  EXPECT_EQ(boxes.size(), 1u);
}

// Esc is CANCEL on the quick-mission set-up and on the mission list, as on every front-end
// screen: it ends the screen and starts nothing.
TEST_F(Screens, EscapeCancelsTheQuickSetupAndTheMissionList) {
  for (int screen = 0; screen < 2; ++screen) {
    MissionKind = screen == 0 ? 0 : 1;
    ASSERT_EQ(screen == 0 ? QuickSetupScreenCreate(root, 0, nullptr) : MissionTypeDialog(root), 1);
    GuiRunFrame();
    GuiInputEvent down{1, 0x4000 | 1, 0}, up{1, 0x8000 | 1, 0};
    GuiPushInputEvent(&down);
    GuiPushInputEvent(&up);
    for (int i = 0; i < 5 && GuiSession.open; ++i) GuiRunFrame();
    EXPECT_FALSE(GuiSession.open) << (screen == 0 ? "quick mission" : "mission list");
    EXPECT_STREQ(ShellLastMission, "");
    if (!GuiSession.open) ASSERT_EQ(GuiOpenSession(Root, 0), 1);
    root = GuiGetRootWindow();
  }
}

TEST_F(Screens, MultiplayerHostAndClient) {
  struct Case {
    std::vector<int> sides;
    bool box;
    int friendPlanes, enemyPlanes;  // flights given a plane per side
  };
  const Case cases[] = {
      {{1, 2, 2}, false, 1, 2},
      {{1, 1, 1, 1, 1}, true, 4, 0},  // a fifth player on side 1
      {{2, 2, 2, 2, 2, 2}, true, 0, 4},
      {{0, 3, -1, 2}, false, 0, 1},   // sides outside 1..2 are skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sides.size());
    boxes.clear();
    MpSetupRequest setup;
    setup.host = 1;
    setup.playerCount = int32_t(c.sides.size());
    for (size_t i = 0; i < c.sides.size(); ++i) setup.playerSides[i] = c.sides[i];
    ASSERT_EQ(QuickSetupScreenCreate(root, 1, &setup), 1);
    EXPECT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) EXPECT_EQ(boxes[0], "hey that's not fair!");
    EXPECT_NE(QuickScreen.chat, nullptr);
    EXPECT_FALSE(Disabled(QuickScreen.fly));
    const char* const friendTypes[4] = {"Spitfire", "Me262", "P47", "P38"};
    const char* const enemyTypes[4] = {"Fw190", "P51", "Bf109", "P47"};
    for (int flight = 0; flight < 4; ++flight) {
      EXPECT_EQ(SelectedText(Cell(0, flight, kQuickType)), friendTypes[flight]);
      EXPECT_EQ(SelectedText(Cell(1, flight, kQuickType)), enemyTypes[flight]);
      for (int side = 0; side < 2; ++side) {
        bool taken = flight < (side == 0 ? c.friendPlanes : c.enemyPlanes);
        EXPECT_EQ(SelectedText(Cell(side, flight, kQuickPlanes)), taken ? "1" : "0");
        for (int column = 0; column < 4; ++column) EXPECT_EQ(Disabled(Cell(side, flight, column)), !taken);
        EXPECT_EQ(QuickSetupNotifySelection(side, flight) != 0, taken);
      }
    }
    for (GuiWindow* o : QuickScreen.options) EXPECT_FALSE(Disabled(o));
    QuickSetupReset();
  }
  MpSetupRequest client;
  client.playerCount = 2;
  client.playerSides[0] = client.playerSides[1] = 1;
  ASSERT_EQ(QuickSetupScreenCreate(root, 1, &client), 1);
  EXPECT_TRUE(boxes.empty() || boxes.size() == 1u);
  EXPECT_TRUE(Disabled(QuickScreen.fly));
  for (int side = 0; side < 2; ++side)
    for (int flight = 0; flight < 4; ++flight)
      for (int column = 0; column < 4; ++column) EXPECT_TRUE(Disabled(Cell(side, flight, column)));
  for (GuiWindow* o : QuickScreen.options) EXPECT_TRUE(Disabled(o));
  EXPECT_EQ(SelectedText(Cell(0, 0, kQuickPlanes)), "0");  // a client gives no planes
}

// ---- Mission browser -----------------------------------------------------------------------------

class Browser : public Screens {
 protected:
  // A file of this test's folder, found by its bare name.
  void Mount(const std::string& name, const std::string& text) { ResMountPattern(Write(name, text).c_str()); }
};

TEST_F(Browser, HeadersNamesAndSummaries) {
  const std::string body = ".Mission 0.1\n.Entity .EndEntity\n";
  struct Case {
    const char* name;
    std::string text;
    int kind;  // MissionKind
    int accepted, type;
    const char* summary;  // null: not looked at
  };
  const std::string huge(9000, 'w');
  const Case cases[] = {
      {"sa71.mis", body + ".MissionSummary\nOver the river .\n.EndMissionSummary\n.EndMission\n", 1, 1, 0, "Over the river . "},
      {"TX71.MIS", body + ".MissionSummary Low level .EndMissionSummary .EndMission\n", 1, 1, 3, "Low level "},
      {"ta71.mis", body + ".EndMission\n", 1, 1, 2, "(No mission summary available)"},
      {"testsave.mis", body + ".EndMission\n", 1, 1, 4, nullptr},
      {"sx71.mis", body + ".MissionSummary\nTo the end of the file.\n", 1, 1, 1, "To the end of the file.\n "},
      // A line feed alone, then one at the start of the first word: both dropped.
      {"sa72.mis", body + ".MissionSummary \n \nFirst\nSecond .EndMissionSummary .EndMission", 1, 1, 0, "First\nSecond "},
      // The header and the summary without regard to case; the end marker run into a word.
      {"sa73.mis", ".mission 0.1\n.missionsummary\nQuiet day.\n.endmissionsummary\n.endmission\n", 1, 1, 0, "Quiet day. "},
      {"sa74.mis", "Pair Air sa71.mis Ground sa72.mis Third None\n", 1, 0, 0, nullptr},
      {"sa75.mis", ".Entity .EndEntity .Mission\n", 1, 0, 0, nullptr},
      {"previous.mis", body + ".EndMission\n", 1, 0, 0, nullptr},
      {"Previous.Mis", body + ".EndMission\n", 2, 0, 0, nullptr},
      {"ca71.mis", body + ".EndMission\n", 1, 0, 0, nullptr},
      {"cx71.mis", body + ".EndMission\n", 1, 0, 0, nullptr},
      {"mapc71.mis", body + ".EndMission\n", 1, 0, 0, nullptr},
      {"quickmission.mis", "", 1, 0, 0, nullptr},
      {"fly_now.mis", body + ".EndMission\n", 1, 0, 0, nullptr},
      {"ca72.mis", body + ".EndMission\n", 2, 1, kMissionTypeUnset, nullptr},  // the campaign screen reads it
      {"sa76.mis", body + ".MissionSummary " + huge + " " + huge + " .EndMissionSummary .EndMission\n", 1, 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.text.empty()) Mount(c.name, c.text);
    MissionKind = c.kind;
    MissionListReset();
    ASSERT_EQ(MissionListReadHeader(c.name), c.accepted);
    if (!c.accepted) continue;
    const MissionListEntry& e = MissionEntries[0];
    EXPECT_EQ(e.type, c.type);
    std::string upper = c.name;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(e.fileName, upper);
    EXPECT_EQ(e.title, upper.substr(0, upper.find('.')));
    if (c.summary) EXPECT_STREQ(e.summary, c.summary);
    EXPECT_LT(std::strlen(e.summary), size_t(kMissionSummarySize));
    if (c.text.size() > 18000) EXPECT_EQ(std::strlen(e.summary), size_t(kMissionSummarySize - 1));
  }
  // Names beyond 255 characters are refused before anything is stored.
  MissionKind = 1;
  std::string longName(300, 's');
  EXPECT_EQ(MissionListReadHeader(longName.c_str()), 0);
  EXPECT_EQ(MissionListReadHeader(nullptr), 0);
}

TEST_F(Browser, AtMostThreeHundredEntries) {
  for (int i = 0; i < 301; ++i) Write("cu" + std::to_string(1000 + i) + ".mis", ".Mission 0.1\n.EndMission\n");
  ResMountPattern((dir_ / "*.mis").string().c_str());
  MissionKind = 1;
  GuiRect r{10, 10, 200, 300};
  GuiWindow* list = GuiCreateListBox(root, &r, 1, 0);
  MissionListFill(list);
  EXPECT_EQ(MissionEntryCount, kMissionListEntries);
  EXPECT_EQ(MissionEntryTotal, kMissionListEntries);
  MissionListReset();
  EXPECT_EQ(MissionEntryCount, 0);
}

TEST_F(Browser, TypesSummariesAndLoad) {
  MissionKind = 1;
  Mount("TX72.mis", ".Mission 0.1\n.MissionSummary Night school .EndMissionSummary\n.EndMission\n");
  ASSERT_EQ(MissionTypeDialog(root), 1);
  // Every listed row is an entry of the chosen type; the expected titles are among them and
  // the hidden files never are.
  auto check = [](int type, const std::set<std::string>& expected) {
    std::vector<std::string> rows = Entries(MissionBrowser.list);
    std::set<std::string> titles(rows.begin(), rows.end());
    for (const std::string& t : expected) EXPECT_TRUE(titles.count(t)) << t << " of type " << type;
    for (const char* hidden : {"PREVIOUS", "CA01", "CX01", "SA02", "CA02AIR", "CA02GND", "QUICKMISSION"}) EXPECT_FALSE(titles.count(hidden)) << hidden;
    for (int i = 0; i < int(rows.size()); ++i) {
      GuiListItem item{};
      GuiSendMessage(MissionBrowser.list, kGuiListGetItem, GuiParam(i), reinterpret_cast<GuiParam>(&item));
      EXPECT_EQ(MissionEntries[item.data1].type, type) << rows[size_t(i)];
    }
  };
  // The screen opens on "Allied" with the Allied missions alone; neither the pair file nor its
  // two halves (campaign files by their names) are listed.
  EXPECT_EQ(SelectedText(MissionBrowser.types), "Allied");
  check(0, {"SA01"});
  EXPECT_EQ(Selected(MissionBrowser.list), 0);
  EXPECT_NE(std::string(MissionBrowser.summary->text).find(' '), std::string::npos);

  struct Case {
    int type;
    std::set<std::string> titles;
  };
  const Case cases[] = {{3, {"TX01", "TX72"}}, {1, {"SX01"}}, {2, {"TA01"}}, {4, {"TRIGGERS", "MULTIPLAYER"}}};
  for (const Case& c : cases) {
    // What the pop-up tells the drop-down when an entry is chosen.
    GuiSendMessage(MissionBrowser.types, kGuiSelectionChanged, GuiParam(c.type), 0);
    check(c.type, c.titles);
  }
  // Axis Training again: TX72's summary follows a click on its row.
  GuiSendMessage(MissionBrowser.types, kGuiSelectionChanged, 3, 0);
  std::vector<std::string> rows = Entries(MissionBrowser.list);
  int32_t row = int32_t(std::find(rows.begin(), rows.end(), "TX72") - rows.begin());
  ASSERT_LT(row, int32_t(rows.size()));
  GuiListView* v = GuiListViewOf(MissionBrowser.list);
  int32_t x = MissionBrowser.list->rect.left + v->itemArea.left + 8;
  int32_t y = MissionBrowser.list->rect.top + v->itemArea.top + (row - v->first) * v->itemHeight + v->itemHeight / 2;
  GuiInputEvent e[3] = {{2, 9, (uint32_t(x) << 16) | uint32_t(y)}, {2, 1, (uint32_t(x) << 16) | uint32_t(y)},
                        {2, 2, (uint32_t(x) << 16) | uint32_t(y)}};
  for (auto& ev : e) GuiPushInputEvent(&ev);
  GuiRunFrame();
  EXPECT_STREQ(MissionBrowser.summary->text, "Night school ");

  // LOAD without a selected row does nothing; with one it starts that file.
  GuiSendMessage(MissionBrowser.list, kGuiListSelect, GuiParam(intptr_t(-1)), 0);
  GuiSendMessage(MissionBrowser.window, kGuiCommand, kMissionBrowserLoad, 0);
  EXPECT_STREQ(ShellLastMission, "");
  GuiSendMessage(MissionBrowser.list, kGuiListSelect, GuiParam(row), 0);
  GuiSendMessage(MissionBrowser.window, kGuiCommand, kMissionBrowserLoad, 0);
  EXPECT_STREQ(ShellLastMission, "TX72.MIS");
}

// ---- Campaign screen -------------------------------------------------------------------------------

class CampaignScreenTest : public Screens {
 protected:
  void Build() {
    MissionKind = 2;
    GuiRect frame{50, 65, 750, 435}, listRect{50, 65, 225, 275}, statusRect{245, 50, 650, 100},
        briefRect{245, 110, 650, 270}, startRect{387, 275, 427, 325};
    window = GuiCreateWindow(root, &frame, GuiFramedWindowProc, -1, 0, "DialogA.bmp", 1);
    list = GuiCreateListBox(window, &listRect, 1, 0);
    status = GuiCreateTextEdit(window, &statusRect, "TxtFldC.bmp", 2, kGuiEditReadOnly);
    brief = GuiCreateTextEdit(window, &briefRect, "TxtFldC.bmp", 3, kGuiEditReadOnly);
    start = GuiCreateBitmapButton(window, &startRect, kCampaignStart, 0x4002, "START", "ButBlk.bmp");
    ASSERT_TRUE(window && list && status && brief && start);
    screenchain::Chain(window, CampaignScreenCommand);
    screenchain::Chain(list, CampaignListHandler);
    CampaignScreenBind(list, status, brief, start);
    CampaignListFill(list);
  }
  void TearDown() override {
    if (!extra.empty()) fs::remove(extra);
    Screens::TearDown();
  }
  GuiWindow *window = nullptr, *list = nullptr, *status = nullptr, *brief = nullptr, *start = nullptr;
  fs::path extra;
};

TEST_F(CampaignScreenTest, StatusBriefingAndStart) {
  // A third campaign: listed, but it has no status file and cannot be started.
  extra = World().dir / "DATA" / "Campaigns" / "Zulu.cmp";
  std::ofstream(extra) << "Head 1\n.Branch1 9\n.Branch2 9\n.MissionList\n.Mission ca01.mis\n.EndMissionList\n.EndCampaign\n";
  Build();
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"ALLIED", "AXIS", "ZULU"}));
  CampaignShowStatus(0);
  EXPECT_STREQ(status->text, "Missions Completed: 0\nMissions Remaining: 6\n");
  // The briefing is the summary of the next mission's air file.
  MissionKind = 2;
  MissionListReset();
  ASSERT_EQ(MissionListReadHeader(CampaignRecords[0].currentAir), 1);
  std::string air = MissionEntries[0].summary;
  EXPECT_NE(air.find("Liege"), std::string::npos);
  EXPECT_EQ(brief->text, air);
  EXPECT_FALSE(Disabled(start));

  // No row selected, or the third campaign: START does nothing.
  GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(-1)), 0);
  GuiSendMessage(window, kGuiCommand, kCampaignStart, 0);
  GuiSendMessage(list, kGuiListSelect, 2, 0);
  GuiSendMessage(window, kGuiCommand, kCampaignStart, 0);
  EXPECT_STREQ(ShellLastMission, "");
  EXPECT_EQ(DebriefPending, 0);

  GuiSendMessage(list, kGuiListSelect, 1, 0);
  GuiSendMessage(window, kGuiCommand, kCampaignStart, 0);
  EXPECT_STREQ(ShellLastMovie, "AxisIntro.wve");
  EXPECT_STREQ(ShellLastMission, "cx01.mis");
  EXPECT_EQ(DebriefPending, 1);
  EXPECT_EQ(CampaignProgress.running, 1);
  EXPECT_EQ(CampaignProgress.index, 1);
  EXPECT_STREQ(CampaignProgress.statusFile, "AxisCmp.csd");
}

TEST_F(CampaignScreenTest, FinishedDisablesTheStart) {
  Build();
  CampaignRecord& r = CampaignRecords[0];
  r.completed = r.completedShown = r.missionCount;
  r.remaining = 0;
  GuiSendMessage(list, kGuiListSelect, 0, 0);
  CampaignShowStatus(0);
  EXPECT_STREQ(status->text, "Missions Completed: 6\nMissions Remaining: 0\n");
  EXPECT_STREQ(brief->text, "Finished");
  EXPECT_TRUE(Disabled(start));
  GuiSendMessage(window, kGuiCommand, kCampaignStart, 0);
  EXPECT_STREQ(ShellLastMission, "");
  CampaignShowStatus(99);  // no such campaign: nothing changes
  EXPECT_STREQ(brief->text, "Finished");
}
