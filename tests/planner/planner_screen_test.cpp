// The planner's screen over the data kit's sample world: opening, the menus opening over the
// map, the menu bar's items and the requests its commands make, placing from the requests, the
// view toggles, the boxes that guard the file, trigger and exit commands, the time dialog, the
// shortcuts, a network client's fly button, and loading missions (all hidden; a zoom out of
// range).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../gui/gui_fixture.h"
#include "../world/session_fixture.h"
#include "datakit/lib/terrain.h"
#include "app/clock.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "frontend/planner/notebook_calls.h"
#include "frontend/planner/planner.h"
#include "frontend/planner/plannerscreen.h"
#include "frontend/plannergroups.h"
#include "frontend/screens.h"
#include "frontend/weathertime.h"
#include "gui/gui.h"
#include "gui/guimenus.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "multi/lobby.h"
#include "multi/netcore.h"
#include "platform/ddraw.h"
#include "world/classes.h"
#include "world/registry.h"
#include "game/session.h"
#include "world/callnotes.h"
#include "world/types.h"

namespace {

namespace fs = std::filesystem;

// Every modal panel that comes up: its texts; it is answered with the next answer (a box's
// button 1..3, or a dialog's command id), the last answer repeating.
std::vector<std::string> panels;
std::vector<int32_t> answers;
size_t answered = 0;

void Texts(GuiWindow* w, std::string* out) {
  if (w->text && *w->text) *out += std::string(out->empty() ? "" : "|") + w->text;
  for (uint32_t i = 0; i < w->childCount; i++) Texts(w->children[i], out);
}

void Answer(GuiWindow* panel) {
  std::string texts;
  Texts(panel, &texts);
  panels.push_back(texts);
  int32_t a = answers.empty() ? 2 : answers[std::min(answered, answers.size() - 1)];
  answered++;
  GuiSendMessage(panel, kGuiCommand, GuiParam(a), 0);
}

bool Asked(const std::string& text) {
  for (const std::string& p : panels)
    if (p.find(text) != std::string::npos) return true;
  return false;
}

class PlannerScreen : public worldtest::DataTest {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    if (!datakit::GuiDisplayOpen(&error)) ADD_FAILURE() << error;
  }
  void Prepare() override { testsupport::WriteSampleWorld(dir_, {"movie"}); }
  void SetUp() override {
    DataTest::SetUp();
    ConfigSetDefaults();
    NetDriver = NetDriverTable{};
    CallNotes().clear();
    MissionKind = 3;
    Net.isHost = 0;
    std::memcpy(leaders, PlannerAircraftTemplates, sizeof leaders);
    panels.clear();
    answers.clear();
    answered = 0;
    depth = GameStates.count;
    GuiInit();
    GuiFlushInputEvents();
  }
  void Open() {
    ASSERT_EQ(GuiOpenSession(PlannerScreenProc, 0), 1);
    root = GuiGetRootWindow();
    GuiModalPassHook = Answer;
    GuiRunFrame();
    ASSERT_NE(PlannerLargeMap, nullptr);
  }
  void TearDown() override {
    GuiModalPassHook = nullptr;
    if (GuiSessionOpen) GuiCloseSession();
    GuiShutdown();
    while (GameStates.count > depth) StateStackPop(&GameStates);
    if (SessionIsLive()) SessionTeardown();
    std::memcpy(PlannerAircraftTemplates, leaders, sizeof leaders);
    PlannerPlacementRequest = {0, 0, 0, 0, {0, -1}};
    LobbyNet = LobbyNetDefaults();
    PlayerAircraft = nullptr;
    MissionLoaded = 0;
    MissionKind = 0;
    MissionZoom = ZoomInfo{};
    SimClock = SimClockRecord{};
    DataTest::TearDown();
  }
  // A menu command as the menu bar sends it.
  void Menu(int32_t menu, int32_t item) { GuiSendMessage(root, kGuiMenuChosen, GuiParam(menu), GuiParam(item)); }
  // The same from within a frame (as the menu bar's own commands come), so that a command that
  // ends the session ends it with that frame.
  void MenuInFrame(int32_t menu, int32_t item) {
    GuiPostMessage(root, kGuiMenuChosen, GuiParam(menu), GuiParam(item), 0);
    GuiRunFrame();
  }
  // A left click on the large map at the window point, as the map passes it on.
  void ClickMap(int32_t x, int32_t y) {
    GuiSendMessage(&PlannerLargeMap[0], kGuiLeftDown, GuiParam(x), GuiParam(y));
  }
  Entity* LastGroup() { return PlannerGroupIconCount ? PlannerGroupIcons[PlannerGroupIconCount - 1].object : nullptr; }
  Entity* LastObject() { return PlannerObjectIconCount ? PlannerObjectIcons[PlannerObjectIconCount - 1].object : nullptr; }
  int AirBases() {
    int n = 0;
    for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup()) n += e->Subtype() == 0x6003;
    return n;
  }
  fs::path WriteMission(const std::string& name, const std::string& text) {
    fs::path p = dir_ / "MISSIONS" / name;
    datakit::WriteText(p, text);
    return p;
  }

  GuiWindow* root = nullptr;
  PlannerCreationRecord leaders[2];
  uint32_t depth = 0;
};

