// The notebook's framework (selection, fill guard, tabs, commands, map pick), the way-point,
// trigger and unit pages and the trigger menus.
#include <cmath>

#include "app/mem.h"
#include "editor_fixture.h"
#include "frontend/screens.h"
#include "gui/guimenus.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/worlddata.h"
#include "views/inputscript.h"

namespace {

// The tests drive the notebook as a user would: Select gives it an object, Tab and Row work the
// page that is then shown, and Command or GuiSendMessage stands for a menu choice. They then
// compare the controls, the recorded notices and the simulation objects themselves. The order
// matters, because a row can only be set on the page in view. Way points, triggers, the menu bar
// and the air base table are globals, so several tests put them back by hand. Point writes a way
// point straight into the table, with its height counted from the ground.
FlightWaypoint* Point(int set, int slot, float x, float z, float height = 1000, float mph = 250) {
  auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
  WaypointInit(w);
  w->position[0] = x, w->position[2] = z;
  // The ground is looked up at w->position, so x and z must be stored before this line.
  w->position[1] = height + TerrainHeightAt(w->position, nullptr);
  w->speed = mph;
  FlightWaypointTable[set][slot] = w;
  return w;
}

// The texts of the message box that came up, and the box closed.
std::vector<std::string>& BoxTexts() {
  // One list is shared by Collect and the tests. It grows with each box, so a test clears it
  // before the box it wants to read.
  static std::vector<std::string> texts;
  return texts;
}
// Walks the window tree, parent before children, and copies each text that is neither null nor
// empty.
void Collect(GuiWindow* w) {
  if (w->text && *w->text) BoxTexts().push_back(w->text);
  for (uint32_t i = 0; i < w->childCount; i++) Collect(w->children[i]);
}
// Serves as GuiModalPassHook. The texts must be collected first, since destroying the panel ends
// the windows they are read from.
void CloseBox(GuiWindow* panel) {
  Collect(panel);
  GuiDestroyWindow(panel);
}

}  // namespace

// ---- Framework --------------------------------------------------------------------------------

TEST_F(EditorTest, SelectingFillsWithoutApplying) {
  Aggregate* f = Flight(1, "P51", 2);
  float x = f->position[0];
  Select(f, kSelectGroup);
  // A few frames give anything the fill has set off the time to show up as a notice.
  for (int i = 0; i < 3; i++) GuiRunFrame();
  EXPECT_EQ(NoticeCount(kNotebookGroupChanged), 0) << "filling the lists never applies them";
  EXPECT_EQ(f->position[0], x);
  EXPECT_EQ(NotebookShownMode, 1u);
  // Selecting nothing must also drop the old pointer, not just go back to mode 0.
  Select(nullptr, 0);
  EXPECT_EQ(state->mode, 0u);
  EXPECT_EQ(state->selected, nullptr);
}

// The flight page's captions keep their slots once the layout pass after their creation has
// run: a long one ("Nationality") does not grow under its row's control.
TEST_F(EditorTest, CaptionsKeepTheirSlotsAfterTheLayoutPass) {
  Select(Flight(1, "P51", 2), kSelectGroup);
  for (int i = 0; i < 3; i++) GuiRunFrame();
  NotebookPage* page = NotebookCurrentPage(state);
  ASSERT_NE(page, nullptr);
  int checked = 0;
  for (int i = 0; i < kNotebookRows; i++) {
    const NotebookRowSlot& cap = page->captions[i];
    // Captions and rows are matched by index; a slot lacking either control has nothing to
    // compare.
    if (!cap.control || !page->rows[i].control) continue;
    SCOPED_TRACE(cap.desc->caption);
    EXPECT_EQ(cap.control->rect.Width(), cap.rect.Width());
    // The edges may touch, but the caption must not reach under the control.
    EXPECT_LE(cap.control->rect.right, page->rows[i].control->rect.left);
    checked++;
  }
  // Without this count the test would pass even if the loop had skipped each slot.
  EXPECT_GE(checked, 10);
}

