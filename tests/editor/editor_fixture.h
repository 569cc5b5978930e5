// A world with flat ground and a GUI session holding the planner's notebook: the data kit's
// entity data and GUI data in the test's own folder, flights and divisions made as the
// planner makes them, and rows set as the script word `row` sets them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/controllers.h"
#include "app/mem.h"
#include "datakit/lib/guidata.h"
#include "datakit/lib/notebookpics.h"
#include "frontend/editor/notebook.h"
#include "frontend/planner.h"
#include "frontend/planner/planner.h"
#include "frontend/plannergroups.h"
#include "frontend/plannermissions.h"
#include "gui/guicontrols.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "world/class_support.h"
#include "world/groups.h"
#include "world/waypoints.h"

// Runs the planner's notebook in a live GUI session over a small world, so a test can edit a page
// and read back what became of the entities. SetUp mounts the GUI data, then makes the pools, the
// trigger manager, the session and the notebook, in that order; TearDown closes the session before
// it destroys the pools. A test makes a group with Flight or Division, selects it and sets rows,
// and each of these notebook steps runs a GUI frame before the next check. What the notebook
// reports to its parent collects in Notices, which SetUp empties.
class EditorTest : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    datakit::WriteGuiBitmaps(dir_ / "DATA");
    datakit::WriteNotebookPictures(dir_ / "DATA");
    std::filesystem::create_directories(dir_ / "UI");
    datakit::WriteGuiFonts(dir_ / "UI");
    ResMount("DATA\\*.*");
    ResMount("UI\\*.*");
    // The static runs this once per test process and keeps the result, so a display that failed to
    // open fails the assertion below in every later test as well.
    static bool display = [] {
      std::string error;
      bool ok = datakit::GuiDisplayOpen(&error);
      GuiInit();
      return ok;
    }();
    ASSERT_TRUE(display);
    PlannerClearTables();
    PoolSimHeavyUsage = PoolCreate(PoolFlagSerialize);
    PoolSimLiteUsage = PoolCreate(PoolFlagSerialize);
    MissionTriggers = nullptr;
    TriggerManagerCreate();
    ASSERT_EQ(GuiOpenSession(Root, 0), 1);
    root = GuiGetRootWindow();
    GuiRect r{574, 38, 800, 600};
    notebook = NotebookCreate(root, &r);
    ASSERT_NE(notebook, nullptr);
    state = NotebookState(notebook);
    PlannerNotebook = notebook;  // as the planner's screen keeps it
    // The list outlives a single test, so it is emptied as the last step: counts start at zero
    // with the notebook already built.
    Notices().clear();
  }
  void TearDown() override {
    GuiCloseSession();
    PlannerNotebook = nullptr;
    PlannerClearTables();
    MissionTriggers = nullptr;
    PoolDestroy(PoolSimHeavyUsage);
    PoolDestroy(PoolSimLiteUsage);
    PoolSimHeavyUsage = PoolSimLiteUsage = nullptr;
    ClassTest::TearDown();
  }

  // The planner's side of the notices the notebook sends it.
  static std::vector<std::pair<uint32_t, GuiParam>>& Notices() {
    // A static of the function, because Root is a plain callback without a test object and still
    // has to reach the list.
    static std::vector<std::pair<uint32_t, GuiParam>> notices;
    return notices;
  }
  static int32_t Root(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
    if (message >= 0x5100 && message <= 0x5150) Notices().push_back({message, a});
    // Both parameters are packed into one number: a = 3 with b = 12 is kept as 30012. They can be
    // told apart only while b stays below 10000.
    if (message == kGuiMenuChosen) Notices().push_back({message, a * 10000 + b});
    return GuiWindowProc(w, message, a, b);
  }
  int NoticeCount(uint32_t message) const {
    int n = 0;
    for (auto& [m, a] : Notices()) n += m == message;
    return n;
  }

  // A flight of the type with the members, its icon on the planner's table.
  Aggregate* Flight(int side, const char* type, int members, float x = 50000, float height = 1000, float z = 40000) {
    auto* g = EntityNew<Aggregate>();
    g->type = EntityTypeGetByCodes(kClassAggregate, 0x6000);
    g->side = side;
    g->extra = new (PoolAlloc(PoolSimNoFree, sizeof(FlightInfo), 1)) FlightInfo{-1, -1, 1, 0};
    // Room for four members. The loop below does not check this, so callers must ask for no more.
    g->members = static_cast<Entity**>(PoolAlloc(PoolSimNoFree, 4 * sizeof(Entity*), 1));
    g->capacity = 4;
    g->position[0] = x, g->position[2] = z;
    // The terrain is looked up at the x and z just set, so those must come first; height counts
    // from the ground, not from sea level.
    g->position[1] = height + TerrainHeightAt(g->position, nullptr);
    PlannerAssignCallsign(g, -1, -1);
    EntityAddWithNewId(g);
    PlannerCreationRecord record{};
    std::snprintf(record.typeName, sizeof record.typeName, "%s", type);
    record.side = side;
    for (int k = 0; k < members; k++) {
      auto* a = static_cast<Aircraft*>(PlannerCreateEntity(&record));
      if (!a) break;
      a->parent = g;
      // kFlights is the index of a plane without a way set; a test that wants one puts a real
      // index here.
      a->flightIndex = kFlights;
      std::snprintf(a->nation, sizeof a->nation, "%s", side == 1 ? "American" : "German");
      g->members[g->count++] = a;
      EntityAddWithNewId(a);
    }
    PlannerGroupIcons[PlannerGroupIconCount++] = {nullptr, g, 0};
    return g;
  }
  // With the default nameIndex of -1 the division stays nameless, which also leaves it without a
  // strength record.
  Aggregate* Division(int side, int nameIndex = -1) {
    auto* g = EntityNew<Aggregate>();
    g->type = EntityTypeGetByCodes(kClassAggregate, 0x6002);
    g->side = side;
    GroupAllocMembers(g);
    if (nameIndex >= 0) PlannerAssignDivisionName(g, nameIndex);
    g->position[0] = 30000, g->position[2] = 20000;
    EntityAddWithNewId(g);
    PlannerGroupIcons[PlannerGroupIconCount++] = {nullptr, g, 0};
    return g;
  }

  void Select(void* object, uint32_t kind) {
    GuiSendMessage(notebook, kNotebookSelect, GuiParam(object), kind);
    GuiRunFrame();
  }
  // Sets a row of the shown page as the script word does and lets the notebook apply it.
  bool Row(const char* caption, const char* text) {
    // True does not mean that the edit was accepted: a bomber chosen for a human flight returns
    // true here and is refused by the notebook.
    bool ok = NotebookScriptRow(caption, text);
    GuiRunFrame();
    return ok;
  }
  void Tab(uint32_t data) {
    GuiSendMessage(notebook, kGuiTabChosen, data, 0);
    GuiRunFrame();
  }
  void Command(int id) {
    GuiSendMessage(notebook, kGuiCommand, GuiParam(id), 0);
    GuiRunFrame();
  }
  NotebookPage* Page() { return NotebookCurrentPage(state); }
  GuiWindow* Control(uint32_t id) { return NotebookRowControl(Page(), id); }
  std::string Text(uint32_t id) { return NotebookRowText(Control(id)); }
  // The entry a list row has selected, or an empty string when none is; Text is the counterpart
  // for rows that hold typed text.
  std::string Shown(uint32_t id) {
    GuiWindow* c = Control(id);
    int i = NotebookListIndex(c);
    if (i < 0) return "";
    char text[260];
    NotebookListText(c, i, text, sizeof text);
    return text;
  }
  bool Visible(uint32_t id) {
    GuiWindow* c = Control(id);
    return c && !(c->state & kGuiStateHidden);
  }

  GuiWindow* root = nullptr;
  GuiWindow* notebook = nullptr;
  EditorNotebook* state = nullptr;
};