TEST_F(PlannerScreen, OpensWithItsWindowsMenuBarAndTheWorldsIcons) {
  Open();
  ASSERT_NE(PlannerMenu(), nullptr);
  EXPECT_EQ(PlannerMenu()->rect, (GuiRect{0, 0, 800, 38}));
  ASSERT_NE(PlannerSmallMap, nullptr);
  ASSERT_NE(PlannerNotebook, nullptr);
  EXPECT_EQ(PlannerNotebook->rect, (GuiRect{574, 38, 800, 600}));
  EXPECT_EQ(PlannerSmallMap->rect.left, 574 + 32);
  EXPECT_EQ(PlannerSmallMap->rect.top, 38 + 17 + 10) << "moved 10 down";
  EXPECT_EQ(PlannerSmallMap->rect.Width(), PlannerSmallMap->imageWidth);
  ASSERT_NE(PlannerFlyButton, nullptr);
  EXPECT_EQ(PlannerFlyButton->id, 6);
  EXPECT_FALSE(PlannerFlyButton->state & kGuiStateDisabled);
  EXPECT_EQ(PlannerZoomSwitch->id, 262);
  EXPECT_EQ(PlannerScrollSwitch->id, 257);
  EXPECT_EQ(MissionLoaded, 0);
  // The add sub-menu's items start disabled; bridges start unchecked and their icons hidden.
  EXPECT_TRUE(PlannerFindMenuItem(0x2420, 0x2423)->state & kGuiStateDisabled);
  EXPECT_TRUE(PlannerFindMenuItem(0x2420, 0x2424)->state & kGuiStateDisabled);
  EXPECT_EQ(PlannerMenuChecked(0x2500, 0x2507), 0);
  EXPECT_EQ(PlannerMenuChecked(0x2500, 0x2501), 1);
  EXPECT_EQ(PlannerGroupIconCount, AirBases());
  ASSERT_GT(PlannerObjectIconCount, 0);
  for (int i = 0; i < PlannerObjectIconCount; i++) {
    ASSERT_NE(PlannerObjectIcons[i].window, nullptr);
    EXPECT_TRUE(EntityIsBridge(PlannerObjectIcons[i].object));
    EXPECT_TRUE(PlannerObjectIcons[i].window->state & kGuiStateHidden);
  }
}

// The GUI's picture: the off-screen surface the frames paint into.
std::vector<uint16_t> Screen() {
  std::vector<uint16_t> out;
  dd::SurfaceDesc d;
  dd::Surface* s = GuiSession.offscreen;
  if (!s || s->Lock(&d, dd::kLockWait) != dd::kOk) return out;
  for (uint32_t y = 0; y < 600 && y < d.height; ++y) {
    auto* row = reinterpret_cast<const uint16_t*>(d.memory + size_t(y) * size_t(d.pitch));
    out.insert(out.end(), row, row + std::min<uint32_t>(800, d.width));
  }
  s->Unlock();
  return out;
}

// The drop-down menus on show, and their sub-menus.
void ShownMenus(GuiWindow* w, std::vector<GuiRect>* out) {
  if (w->state & kGuiStateHidden) return;
  if (GuiIsMenu(w) && !(w->style & kGuiMenuBarStyle)) out->push_back(w->rect);
  for (uint32_t i = 0; i < w->childCount; i++) ShownMenus(w->children[i], out);
}