TEST_F(EditorTest, CommandsStayWithinTheModesPages) {
  Point(0, 0, 10000, 10000);
  FlightWaypoint* b = Point(0, 1, 20000, 10000);
  Select(b, kSelectWaypoint);
  ASSERT_EQ(state->mode, 3u);
  std::vector<uint32_t> pages;
  // Four steps show the wrap as well as the advance: from page 0 the command goes to 1, back to 0,
  // and round again.
  for (int i = 0; i < 4; i++) {
    Command(8);
    pages.push_back(state->page);
  }
  EXPECT_EQ(pages, (std::vector<uint32_t>{1, 0, 1, 0})) << "the \"Action\" page only by its tab";
  Aggregate* d = Division(1, 3);
  Select(d, kSelectGroup);
  // For a division the same command has no other page to go to, so it stays on 0.
  Command(8);
  EXPECT_EQ(state->page, 0u);
  // Creating a trigger also brings up its pages, so the steps below run in the trigger's mode,
  // where the page index must stay below 3.
  GuiSendMessage(notebook, kNotebookTriggerCreate, 0x2601, 0);
  for (int i = 0; i < 3; i++) {
    Command(8);
    EXPECT_LT(state->page, 3u);
    EXPECT_NE(Page(), nullptr);
  }
  Command(6);
  ASSERT_FALSE(Notices().empty());
  EXPECT_EQ(Notices().back().first, kGuiMenuChosen);
  EXPECT_EQ(Notices().back().second, GuiParam(1000 * 10000 + 9999));
}

TEST_F(EditorTest, FirstVisibleGroupAfterLoading) {
  Aggregate* hidden = Flight(1, "P51", 1);
  hidden->hidden = 1;
  Aggregate* shown = Flight(2, "BF109", 1);
  // The hidden flight was made first, so taking the first group without looking at its flag would
  // fail here.
  GuiSendMessage(notebook, kNotebookFirstGroup, 0, 0);
  EXPECT_EQ(state->selected, shown);
  shown->hidden = 1;
  GuiSendMessage(notebook, kNotebookFirstGroup, 0, 0);
  // With no visible group left the selection is cleared; the flight shown before must not linger.
  EXPECT_EQ(state->selected, nullptr);
}

TEST_F(EditorTest, MapPickTakesTheClick) {
  Aggregate* f = Flight(1, "P51", 1, 90000, 1000, 30000);
  Aggregate* d = Division(2, 2);
  Point(4, 0, 10000, 10000);
  FlightWaypoint* w = Point(4, 1, 20000, 10000);
  Select(w, kSelectWaypoint);
  Tab(1);
  ASSERT_TRUE(Row("Type", "Flight"));
  EXPECT_TRUE(Visible(39));
  EXPECT_FALSE(Visible(40)) << "altitude only for a location";
  // This choice starts a pick: the next Select is taken as the answer for this row and not as a
  // new selection.
  ASSERT_TRUE(Row("Target", "Select From Map"));
  ASSERT_TRUE(NotebookPickActive());
  Select(d, kSelectGroup);  // a division is no flight: the pick ends, nothing changes
  EXPECT_FALSE(NotebookPickActive());
  EXPECT_EQ(w->targetId, 0);
  // The refused division ended the pick, so it has to be started again before the flight can be
  // taken.
  ASSERT_TRUE(Row("Target", "Select From Map"));
  Select(f, kSelectGroup);
  EXPECT_EQ(uint32_t(w->targetId), f->id);
  // Picking the target also moves the way point to it: x goes from 20000 to the flight's 90000.
  EXPECT_FLOAT_EQ(w->position[0], 90000);
  EXPECT_EQ(state->selected, w) << "the notebook's own selection stays";
  EXPECT_EQ(state->mode, 3u);
}

// ---- Way points ---------------------------------------------------------------------------------

