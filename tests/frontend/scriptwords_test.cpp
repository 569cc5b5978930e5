// The shell's words of the input script: their rows of the grammar table with the refusals by
// line, the hosts that take them, and how they play over the shell and the GUI.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/statestack.h"
#include "datakit/lib/guidata.h"
#include "frontend/shell.h"
#include "gui/gui.h"
#include "views/input.h"
#include "views/inputscript.h"

namespace {

struct ParseCase {
  const char* text;
  int badLine;      // 0: accepted
  const char* why;  // a part of the refusal
};

TEST(ShellScriptWords, GrammarRows) {
  ShellRegisterScriptWords();
  ShellRegisterScriptWords();  // once is enough; a second call adds nothing
  const ParseCase cases[] = {
      {"push OK\npush \"REFLY MISSION\"\nhit 100\nhit 7 NORM\nmenu 1 2\nwait screen 5\nwait splash 3\ndump\n", 0, ""},
      {"2 push BACK\n@40 hit -1\n", 0, ""},
      {"push\n", 1, "text of a window"},
      {"wait screen 5\npush \"open\n", 2, "quoted"},
      {"hit\n", 1, "hit ID [CELL]"},
      {"hit x\n", 1, "hit ID [CELL]"},
      {"hit 1 NORM SEL\n", 1, "hit ID [CELL]"},
      {"menu 1\n", 1, "menu M I"},
      {"menu 1 70000\n", 1, "menu M I"},
      {"wait screen 1\n", 1, "2 to 34"},
      {"wait screen 35\n", 1, "2 to 34"},
      {"wait splash 0\n", 1, "1 to 3"},
      {"wait splash 4\n", 1, "1 to 3"},
      {"row Altitude 10,000\nrow \"Meter X\" 20000\nrow Callsign \"Blue  Nose\"\n", 0, ""},
      {"row Altitude\n", 1, "row CAPTION TEXT"},
      {"row \"Meter X 20000\n", 1, "row CAPTION TEXT"},
      {"row Meter X 20000\n", 1, "row CAPTION TEXT"},
      {"row \"Meter X\"20000\n", 1, "row CAPTION TEXT"},
  };
  for (const ParseCase& c : cases) {
    InputScript script;
    std::string error;
    bool ok = InputScriptParse(c.text, &script, &error);
    if (!c.badLine) {
      EXPECT_TRUE(ok) << c.text << " -> " << error;
      continue;
    }
    EXPECT_FALSE(ok) << c.text;
    EXPECT_EQ(error.rfind("line " + std::to_string(c.badLine) + ": ", 0), 0u) << c.text << " -> " << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
  }
  // The data kit's flight takes none of them; its screens all but the splash.
  struct HostCase {
    const char* text;
    InputScriptHostKind host;
    bool taken;
  } hosts[] = {{"push OK\n", kInputHostFly, false},        {"wait screen 2\n", kInputHostFly, false},
               {"wait splash 1\n", kInputHostScreen, false}, {"wait splash 1\n", kInputHostGame, true},
               {"hit 3\nmenu 1 1\n", kInputHostScreen, true}};
  for (const HostCase& h : hosts) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScriptParse(h.text, &script, &error)) << error;
    EXPECT_EQ(InputScriptCheckHost(script, h.host, &error), h.taken) << h.text << " -> " << error;
  }
}

class ScreenHost : public InputScriptHost {
 public:
  InputScriptHostKind Kind() const override { return kInputHostGame; }
  bool RunWord(const InputScriptLine&, const InputScriptStep&) override { return true; }
  void Say(const std::string& text) override { said += text + "\n"; }
  std::string said;
};

// The waits follow the shell's screen and splash; the shell's dump line.
TEST(ShellScriptWords, WaitsFollowTheShell) {
  ShellRegisterScriptWords();
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScriptParse("wait splash 2\nwait screen 6\n", &script, &error)) << error;
  InputScriptPlayer player(std::move(script));
  ScreenHost host;
  double wall = 0;
  player.wallClock = [&] { return wall; };
  ASSERT_TRUE(player.Start(&host, &error)) << error;
  StateStackInit(&GameStates);
  StateStackPush(&GameStates, kStateShell, nullptr, 0);
  Shell.splashShowing = 1;
  player.Step(0.1, 1);
  EXPECT_FALSE(player.Finished());
  Shell.splashShowing = 2;
  Shell.currentScreen = 5;
  player.Step(0.2, 2);
  EXPECT_FALSE(player.Finished());
  EXPECT_NE(host.said.find("wait splash 2 met"), std::string::npos) << host.said;
  Shell.splashShowing = 0;
  Shell.currentScreen = 6;
  StateStackPush(&GameStates, kStateGuiScreen, nullptr, 0);  // a GUI screen over it: not yet
  player.Step(0.3, 3);
  EXPECT_FALSE(player.Finished());
  StateStackPop(&GameStates);
  player.Step(0.4, 4);
  EXPECT_TRUE(player.Finished());
  EXPECT_EQ(ShellDumpLine(), "shell screen 6 state 1");
  player.Stop();
  Shell = ShellStateRecord{};
}

// push waits for its window and clicks its centre; hit takes a window by id.
TEST(ShellScriptWords, PushAndHitClickTheirWindow) {
  ShellRegisterScriptWords();
  std::string error;
  ASSERT_TRUE(datakit::GuiDisplayOpen(&error)) << error;
  GuiInit();
  ASSERT_EQ(GuiOpenSession(GuiWindowProc, 0), 1);
  InputScript script;
  ASSERT_TRUE(InputScriptParse("push BACK\nhit 43\n", &script, &error)) << error;
  InputScriptPlayer player(std::move(script));
  ScreenHost host;
  double wall = 0;
  player.wallClock = [&] { return wall; };
  ASSERT_TRUE(player.Start(&host, &error)) << error;
  player.Step(0.1, 1);
  player.Step(0.2, 2);
  EXPECT_FALSE(player.Finished());  // no such window yet
  GuiRect r{100, 200, 160, 240};
  GuiWindow* back = GuiCreateWindow(GuiGetRootWindow(), &r, GuiWindowProc, 42, 0, nullptr, 1);
  GuiSetText(back, "BACK");
  GuiSetState(back, kGuiStateDisabled, 1);
  player.Step(0.3, 3);
  EXPECT_FALSE(player.Finished());  // disabled: not pushed
  GuiSetState(back, kGuiStateDisabled, 0);
  int x = 0, y = 0;
  player.Step(0.4, 4);
  MouseGetPosition(&x, &y, nullptr);
  EXPECT_EQ(x, 130);
  EXPECT_EQ(y, 220);
  for (int i = 0; i < 4; ++i) player.Step(1 + i, 5 + i);
  EXPECT_FALSE(player.Finished());  // hit waits for window 43
  GuiRect other{300, 300, 340, 320};
  GuiCreateWindow(GuiGetRootWindow(), &other, GuiWindowProc, 43, 0, nullptr, 1);
  // Down, held, up, and one step more for the GUI to take the release.
  for (int i = 0; i < 5; ++i) player.Step(6 + i, 10 + i);
  EXPECT_TRUE(player.Finished());
  MouseGetPosition(&x, &y, nullptr);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 310);
  player.Stop();
  GuiCloseSession();
  datakit::GuiDisplayClose();
}

}  // namespace