// Each menu of the bar opened as a desktop delivers a click (the pointer's move, the press and
// the release in one frame), then the cascade "create" > "flight" > "allied": the picture below
// the bar is unchanged outside the menus on show, a map repainted under an open cascade leaves
// the cascade's picture alone, and Esc brings back the picture below the bar from before.
TEST_F(PlannerScreen, MenusOpenOverAnUnchangedMap) {
  Open();
  for (int i = 0; i < 3; i++) GuiRunFrame();
  const std::vector<uint16_t> before = Screen();
  ASSERT_EQ(before.size(), 800u * 600u);
  auto changedOutside = [&](const std::vector<uint16_t>& now, const std::vector<GuiRect>& menus) {
    int changed = 0;
    for (int32_t y = 38; y < 600; y++)
      for (int32_t x = 0; x < 800; x++) {
        bool covered = false;
        for (const GuiRect& r : menus) covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        changed += !covered && now[size_t(y) * 800 + size_t(x)] != before[size_t(y) * 800 + size_t(x)];
      }
    return changed;
  };
  GuiMenu* bar = PlannerMenu();
  ASSERT_NE(bar, nullptr);
  std::vector<GuiWindow*> tops(bar->items->begin(), bar->items->end());
  ASSERT_EQ(tops.size(), 7u);
  for (GuiWindow* top : tops) {
    SCOPED_TRACE(top->text ? top->text : "?");
    guitest::Mouse(9, 603, 227);
    GuiRunFrame();
    guitest::Click((top->rect.left + top->rect.right) / 2, (top->rect.top + top->rect.bottom) / 2);
    for (int i = 0; i < 3; i++) GuiRunFrame();
    std::vector<GuiRect> menus;
    ShownMenus(bar, &menus);
    ASSERT_EQ(menus.size(), 1u) << "the menu opened";
    EXPECT_EQ(changedOutside(Screen(), menus), 0);
    guitest::Key(1);
    for (int i = 0; i < 3; i++) GuiRunFrame();
    EXPECT_EQ(changedOutside(Screen(), {}), 0) << "Esc closed the menu";
  }
  // create > flight > allied, the pointer moving over the items as it does on a desktop.
  GuiWindow* create = tops[1];
  guitest::Click((create->rect.left + create->rect.right) / 2, 18);
  GuiRunFrame();
  GuiWindow* flight = PlannerFindMenuItem(0x2100, 0x2101);
  ASSERT_NE(flight, nullptr);
  guitest::Mouse(9, flight->rect.left + 20, (flight->rect.top + flight->rect.bottom) / 2);
  GuiRunFrame();
  GuiWindow* allied = PlannerFindMenuItem(0x2101, 0x2110);
  ASSERT_NE(allied, nullptr);
  guitest::Mouse(9, allied->rect.left + 10, (allied->rect.top + allied->rect.bottom) / 2);
  for (int i = 0; i < 3; i++) GuiRunFrame();
  std::vector<GuiRect> menus;
  ShownMenus(bar, &menus);
  ASSERT_EQ(menus.size(), 3u) << "create, flight and allied are open";
  EXPECT_EQ(changedOutside(Screen(), menus), 0);
  const std::vector<uint16_t> open = Screen();
  GuiInvalidateRect(PlannerLargeMap, nullptr);
  GuiRunFrame();
  EXPECT_TRUE(Screen() == open) << "the map repainted under the open cascade";
  guitest::Key(1);
  for (int i = 0; i < 3; i++) GuiRunFrame();
}