TEST_F(EditorTest, WaypointDistancesAndTimes) {
  // World units in a mile at 3.275 feet to the unit, about 1612.2.
  const float mile = 5280 / 3.275f;
  FlightWaypoint* a = Point(0, 0, 10000, 10000);
  FlightWaypoint* b = Point(0, 1, 10000 + 6 * mile, 10000, 1000, 300);
  FlightWaypoint* c = Point(0, 2, 10000 + 6 * mile, 10000 + 3 * mile, 1000, 0);
  struct Case {
    FlightWaypoint* w;
    const char* distance;
    const char* eta;
  } cases[] = {{a, "6.0 mi", "NA"}, {b, "3.0 mi", "1 min"}, {c, "0.0 mi", "NA"}};
  for (const Case& k : cases) {
    Select(k.w, kSelectWaypoint);
    EXPECT_EQ(Text(33), k.distance);
    EXPECT_EQ(Text(34), k.eta) << "a leg at a speed of 0 has no time";
  }
  // The loop left c selected. Text that is not wholly a number is refused, so the 12 in front is
  // not used either.
  ASSERT_TRUE(Row("Meter X", "12a"));
  EXPECT_FLOAT_EQ(c->position[0], 10000 + 6 * mile);
  ASSERT_TRUE(Row("Meter X", "300000"));
  // A number beyond the map is held to the limit for x and still applied.
  EXPECT_FLOAT_EQ(c->position[0], 236236);
  EXPECT_GE(NoticeCount(kNotebookWaypointChanged), 1);
  // Set 0 is shown as 1 and slot 2 as the letter C.
  EXPECT_EQ(Text(24), "WayPoint 1C");
}

TEST_F(EditorTest, WaypointTypeRowsAndAppend) {
  Point(5, 0, 10000, 10000);
  FlightWaypoint* b = Point(5, 1, 20000, 10000);
  Select(b, kSelectWaypoint);
  Tab(1);
  struct Case {
    const char* type;
    bool runway, target, altitude;
  } cases[] = {{"Location", false, false, true},
               {"Runway", true, false, false},
               {"Object", false, true, false},
               {"Division", false, true, false}};
  // The point stays selected throughout, so each type must also hide the rows that the type before
  // it had shown.
  for (const Case& c : cases) {
    ASSERT_TRUE(Row("Type", c.type)) << c.type;
    EXPECT_EQ(Visible(49), c.runway) << c.type;
    EXPECT_EQ(Visible(39), c.target) << c.type;
    EXPECT_EQ(Visible(40), c.altitude) << c.type;
    EXPECT_TRUE(Visible(41)) << "the speed row stays";
  }
  // The hook must be in place before a command that may raise a box, so that the box is closed
  // without a user.
  GuiModalPassHook = CloseBox;
  // Slots 0 and 1 are taken, so these 18 commands fill slots 2 to 19 and the set is full at 20.
  for (int k = 2; k < 20; k++) Command(11);
  EXPECT_EQ(NoticeCount(kNotebookWaypointAppended), 18);
  ASSERT_NE(FlightWaypointTable[5][19], nullptr);
  BoxTexts().clear();
  Command(11);
  GuiModalPassHook = nullptr;
  EXPECT_EQ(NoticeCount(kNotebookWaypointAppended), 18) << "the 21st changes nothing";
  EXPECT_NE(std::find(BoxTexts().begin(), BoxTexts().end(), "Too Many Way Points In Set"), BoxTexts().end());
  NotebookFillWaypointList(nullptr, 5);  // no list: nothing happens
}

// ---- Triggers -----------------------------------------------------------------------------------

