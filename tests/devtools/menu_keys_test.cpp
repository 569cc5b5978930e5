// The tuning menu, the sky bands it holds, and the switch and keys that reach the tools.
#include <SDL.h>

#include "app/gameflags.h"
#include "app/statestack.h"
#include "devtools_fixture.h"
#include "game/gamemain.h"
#include "gui/gui.h"
#include "sky/sky.h"
#include "views/input.h"
#include "views/keys.h"

namespace {

using devtest::DevToolsTest;

struct Row {
  std::string text;
  int x, y;
  bool red;
};
std::vector<Row> MenuRows() {
  std::vector<Row> rows;
  for (const DebugTextLine& t : DebugTextsDrawn()) rows.push_back({t.text, t.x, t.y, t.colour == 0xFFFF0000u});
  return rows;
}

TEST_F(DevToolsTest, MenuItemsAndColumns) {
  ViewMain.viewport[0] = 10, ViewMain.viewport[1] = 5;
  struct Case {
    int item, sub;
    size_t rows;
    const char* red;  // the one red entry, or null
  };
  const Case cases[] = {{0, 0, 6, "Sky"}, {3, 0, 6, "Cloud"}, {4, 7, 9, nullptr}, {4, 1, 9, "Core"},
                        {5, 9, 20, "FW190"}, {5, 2, 20, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item * 100 + c.sub);
    DebugFrameStart();
    DevMenuItem = static_cast<uint16_t>(c.item), DevMenuSubItem = static_cast<uint16_t>(c.sub);
    DevMenuDraw(DevMenuItem, DevMenuSubItem);
    std::vector<Row> rows = MenuRows();
    ASSERT_EQ(rows.size(), c.rows);
    int reds = 0;
    for (const Row& r : rows)
      if (r.red) {
        reds++;
        EXPECT_EQ(r.text, c.red);
      }
    EXPECT_EQ(reds, c.red ? 1 : 0);
    EXPECT_EQ(rows[0].x, 210);
    EXPECT_EQ(rows[0].y, 19);
    if (c.item == 5) {
      EXPECT_EQ(rows.back().text, "DamFW190");
      EXPECT_EQ(rows.back().x, 560);
      EXPECT_EQ(rows.back().y, 5 + 294);
    }
  }
  ViewMain = ViewState{};
}

// The bar is drawn over the world once per menu frame, translucent blue across the top.
TEST_F(DevToolsTest, MenuBarAfterTheWorld) {
  DevMenuDraw(0, 0);
  EXPECT_TRUE(Recording.draws.empty());
  DebugPagesInWorld();
  ASSERT_FALSE(Recording.draws.empty());
  float top = 1e9f, bottom = -1e9f;
  for (const GXScreenVertex& v : Recording.draws[0].vertices) top = std::min(top, v.y), bottom = std::max(bottom, v.y);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 23);
  EXPECT_EQ(Recording.draws[0].vertices[0].colour0, 0x800000FFu);
  Recording.Reset();
  DebugPagesInWorld();
  EXPECT_TRUE(Recording.draws.empty());
}

TEST_F(DevToolsTest, MenuHoldsTheSkyBands) {
  SimClock.dayHours = 12, SimClock.dayMinutes = 0;
  SkyState = SkyStateRecord{};
  DevMenuSkyUpdate();
  float noon[3];
  std::memcpy(noon, SkyState.skyColour, sizeof noon);
  DevMenuShown = 1;
  SkyState.skyColour[0] = 0.25f;
  SkyState.hazeColour[2] = 0.75f;
  SimClock.dayHours = 20;
  DevMenuSkyUpdate();
  EXPECT_EQ(SkyState.skyColour[0], 0.25f);
  EXPECT_EQ(SkyState.hazeColour[2], 0.75f);
  EXPECT_EQ(SkyState.moonShown, 1);  // the clock still moves the bodies
  DevMenuShown = 0;
  DevMenuSkyUpdate();
  EXPECT_NE(SkyState.skyColour[0], 0.25f);
  SkyState = SkyStateRecord{};
}

TEST_F(DevToolsTest, DevSwitchAndKeys) {
  KeyBindingsDefaults();
  char program[] = "kq7", dev[] = "-dev";
  char* argv[] = {program, dev};
  CmdLineParse(2, argv);
  EXPECT_EQ(DevToolsEnabled, 1);
  EXPECT_EQ(StartHostFlag, 0);
  constexpr int kTab = 15, kY = 21;
  std::vector<int> pages;
  for (int i = 0; i < 5; i++) {
    DevToolsKey(kTab, 0, 0x400, 0);
    DevToolsKey(0, 0, 0, 0);
    pages.push_back(DevDisplayMode);
  }
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 0, 1}));
  DevToolsKey(kY, 0x100, 0x400, 0);
  EXPECT_EQ(DynEditActive, 1);
  DevToolsKey(0, 0, 0, 0);
  DevToolsKey(kY, 0x100, 0x400, 0);
  EXPECT_EQ(DynEditActive, 0);
  DevToolsKey(0, 0, 0, 0);
  DevToolsEnabled = 0;
  DevToolsKey(kTab, 0, 0x400, 0);
  EXPECT_EQ(DevDisplayMode, 1);
}

// In the mode the input frame hands each key event to the mode's handler alone, so its way
// out arrives; out of the mode the keys go to the in-flight handlers, the developer key among
// them.
TEST_F(DevToolsTest, InputFrameFeedsTheModeItsKeys) {
  ASSERT_EQ(KeyboardInit(nullptr, nullptr), 1);
  ASSERT_EQ(MouseInit(nullptr), 1);
  KeyBindingsDefaults();
  DevToolsEnabled = 1;
  StateStackInit(&GameStates);
  StateStackPush(&GameStates, kStateFlight, nullptr, 0);
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  PlayerAircraft = a;
  GuiFlushInputEvents();
  auto push = [](uint32_t value) {
    GuiInputEvent e{1, value, 0};
    GuiPushInputEvent(&e);
  };
  push(0x4000 | 0x100 | 0x400 | 21);  // Shift+Ctrl+Y down: the mode on
  push(0x8000 | 21);
  push(0x4000 | 72);  // NUMPAD8: the current entity moves
  push(0x8000 | 72);
  DynEditCurrent = a;
  SimInputFrame();
  EXPECT_EQ(DynEditActive, 1);
  EXPECT_FLOAT_EQ(a->position[2], 1);
  push(0x4000 | 0x100 | 0x400 | 21);  // and off again, through the mode's own handler
  push(0x8000 | 21);
  SimInputFrame();
  EXPECT_EQ(DynEditActive, 0);
  GuiFlushInputEvents();
  StateStackClear(&GameStates);
  KeyboardShutdown();
  MouseShutdown();
}

}  // namespace