// Each create item makes its request; its leaf is in the menu bar under its cascade, and the
// type it names is one the entity table has.
TEST_F(PlannerScreen, CreateItemsMakeTheirRequests) {
  Open();
  struct Case {
    int32_t menu, item;
    const char* text;
    PlannerPlacementRecord request;
  };
  const Case cases[] = {
      {0x2110, 0x100A, "B-17E", {1, 3, 0x100A, 1, {}}},       {0x2110, 0x1000, "P-51D", {1, 3, 0x1000, 1, {}}},
      {0x2120, 0x1003, "Bf 109G", {1, 3, 0x1003, 2, {}}},     {0x2120, 0x100F, "V-1", {1, 3, 0x100F, 2, {}}},
      {0x2102, 0x2130, "Allied", {1, 1, 0, 1, {}}},           {0x2102, 0x2140, "Axis", {1, 1, 0, 2, {}}},
      {0x2180, 0x3006, "M4 Sherman", {1, 6, 0x3006, 1, {}}},  {0x2170, 0x3010, "StuG III", {1, 6, 0x3010, 2, {}}},
      {0x21C0, 0x3017, "155 mm M12", {1, 6, 0x3017, 1, {}}},  {0x21B0, 0x3021, "Wurfrahmen 40", {1, 6, 0x3021, 2, {}}},
      {0x2111, 0x3009, "90mm M1", {1, 6, 0x3009, 1, {}}},     {0x2112, 0x3024, "Flak Tower", {1, 6, 0x3024, 2, {}}},
      {0x2160, 0x3025, "Infantry Squad", {1, 6, 0x3025, 1, {}}},
      {0x2150, 0x3025, "Infantry Squad", {1, 6, 0x3025, 2, {}}},
      {0x2114, 0x2040, "Control Tower", {1, 6, 0x2040, 1, {}}}, {0x2113, 0x201C, "Control Tower", {1, 6, 0x201C, 2, {}}},
      {0x21D0, 0x21D1, "for flight", {1, 5, 0, 0, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GuiWindow* item = PlannerFindMenuItem(c.menu, c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, c.text);
    PlannerPlacementRequest = {};
    Menu(c.menu, c.item);
    EXPECT_EQ(PlannerPlacementRequest.active, c.request.active);
    EXPECT_EQ(PlannerPlacementRequest.kind, c.request.kind);
    EXPECT_EQ(PlannerPlacementRequest.typeCode, c.request.typeCode);
    EXPECT_EQ(PlannerPlacementRequest.side, c.request.side);
    if (c.request.typeCode) {
      const EntityType* t = EntityTypeGetByCodes(c.request.typeCode & 0xFFFFF000u, c.request.typeCode);
      ASSERT_NE(t, nullptr);
      const char* name = EntTypeStaticFind(t);
      ASSERT_NE(name, nullptr);
      EXPECT_NE(EntityTypeGet(name), nullptr) << name;
    }
  }
  // The structures cascade holds the same 79 items for both sides.
  for (GuiMenuItemDesc* top = PlannerMenuDescriptors(); top < PlannerMenuDescriptors() + kPlannerMenuTopItems; top++)
    if (top->id == 0x2100)
      for (int i = 0; i < top->subCount; i++)
        if (top->subItems[i].id == 0x2106)
          for (int side = 0; side < 2; side++) EXPECT_EQ(top->subItems[i].subItems[side].subCount, 79);
  // An unknown pair does nothing.
  PlannerPlacementRequest = {};
  Menu(0x2999, 1);
  EXPECT_EQ(PlannerPlacementRequest.active, 0u);
}

// A click on the map places what was asked for: the Axis "Infantry Squad" is an Axis squad
// (the same type code as the Allied one), the B-17E an Allied flight of B-17E; the request
// then ends, and a further click places nothing.
TEST_F(PlannerScreen, ClickPlacesTheRequest) {
  Open();
  Menu(0x2150, 0x3025);
  int objects = PlannerObjectIconCount;
  ClickMap(200, 150);
  ASSERT_EQ(PlannerObjectIconCount, objects + 1);
  Entity* squad = LastObject();
  EXPECT_EQ(squad->Subtype(), 0x3025u);
  EXPECT_EQ(squad->side, 2u);
  EXPECT_EQ(PlannerPlacementRequest.active, 0u);
  ClickMap(220, 150);
  EXPECT_EQ(PlannerObjectIconCount, objects + 1);

  Menu(0x2110, 0x100A);
  ClickMap(100, 100);
  auto* flight = static_cast<Aggregate*>(LastGroup());
  ASSERT_EQ(flight->Subtype(), 0x6000u);
  EXPECT_EQ(flight->side, 1u);
  ASSERT_GT(flight->count, 0);
  EXPECT_EQ(flight->members[0]->Subtype(), 0x100Au);
  EXPECT_EQ(PlannerFlightCounts[0], 1);
  EXPECT_EQ(MissionLoaded, 0) << "a bomber gives no player aircraft";
  Menu(0x2110, 0x1000);
  ClickMap(120, 100);
  EXPECT_EQ(MissionLoaded, 1);
  EXPECT_EQ(PlayerAircraft ? PlayerAircraft->parent : nullptr, LastGroup());
}

// Unchecking "way points" hides every way point icon; checking it again shows them.
TEST_F(PlannerScreen, ViewTogglesHideAndShowIcons) {
  Open();
  for (int x : {100, 300}) {
    Menu(0x21D0, 0x21D1);
    ClickMap(x, 200);
  }
  ASSERT_EQ(PlannerWayPointIconCount, 2);
  ASSERT_EQ(PlannerWaySetCount, 2);
  for (int round = 0; round < 2; round++) {
    GuiWindow* item = PlannerFindMenuItem(0x2500, 0x2503);
    ASSERT_NE(item, nullptr);
    PlannerToggleMenuCheck(0x2500, 0x2503);  // as the item's click does
    Menu(0x2500, 0x2503);
    bool hidden = round == 0;
    for (int i = 0; i < PlannerWayPointIconCount; i++)
      EXPECT_EQ((PlannerWayPointIcons[i].window->state & kGuiStateHidden) != 0, hidden) << "round " << round;
  }
  // Set-item: flags 3 enable and check "hidden", 0 disable and clear it.
  PlannerSetMenuItem(0x2400, 0x2403, 3);
  GuiWindow* hidden = PlannerFindMenuItem(0x2400, 0x2403);
  EXPECT_FALSE(hidden->state & kGuiStateDisabled);
  EXPECT_EQ(PlannerMenuChecked(0x2400, 0x2403), 1);
  PlannerSetMenuItem(0x2400, 0x2403, 0);
  EXPECT_TRUE(hidden->state & kGuiStateDisabled);
  EXPECT_EQ(PlannerMenuChecked(0x2400, 0x2403), 0);
  // "autocenter" inverts the flag and the check follows.
  uint32_t before = PlannerAutoCentre;
  Menu(0x2500, 0x2508);
  EXPECT_NE(PlannerAutoCentre, before);
  EXPECT_EQ(PlannerMenuChecked(0x2500, 0x2508), int(PlannerAutoCentre));
  Menu(0x2500, 0x2508);
  EXPECT_EQ(PlannerAutoCentre, before);
}

// The briefing box shows the mission's summary and closes by its OK, which keeps the edited
// text; it has no other choice, so Esc (as for any box of one button) leaves it open.
TEST_F(PlannerScreen, BriefingClosesByItsOkAndEscLeavesItOpen) {
  Open();
  std::snprintf(MissionSummary, sizeof MissionSummary, "%s", "Cross the river at dawn.");
  Menu(0x2500, 0x2505);
  GuiWindow* panel = nullptr;
  for (uint32_t i = 0; i < root->childCount; i++)
    if (root->children[i]->text && std::strstr(root->children[i]->text, "Mission Briefing")) panel = root->children[i];
  ASSERT_NE(panel, nullptr);
  auto* edit = reinterpret_cast<GuiWindow*>(panel->user[1]);
  ASSERT_NE(edit, nullptr);
  EXPECT_STREQ(edit->text, "Cross the river at dawn.");
  guitest::Key(1);
  for (int i = 0; i < 3; i++) GuiRunFrame();
  ASSERT_TRUE(GuiIsWindowAlive(panel));
  GuiSetText(edit, "Cross the river at noon.");
  GuiSendMessage(panel, kGuiCommand, 1, 0);
  EXPECT_FALSE(GuiIsWindowAlive(panel));
  EXPECT_STREQ(MissionSummary, "Cross the river at noon.");
  EXPECT_TRUE(GuiSessionOpen);
}

// "delete" of a trigger asks first: "No" leaves the trigger, "Yes" passes the item on to the
// notebook, which deletes it; "time" cancelled keeps the mission's time.
TEST_F(PlannerScreen, TriggerDeleteAndTimeAskFirst) {
  Open();
  Menu(0x2600, 0x2601);  // a trigger to delete
  auto triggers = [] {
    int n = 0;
    for (TriggerNode* node = MissionTriggers ? MissionTriggers->list : nullptr; node; node = node->next) n++;
    return n;
  };
  ASSERT_EQ(triggers(), 1);
  answers = {2};
  Menu(0x2680, 0x2681);
  EXPECT_TRUE(Asked("Are you sure you want to delete trigger?"));
  EXPECT_EQ(triggers(), 1) << "\"No\" leaves it";
  answers = {1};
  answered = 0;
  Menu(0x2680, 0x2681);
  EXPECT_EQ(triggers(), 0) << "\"Yes\" passes the item to the notebook, which deletes it";

  SimClock.dayHours = 7;
  SimClock.dayMinutes = 30;
  answers = {kWeatherTimeCancel};
  answered = 0;
  Menu(0x2800, 0x2802);
  EXPECT_GT(answered, 0u) << "the dialog came up";
  EXPECT_EQ(SimClock.dayHours, 7u);
  EXPECT_EQ(SimClock.dayMinutes, 30u);
}

// "new mission" answered "No" changes nothing; "Yes" clears what was placed and keeps the
// world's air bases and bridges with their icons.
TEST_F(PlannerScreen, NewMissionKeepsTheWorldIcons) {
  Open();
  int groups = PlannerGroupIconCount, objects = PlannerObjectIconCount;
  Menu(0x2110, 0x1000);
  ClickMap(100, 100);
  Menu(0x2180, 0x3006);
  ClickMap(150, 120);
  Menu(0x21D0, 0x21D1);
  ClickMap(200, 140);
  ASSERT_EQ(PlannerGroupIconCount, groups + 1);
  ASSERT_EQ(MissionLoaded, 1);
  answers = {2};
  Menu(0x2000, 0x2100);
  EXPECT_TRUE(Asked("Reset Mission?"));
  EXPECT_EQ(PlannerGroupIconCount, groups + 1);
  EXPECT_EQ(PlannerObjectIconCount, objects + 1);
  EXPECT_EQ(MissionLoaded, 1);
  answers = {1};
  answered = 0;
  Menu(0x2000, 0x2100);
  EXPECT_EQ(PlannerGroupIconCount, groups);
  EXPECT_EQ(PlannerObjectIconCount, objects);
  EXPECT_EQ(PlannerWayPointIconCount, 0);
  EXPECT_EQ(PlannerWaySetCount, 0);
  EXPECT_EQ(MissionLoaded, 0);
  EXPECT_EQ(PlayerAircraft, nullptr);
  EXPECT_EQ(PlannerFlightCounts[0], 0);
  for (int i = 0; i < groups; i++) {
    ASSERT_TRUE(PlannerGroupIcons[i].window && GuiIsWindowAlive(PlannerGroupIcons[i].window));
    EXPECT_EQ(PlannerGroupIcons[i].object->Subtype(), 0x6003u);
  }
  for (int i = 0; i < objects; i++) EXPECT_TRUE(GuiIsWindowAlive(PlannerObjectIcons[i].window));
  EXPECT_EQ(SimClock.dayHours, 12u);
}

// Saving without a player aircraft shows the error and no file dialog; the shortcut takes
// either Ctrl key or both, and nothing with Shift or Alt besides.
TEST_F(PlannerScreen, SaveNeedsAPlayerAndShortcutsTakeEitherCtrl) {
  Open();
  answers = {1};
  const struct {
    uint32_t modifiers;
    bool save;
  } keys[] = {{0x0400, true}, {0x0800, true}, {0x0C00, true}, {0, false}, {0x0500, false}, {0x1400, false},
              {0x2800, false}, {0x0100, false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.modifiers);
    panels.clear();
    GuiSendMessage(root, kGuiKeyDown, 0x1F, k.modifiers);
    EXPECT_EQ(Asked("Create a player aircraft before saving!"), k.save);
    EXPECT_EQ(panels.size(), k.save ? 1u : 0u) << "no file dialog without a player";
  }
  // With a player the save dialog comes up; cancelled, nothing is written.
  Menu(0x2110, 0x1000);
  ClickMap(100, 100);
  ASSERT_EQ(MissionLoaded, 1);
  panels.clear();
  answers = {kGuiFileCancel};
  answered = 0;
  GuiSendMessage(root, kGuiKeyDown, 0x1F, 0x0800);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_NE(panels[0].find("save mission"), std::string::npos) << panels[0];
}

// A drag carries the icon's picture as the pointer's; the drop, inside the map or not, gives
// the session's cursor back and shows the icon again.
TEST_F(PlannerScreen, DragCarriesTheIconsPicture) {
  Open();
  Menu(0x2110, 0x1000);
  ClickMap(100, 100);
  GuiWindow* icon = PlannerGroupIcons[PlannerGroupIconCount - 1].window;
  ASSERT_NE(icon, nullptr);
  GuiBitmap* cursor = GuiPointerPicture();
  ASSERT_NE(cursor, icon->bitmap);
  Entity* flight = LastGroup();
  float x = flight->position[0];
  for (int32_t dropX : {700, 200}) {  // outside the map, then inside
    SCOPED_TRACE(dropX);
    GuiSendMessage(root, 0xB000, reinterpret_cast<GuiParam>(icon), 0);
    EXPECT_EQ(GuiPointerPicture(), icon->bitmap);
    EXPECT_TRUE(icon->state & kGuiStateHidden);
    GuiSendMessage(root, kGuiRightUp, GuiParam(dropX), GuiParam(300));
    EXPECT_EQ(GuiPointerPicture(), cursor);
    EXPECT_FALSE(icon->state & kGuiStateHidden);
    if (dropX == 700) EXPECT_EQ(flight->position[0], x) << "outside the map nothing moves";
    else EXPECT_NE(flight->position[0], x);
  }
  // A world icon (owner flag 0) is never dragged.
  GuiWindow* airbase = PlannerGroupIcons[0].window;
  GuiSendMessage(root, 0xB000, reinterpret_cast<GuiParam>(airbase), 0);
  EXPECT_EQ(GuiPointerPicture(), cursor);
  EXPECT_FALSE(PlannerDrag.dragging);
}

// FLY without a player does nothing; with one it asks to save, then enters the flight; on a
// network client the button is disabled and the timer runs.
TEST_F(PlannerScreen, FlyEntersTheFlightAndIsDisabledOnAClient) {
  Open();
  uint32_t before = GameStates.count;
  Menu(1000, 9999);
  EXPECT_TRUE(panels.empty());
  EXPECT_EQ(GameStates.count, before);
  Menu(0x2110, 0x1000);
  ClickMap(100, 100);
  answers = {2};
  MenuInFrame(1000, 9999);
  EXPECT_TRUE(Asked("Save Mission?"));
  EXPECT_EQ(StateStackTop(&GameStates), kStateFlightEnter);
  EXPECT_EQ(SimClock.timeScale, 1.0f);
  EXPECT_FALSE(GuiSessionOpen) << "the session ends";
  EXPECT_EQ(PlannerMenuBar, nullptr) << "the screen's windows are forgotten with it";
  EXPECT_EQ(PlannerLargeMap, nullptr);

  while (GameStates.count > before) StateStackPop(&GameStates);
  for (int host : {0, 1}) {
    SCOPED_TRACE(host);
    MissionKind = 4;
    Net.isHost = host;
    Open();
    EXPECT_EQ((PlannerFlyButton->state & kGuiStateDisabled) != 0, host == 0);
    EXPECT_EQ(root->timerInterval, 250u);
    GuiCloseSession();
  }
}

int HostStarts = 0;
int CountStart() { return ++HostStarts, 1; }

// The host's FLY in a network briefing starts the game on every machine, but not while the
// seating has left the host itself without an aircraft (its side had none left for it): it is
// told so and stays in the briefing, to take an aircraft or change the mission. A client's FLY
// starts nothing.
TEST_F(PlannerScreen, AHostWithoutAnAircraftStartsNoGame) {
  MissionKind = 4;
  Net.isHost = 1;
  LobbyNet.startGame = CountStart;
  HostStarts = 0;
  Open();
  Menu(0x2110, 0x1000);
  ClickMap(100, 100);
  ASSERT_NE(PlayerAircraft, nullptr);
  Aircraft* seat = PlayerAircraft;
  struct Case {
    const char* what;
    bool host, seated;
    int starts;
  } cases[] = {
      {"a host without a seat", true, false, 0},
      {"a client", false, true, 0},
      {"a seated host", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Net.isHost = c.host;
    PlayerAircraft = c.seated ? seat : nullptr;
    HostStarts = 0;
    panels.clear();
    MenuInFrame(1000, 9999);
    EXPECT_EQ(HostStarts, c.starts);
    EXPECT_EQ(Asked("You have no aircraft in this game"), c.host && !c.seated);
    EXPECT_TRUE(GuiSessionOpen) << "the briefing stays";
  }
}

// A mission whose groups are all hidden gets no icons of its own, and still selects the
// player's flight; a file's zoom is kept to 1..12 and its centre to the image.
TEST_F(PlannerScreen, LoadingHiddenGroupsAndZoomsOutOfRange) {
  Open();
  int groups = PlannerGroupIconCount, objects = PlannerObjectIconCount;
  auto mission = [](const std::string& zoom) {
    return ".Mission 0.1\n" + zoom +
           ".Aggregate\n.Type Flight\n.PositionX 50000\n.PositionY 2000\n.PositionZ 50000\n.Side = Allied\n"
           ".ICONHIDDEN\n.Info\n.SquadName Ambrose\n.EndSquadName\n.FlightName White\n.EndFlightName\n.EndInfo\n"
           ".Entity\n\t.TypeName P51\n\t.IsPlayer\n\t.PositionX 50000\n\t.PositionY 2000\n\t.PositionZ 50000\n"
           "\t.Side = Allied\n.EndEntity\n.EndAggregate\n"
           ".Entity\n.TypeName SHERMANM4\n.PositionX 60000\n.PositionY 0\n.PositionZ 60000\n.Side = Allied\n"
           ".ICONHIDDEN\n.EndEntity\n";
  };
  fs::path hidden = WriteMission("hidden.mis", mission(""));
  CallNotes().clear();
  ASSERT_EQ(PlannerLoadMission(root, hidden.string().c_str(), 9), 1);
  EXPECT_FALSE(Asked("cannot be read")) << (panels.empty() ? "" : panels.back());
  EXPECT_EQ(PlannerGroupIconCount, groups);
  EXPECT_EQ(PlannerObjectIconCount, objects);
  ASSERT_NE(PlayerAircraft, nullptr);
  EXPECT_EQ(MissionLoaded, 1);
  EditorNotebook* nb = PlannerNotebookRecord();
  ASSERT_NE(nb, nullptr);
  EXPECT_EQ(nb->selected, PlayerAircraft->parent);
  EXPECT_EQ(nb->selectionKind, 2u);

  const struct {
    const char* zoom;
    int32_t level;
  } zooms[] = {{"40", 12}, {"0", 1}, {"-3", 1}, {"5", 5}};
  for (const auto& z : zooms) {
    SCOPED_TRACE(z.zoom);
    fs::path p = WriteMission("zoom.mis", mission(std::string(".ZoomInfo\n.Centerx 800\n.Centery 500\n.ZoomLevel ") +
                                                  z.zoom + "\n"));
    PlannerLoadMission(root, p.string().c_str(), 9);
    EXPECT_EQ(PlannerLargeMap->zoom, z.level);
    const GuiRect& s = PlannerLargeMap->scroll;
    EXPECT_GE(s.left, 0);
    EXPECT_LE(s.right, PlannerLargeMap->imageWidth);
    EXPECT_EQ(MissionZoom.level, z.level) << "written back by the synchronising";
  }
  // A centre far outside the image is kept to it.
  fs::path far = WriteMission("far.mis", mission(".ZoomInfo\n.Centerx 1e9\n.Centery -1e9\n.ZoomLevel 12\n"));
  PlannerLoadMission(root, far.string().c_str(), 9);
  EXPECT_LE(PlannerLargeMap->scroll.right, PlannerLargeMap->imageWidth);
  EXPECT_GE(PlannerLargeMap->scroll.top, 0);
  EXPECT_LE(MissionZoom.centreX, float(PlannerLargeMap->imageWidth));
  EXPECT_GE(MissionZoom.centreY, 0.0f);
}

// "previous screen" answered "No" ends the session, tears the world down and returns to the
// shell's state.
TEST_F(PlannerScreen, PreviousScreenReturnsToTheShell) {
  StateStackPush(&GameStates, kStateShell, NoOp, 0);
  StateStackPush(&GameStates, kStateGuiScreen, StateRunGuiScreen, 0);
  Open();
  answers = {2};
  guitest::Key(0x2D, 0x0400);  // Ctrl X from the keyboard
  GuiRunFrame();
  EXPECT_TRUE(Asked("Save Mission?"));
  EXPECT_EQ(StateStackTop(&GameStates), kStateShell);
  EXPECT_FALSE(SessionIsLive());
  EXPECT_FALSE(GuiSessionOpen);
}

// The data kit's theatre map: the world from x 0 east and z 0 north over the whole picture,
// z = 0 at the bottom row, so the river (along x, at z = SampleRiverZ(x)) lies where the
// transform puts it, and the planner shows the picture at its size.
TEST_F(PlannerScreen, TheTheatreMapHasTheRiverWhereTheWorldHasIt) {
  std::vector<unsigned char> bmp = datakit::ReadFile(dir_ / "DATA" / "LargeMap.BMP");
  ASSERT_GE(bmp.size(), 54u);
  auto word = [&](size_t at) {
    return int32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | uint32_t(bmp[at + 3]) << 24);
  };
  int32_t w = word(18), h = word(22), offset = word(10);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0) << "rows stored bottom-up";
  size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
  ASSERT_GE(bmp.size(), size_t(offset) + stride * size_t(h));
  // The colour at a world point: its picture row counted from the top, its file row from the bottom.
  auto at = [&](float x, float z) {
    int px = int(x / 236236.0f * float(w)), py = int((1.0f - z / 152152.0f) * float(h));
    const unsigned char* p = &bmp[size_t(offset) + size_t(h - 1 - py) * stride + size_t(px) * 3];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  for (float x : {10000.0f, 130000.0f, 230000.0f}) {  // off the grid lines
    SCOPED_TRACE(x);
    EXPECT_EQ(at(x, datakit::SampleRiverZ(x)), 0x3A6EB8u) << "the river";
    EXPECT_NE(at(x, 152152.0f - datakit::SampleRiverZ(x)), 0x3A6EB8u) << "not mirrored";
  }
  Open();
  EXPECT_EQ(PlannerLargeMap->imageWidth, w);
  EXPECT_EQ(PlannerLargeMap->imageHeight, h);
}

}  // namespace