namespace {

// The planner's "trigger" menu with its two cascades.
GuiMenu* TriggerMenuBar(GuiWindow* root) {
  // The descriptions are static so that they outlive this call. The two one-entry lists are
  // placeholders that give each item a cascade; the test expects them gone after the rebuild.
  static GuiMenuItemDesc del[1] = {{"", -1, 0, nullptr, 0, nullptr, nullptr}};
  static GuiMenuItemDesc edit[1] = {{"", -1, 0, nullptr, 0, nullptr, nullptr}};
  static GuiMenuItemDesc items[3];
  items[0] = {"create", 0x2601, 0, nullptr, 0, nullptr, nullptr};
  // The id of a cascade is also the base for its entries: entry n, counted from 1, has the id
  // 0x2680 + n here and 0x2640 + n under "edit".
  items[1] = {"delete", 0x2680, 0, del, 1, nullptr, nullptr};
  items[2] = {"edit", 0x2640, 0, edit, 1, nullptr, nullptr};
  static GuiMenuItemDesc top[1];
  top[0] = {"trigger", 0x2600, 0x1000000, items, 3, nullptr, nullptr};
  GuiRect r{0, 0, 574, 38};
  return GuiCreateMenu(root, &r, top, 1, 1, kGuiMenuBarStyle | kGuiStyleFrame, nullptr, nullptr, 1, nullptr);
}

// Lists a menu as pairs of id and text for comparing in one go. A null menu or item list gives an
// empty result, and a null text becomes an empty string.
std::vector<std::pair<int32_t, std::string>> Items(GuiMenu* menu) {
  std::vector<std::pair<int32_t, std::string>> out;
  if (menu && menu->items)
    for (GuiWindow* item : *menu->items) out.push_back({item->id, item->text ? item->text : ""});
  return out;
}

}  // namespace

TEST_F(EditorTest, TriggerNamesMenusAndNumbers) {
  auto* bar = TriggerMenuBar(root);
  ASSERT_NE(bar, nullptr);
  // The rebuild works on this global, so it has to be set before the call.
  PlannerMenuBar = bar;
  PlannerRebuildTriggerMenus();
  GuiMenu* del = GuiFindSubMenu(bar, 0x2680);
  GuiMenu* edit = GuiFindSubMenu(bar, 0x2640);
  ASSERT_TRUE(del && edit);
  EXPECT_TRUE(Items(del).empty());
  // An item that is not found counts as not off, so expecting true also proves that the item
  // exists.
  auto cascadeOff = [&](int32_t id) {
    for (GuiWindow* sub = bar; sub;) {
      GuiWindow* found = GuiFindDescendantById(sub, id);
      return found && (found->state & kGuiStateDisabled);
    }
    return false;
  };
  EXPECT_TRUE(cascadeOff(0x2680)) << "no triggers: both cascades off";
  for (int i = 0; i < 3; i++) GuiSendMessage(notebook, kNotebookTriggerCreate, 0x2601, 0);
  // The newest is at the head of the list: Trigger 3, 2, 1.
  using Items_ = std::vector<std::pair<int32_t, std::string>>;
  EXPECT_EQ(Items(edit), (Items_{{0x2641, "Trigger 3"}, {0x2642, "Trigger 2"}, {0x2643, "Trigger 1"}}));
  EXPECT_FALSE(cascadeOff(0x2680));
  // 0x2682 is the second entry, which is "Trigger 2" at this point.
  GuiSendMessage(notebook, kNotebookTriggerDelete, 0x2682, 0);
  GuiSendMessage(notebook, kNotebookTriggerCreate, 0x2601, 0);
  // A new trigger takes the free number: with 1 and 3 left it becomes 2, not 4. It still goes to
  // the head of the list, ahead of 3.
  EXPECT_STREQ(state->selectedTrigger->name, "Trigger 2");
  EXPECT_EQ(Items(del), (Items_{{0x2681, "Trigger 2"}, {0x2682, "Trigger 3"}, {0x2683, "Trigger 1"}}));

  // A trigger of a check type the editor does not offer is counted but not listed.
  Trigger* odd = TriggerNew();
  TriggerCheckSetType(odd->checks[0], 5);
  std::snprintf(odd->name, sizeof odd->name, "Odd");
  TriggerManagerAdd(MissionTriggers, odd);
  EXPECT_EQ(TriggerIsEditable(odd), 0);
  PlannerRebuildTriggerMenus();
  // The odd trigger is at the head and uses up position 1, so the listed ids start at 0x2642. An
  // id thus always gives the place in the whole list, not in the menu.
  EXPECT_EQ(Items(edit), (Items_{{0x2642, "Trigger 2"}, {0x2643, "Trigger 3"}, {0x2644, "Trigger 1"}}));

  // The 17th trigger of the list is edited from its own item, not the 1st.
  for (int i = 0; i < 14; i++) GuiSendMessage(notebook, kNotebookTriggerCreate, 0x2601, 0);
  std::vector<Trigger*> order;
  for (TriggerNode* n = MissionTriggers->list; n; n = n->next) order.push_back(n->trigger);
  ASSERT_EQ(order.size(), 18u);
  // 17 is 0x11, so an id cut to its low four bits would come out as 1 and pick the head of the
  // list.
  GuiSendMessage(notebook, kNotebookTriggerEdit, 0x2640 + 17, 0);
  EXPECT_EQ(state->selectedTrigger, order[16]);
  GuiSendMessage(notebook, kNotebookTriggerDelete, 0x2680 + 17, 0);
  int left = 0;
  // The deleted trigger is only compared by address, never read. Finding it would add 100, so 17
  // means that 17 others remain.
  for (TriggerNode* n = MissionTriggers->list; n; n = n->next) left += n->trigger == order[16] ? 100 : 1;
  EXPECT_EQ(left, 17) << "the 17th went, the 1st stayed";
  PlannerMenuBar = nullptr;
}

TEST_F(EditorTest, TriggerCheckRows) {
  Aggregate* own = Flight(1, "P51", 2);
  Aggregate* other = Flight(2, "BF109", 2);
  Aggregate* division = Division(1, 4);
  GuiSendMessage(notebook, kNotebookTriggerCreate, 0x2601, 0);
  Trigger* t = state->selectedTrigger;
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(Row("Logic", "OR"));
  EXPECT_EQ(t->logic, 1);
  ASSERT_TRUE(Row("Objective", "Yes"));
  EXPECT_TRUE(t->flags & kTriggerObjective);
  Tab(1);
  ASSERT_EQ(state->page, 1u);
  ASSERT_TRUE(Row("Type", "Close To Flight"));
  TriggerCheck* c = t->checks[0];
  EXPECT_EQ(c->type, kCheckFlightCloseToFlight);
  std::vector<int32_t> rows;
  // The list of visible rows ends with -1.
  for (int n = 0; NotebookVisibleRows[n] != -1; n++) rows.push_back(NotebookVisibleRows[n]);
  EXPECT_EQ(rows, (std::vector<int32_t>{96, 97, 98, 108}));
  EXPECT_EQ(Text(108), "2000");
  // The distance is kept squared in 64 bits: 2000 * 2000 = 4000000, while the row shows the plain
  // 2000.
  EXPECT_EQ(c->p[4].wide, 4000000);
  char ownName[64] = "", otherName[64] = "";
  AggregateDisplayName(ownName, own);
  AggregateDisplayName(otherName, other);
  // Two "Flight" rows: the first one found is the first flight's.
  ASSERT_TRUE(Row("Flight", ownName));
  EXPECT_EQ(uint32_t(c->target), own->id);
  // Choosing a flight stores its id and also fills these two texts of the check.
  EXPECT_STREQ(c->p[0].text, "Ambrose");
  EXPECT_STREQ(c->p[1].text, "White");
  ASSERT_TRUE(Row("Distance (meters)", "3500"));
  EXPECT_EQ(c->p[4].wide, 3500 * 3500);
  ASSERT_TRUE(Row("Distance (meters)", "99999999999999"));
  // 3037000499 is the largest whole number whose square fits a signed 64-bit integer, so the typed
  // value is cut to it before squaring.
  EXPECT_EQ(c->p[4].wide, int64_t(3037000499) * 3037000499) << "held to what 64 bits square";

  // A division picked for a flight row ends the pick without a change.
  ASSERT_TRUE(Row("Flight", "Select From Map"));
  ASSERT_TRUE(NotebookPickActive());
  Select(division, kSelectGroup);
  EXPECT_FALSE(NotebookPickActive());
  EXPECT_EQ(uint32_t(c->target), own->id);

  // The check is changed in place, so c stays valid, but its slots now hold the values of the new
  // type: p[0] is read as a float with the default 30.
  ASSERT_TRUE(Row("Type", "Time"));
  EXPECT_EQ(Text(103), "30");
  EXPECT_FLOAT_EQ(c->p[0].f, 30);
  ASSERT_TRUE(Row("Time (sec)", "5000"));
  // 5000 is held to the upper limit of 3600 seconds.
  EXPECT_FLOAT_EQ(c->p[0].f, 3600);
  // A slot that has been set carries the id of its row, here 103.
  EXPECT_EQ(c->given[0], 103u);
  NotebookScriptRow("Time (sec)", "abc");
  // The apply marks the slot unset; the refresh after it shows the default again.
  GuiSendMessage(notebook, kGuiEditFinished, 0, 1);
  EXPECT_FLOAT_EQ(c->p[0].f, 30) << "unset: the page offers the default";
}

// A "Waypoint Reached" check read from a file: its way point number shows its point of the
// flight's way set, and a number outside 1..20 (the integer extremes among them) shows none.
TEST_F(EditorTest, TriggerWaypointNumbersOutsideTheSetShowNone) {
  Aggregate* own = Flight(1, "P51", 1);
  for (int k = 0; k < 2; k++) {
    auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
    WaypointInit(w);
    FlightWaypointTable[3][k] = w;
  }
  // This ties the flight to way set 3, the one that was just given two points.
  static_cast<Aircraft*>(own->members[0])->flightIndex = 3;
  GuiSendMessage(notebook, kNotebookTriggerCreate, 0x2601, 0);
  TriggerCheck* c = state->selectedTrigger->checks[0];
  TriggerCheckSetType(c, 2);  // Waypoint Reached
  c->target = int32_t(own->id);
  const struct {
    int32_t number;
    int shown;  // list entry
  } cases[] = {{2, 1}, {1, 0}, {0, -1}, {21, -1}, {-2147483647 - 1, -1}, {2147483647, -1}};
  for (const auto& n : cases) {
    SCOPED_TRACE(n.number);
    c->p[2].i = n.number;
    // The slot must be marked as given, or the number would count as unset.
    c->given[2] = 1;
    // The check was changed behind the notebook's back; leaving the page and coming back fills its
    // rows afresh.
    Tab(0);
    Tab(1);
    ASSERT_TRUE(Visible(100));
    EXPECT_EQ(NotebookListIndex(Control(100)), n.shown);
  }
  for (int k = 0; k < 2; k++) FlightWaypointTable[3][k] = nullptr;
}

// ---- Units ------------------------------------------------------------------------------------

TEST_F(EditorTest, UnitPage) {
  Entity* tank = Make("SHERMANM4", 1, 60000, 30000);
  ASSERT_NE(tank, nullptr);
  Select(tank, kSelectUnit);
  ASSERT_EQ(state->mode, 7u);
  EXPECT_TRUE(Visible(150));
  EXPECT_TRUE(Visible(148));
  EXPECT_EQ(Text(148), "Allied");
  // The heading has to be set first, because the speed is applied along it: east is the positive x
  // axis, so "Advance" gives the velocity 2 in x and 0 in z.
  ASSERT_TRUE(Row("Heading", "E"));
  ASSERT_TRUE(Row("Speed", "Advance"));
  EXPECT_NEAR(tank->velocity[0], 2, 1e-5);
  EXPECT_NEAR(tank->velocity[2], 0, 1e-5);
  ASSERT_TRUE(Row("Speed", "Hold"));
  EXPECT_EQ(tank->velocity[0], 0);
  EXPECT_EQ(tank->velocity[2], 0);
  ASSERT_TRUE(Row("Meter Y", "200000"));
  // The "Meter Y" row edits position[2], the second ground axis, and is held to that axis's own
  // limit.
  EXPECT_FLOAT_EQ(tank->position[2], 152152);
  EXPECT_GE(NoticeCount(kNotebookUnitChanged), 4);

  Notices().clear();
  tank->flags |= kEntityKeep;
  Select(tank, kSelectUnit);
  // Row still succeeds, as the row is there; only the object refuses the change.
  ASSERT_TRUE(Row("Meter X", "1000"));
  EXPECT_FLOAT_EQ(tank->position[0], 60000) << "a kept object is not edited";
  EXPECT_EQ(NoticeCount(kNotebookUnitChanged), 0);
  tank->flags &= ~kEntityKeep;
}

TEST_F(EditorTest, AirBaseRows) {
  auto* base = EntityNew<Aggregate>();
  base->type = EntityTypeGetByCodes(kClassAggregate, 0x6003);
  EntityAddWithNewId(base);
  // The table entry is tied to the entity by id, so the id must have been given out first. The
  // page then takes its name from that entry.
  AirbaseTable[2].id = int32_t(base->id);
  Select(base, kSelectGroup);
  ASSERT_EQ(state->mode, 7u);
  EXPECT_EQ(Text(145), AirbaseTable[2].name);
  EXPECT_FALSE(Visible(150));
  EXPECT_FALSE(Visible(148));
  EXPECT_TRUE(Visible(149));
  ASSERT_TRUE(Row("Meter X", "7000"));
  EXPECT_FLOAT_EQ(base->position[0], 7000);
  AirbaseTable[2].id = 0;
}

// ---- The script word ----------------------------------------------------------------------------

namespace {

// The least a player needs to run: it reports itself as a screen, accepts each word passed to it
// and drops the messages.
struct ScreenHost : InputScriptHost {
  InputScriptHostKind Kind() const override { return kInputHostScreen; }
  bool RunWord(const InputScriptLine&, const InputScriptStep&) override { return true; }
  void Say(const std::string&) override {}
};

}  // namespace

TEST_F(EditorTest, ScriptRowSetsTheRowOrWaitsForIt) {
  Aggregate* f = Flight(1, "P51", 1, 40000, 500);
  Select(f, kSelectGroup);
  InputScript script;
  std::string error;
  // The quotes keep a caption with a space together. The last line asks for a row "Nothing" with
  // the value "here", which the page does not have.
  ASSERT_TRUE(InputScriptParse("row \"Meter X\" 20000\nrow Heading E\nrow Nothing here\n", &script, &error)) << error;
  InputScriptPlayer player(std::move(script));
  double wall = 0;
  // The player reads the time through this function, so the test can pass the wait limit without
  // really waiting.
  player.wallClock = [&] { return wall; };
  ScreenHost host;
  ASSERT_TRUE(player.Start(&host, &error)) << error;
  int result = 0;
  for (int frame = 0; frame < 10 && result == 0; frame++) {
    result = player.Step(frame * 0.02, frame);
    GuiRunFrame();
    wall += 1;
  }
  EXPECT_EQ(result, 0) << "the missing row waits";
  EXPECT_FLOAT_EQ(f->position[0], 20000);
  EXPECT_NEAR(f->attitude[0], kEditorPi / 2, 1e-5);
  // The jump puts the wait past its limit in one go, so the next step must give up.
  wall += InputScriptPlayer::kWaitLimitSeconds;
  EXPECT_EQ(player.Step(1, 11), InputScriptPlayer::kExitWaitUnmet) << "no row of that caption fails the run";
}
