// The input script: the grammar as one table of lines with their refusals by number, the
// player's order of lines, waits, pointer holds and wait limit over SDL's event queue, and a
// line that waits for the input before it to reach the game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/input_fixture.h"
#include "views/inputscript.h"

namespace {

struct ParseCase {
  const char* text;
  int badLine;       // 0: accepted
  const char* why;   // a part of the refusal
};

TEST(InputScriptParse, GrammarTable) {
  const ParseCase cases[] = {
      // Today's flight scripts, unchanged.
      {"# the roll key\n1.0 down RIGHT_ARROW\n2.0 up RIGHT_ARROW\n", 0, ""},
      {"1 joy axis 0 65535\n1 joy button 10 down\n1.5 joy hat up-left\n2 mouse move -5 7\n", 0, ""},
      {"0.5 press SHIFT CTRL ALT F1\r\n\r\n  \t\n", 0, ""},
      // Modifiers in any order, key names in any case; the arrows' short names.
      {"1.5 press CTRL SHIFT s\n1.5 press alt shift ctrl right_arrow\ndown LEFT\n", 0, ""},
      // No time, a frame, the host words, pointer words, text.
      {"wait seconds 5\nshot A\ndown LEFT\nwait seconds 2\nup LEFT\nshot B\nend\n", 0, ""},
      {"@0 wait frames 3\n@10 click 400 300\ndrag 1 2 3 4\nrclick 0 4095\nrdrag 0 0 9 9\n", 0, ""},
      {"type Hello, World!\ntype \"  two blanks\"\nwait state 3\ndump\n", 0, ""},
      // Refusals, each naming its line.
      {"1 down a\n2 up a\n3 down NO_SUCH_KEY\n", 3, "unknown key name \"NO_SUCH_KEY\""},
      {"\n\n3 down CTRL CTRL a\n", 3, "given twice"},
      {"1 down a\n2 down a b\n", 2, "one key name"},
      {"down\n", 1, "one key name"},
      {"2 down a\n1 up a\n", 2, "comes before line 1"},
      {"@5 down a\n@4 up a\n", 2, "comes before line 1"},
      {"3601 down a\n", 1, "0 to 3600"},
      {"-1 down a\n", 1, "0 to 3600"},
      {"nan down a\n", 1, "unknown word"},
      {"1e400 down a\n", 1, "0 to 3600"},
      {"@x down a\n", 1, "frame"},
      {"@10000001 down a\n", 1, "frame"},
      {"1.0\n", 1, "no word after the time"},
      {"1 fly away\n", 1, "unknown word \"fly\""},
      {"1 joy stick 1\n", 1, "expected joy axis N V, joy button N down|up, joy hat DIR"},
      {"joy axis 4 0\n", 1, "axis number"},
      {"joy axis 0 65536\n", 1, "axis value"},
      {"joy button 0 down\n", 1, "button number"},
      {"joy button 1 held\n", 1, "down or up"},
      {"joy hat sideways\n", 1, "unknown hat direction"},
      {"mouse move 1\n", 1, "mouse move DX DY"},
      {"mouse move 1 40000\n", 1, "mouse move DX DY"},
      {"click 1\n", 1, "2 pixel coordinates"},
      {"drag 1 2 3 4096\n", 1, "4096"},
      {"wait frames -1\n", 1, "wait frames N"},
      {"wait seconds inf\n", 1, "wait seconds S"},
      {"wait state\n", 1, "wait state N"},
      {"wait forever\n", 1, "expected wait frames N"},
      {"shot\n", 1, "shot NAME"},
      {"end now\n", 1, "no arguments"},
      {"type\n", 1, "a text"},
      {"type \"open\n", 1, "double quotes"},
      {"type caf\xc3\xa9\n", 1, "no key types the character 195"},
      {"down a\nup a\nwait seconds\n", 3, "wait seconds S"},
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

  std::string error;
  EXPECT_FALSE(InputScriptParse(std::string_view("down a\n\nup a\0\n", 14), nullptr, &error));
  EXPECT_EQ(error, "line 3: a NUL character in the line");

  // What the accepted lines hold: the when, the word, the key and its modifiers, the text.
  InputScript s;
  ASSERT_TRUE(InputScriptParse("1.5 press CTRL SHIFT s\r\n@7 type \"a B\"\nshot pics/A\nshot b.BMP\njoy hat centre\n", &s, &error))
      << error;
  ASSERT_EQ(s.lines.size(), 5u);
  EXPECT_EQ(s.lines[0].when, InputScriptLine::kSeconds);
  EXPECT_DOUBLE_EQ(s.lines[0].seconds, 1.5);
  EXPECT_STREQ(s.lines[0].word->name, "press");
  EXPECT_EQ(s.lines[0].scan, 31);
  EXPECT_EQ(s.lines[0].mods, InputScriptLine::kModCtrl | InputScriptLine::kModShift);
  EXPECT_EQ(s.lines[0].text, "1.5 press CTRL SHIFT s");
  EXPECT_EQ(s.lines[1].when, InputScriptLine::kFrame);
  EXPECT_EQ(s.lines[1].frame, 7);
  EXPECT_EQ(s.lines[1].text2, "a B");
  ASSERT_EQ(s.lines[1].keys.size(), 3u);
  EXPECT_EQ(s.lines[1].keys[2], std::make_pair(48, InputScriptLine::kModShift));
  EXPECT_EQ(s.lines[2].when, InputScriptLine::kNext);
  EXPECT_EQ(s.lines[2].text2, "pics/A.bmp");
  EXPECT_EQ(s.lines[3].text2, "b.BMP");
  EXPECT_TRUE(s.joystick);
}

// A word the host does not take is refused by its line before anything runs; a registered
// word goes through the one table and cannot take a name already there.
TEST(InputScriptParse, HostsAndRegisteredWords) {
  InputScript s;
  std::string error;
  ASSERT_TRUE(InputScriptParse("1 down a\n\ndump\n", &s, &error)) << error;
  s.name = "f.txt";
  EXPECT_TRUE(InputScriptCheckHost(s, kInputHostGame, &error));
  EXPECT_FALSE(InputScriptCheckHost(s, kInputHostFly, &error));
  EXPECT_EQ(error, "f.txt: line 3: \"dump\" is not taken here");

  EXPECT_FALSE(InputScriptParse("tally Caption some text\n", &s, &error));
  InputScriptWord row{"tally", "CAPTION TEXT", kInputHostScreen,
                      [](InputScriptLine* l, std::string* why) {
                        if (l->args.size() < 2) return *why = "expected tally CAPTION TEXT", false;
                        l->text2 = l->rest.substr(l->args[0].size() + 1);
                        return true;
                      },
                      nullptr, false};
  EXPECT_TRUE(InputScriptRegisterWord(row));
  EXPECT_FALSE(InputScriptRegisterWord(row));
  InputScriptWord taken = row;
  taken.name = "down";
  EXPECT_FALSE(InputScriptRegisterWord(taken));
  ASSERT_TRUE(InputScriptParse("tally Caption  some text\n", &s, &error)) << error;
  EXPECT_EQ(s.lines[0].text2, " some text");
  EXPECT_FALSE(InputScriptParse("tally Caption\n", &s, &error));
  EXPECT_EQ(error, "line 1: expected tally CAPTION TEXT");
  EXPECT_FALSE(InputScriptCheckHost(s, kInputHostGame, nullptr));
}

// A host that records its words and says nothing.
class RecordingHost : public InputScriptHost {
 public:
  InputScriptHostKind Kind() const override { return kInputHostGame; }
  bool RunWord(const InputScriptLine& line, const InputScriptStep& step) override {
    log.push_back(std::string(line.word->name) + "@" + std::to_string(step.frame));
    if (std::string_view(line.word->name) == "wait state") return state == line.values[0];
    return true;
  }
  void Played(const InputScriptLine& line, double) override { log.push_back(line.text); }
  void Say(const std::string& text) override { said.push_back(text); }
  int state = 0;
  std::vector<std::string> log, said;
};

class InputScriptPlay : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
  // The events pushed since the last call, as "kd S", "ku S", "md B", "mu B".
  static std::vector<std::string> Events() {
    std::vector<std::string> out;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
        out.push_back(std::string(e.type == SDL_KEYDOWN ? "kd " : "ku ") + SDL_GetScancodeName(e.key.keysym.scancode));
      if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
        out.push_back(std::string(e.type == SDL_MOUSEBUTTONDOWN ? "md " : "mu ") + std::to_string(e.button.button));
      if (e.type == SDL_MOUSEMOTION)
        out.push_back("mm " + std::to_string(e.motion.xrel) + " " + std::to_string(e.motion.yrel));
    }
    return out;
  }
  static InputScript Parse(const char* text) {
    InputScript s;
    std::string error;
    EXPECT_TRUE(InputScriptParse(text, &s, &error)) << error;
    return s;
  }
};

// Lines run in file order, each once its time or frame has come; a step runs every due line
// and stops at a wait not met or a click still holding its button; modifiers go down first
// and up last.
TEST_F(InputScriptPlay, LinesRunInOrderStepByStep) {
  RecordingHost host;
  InputScriptPlayer p(Parse("0.5 press CTRL SHIFT s\nwait frames 2\nclick 10 20\n@9 up LEFT\n2.0 wait state 3\nend\n"));
  std::string error;
  ASSERT_TRUE(p.Start(&host, &error)) << error;
  Events();
  EXPECT_EQ(p.Step(0.0, 0), 0);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(p.Step(0.5, 1), 0);  // the press, then the wait begins
  EXPECT_EQ(Events(), (std::vector<std::string>{"kd Left Shift", "kd Left Ctrl", "kd S", "ku S", "ku Left Ctrl", "ku Left Shift"}));
  p.Step(0.6, 2);
  EXPECT_TRUE(Events().empty());
  p.Step(0.7, 3);  // the wait is met; the click goes down and holds
  EXPECT_EQ(Events(), (std::vector<std::string>{"md 1"}));
  p.Step(0.8, 4);
  EXPECT_TRUE(Events().empty());
  p.Step(0.9, 5);  // up; line 4 waits for frame 9
  EXPECT_EQ(Events(), (std::vector<std::string>{"mu 1"}));
  p.Step(3.0, 9);  // the key up; the state wait begins, unmet
  EXPECT_EQ(Events(), (std::vector<std::string>{"ku Left"}));
  EXPECT_FALSE(p.Finished());
  host.state = 3;
  p.Step(3.1, 10);
  EXPECT_TRUE(p.Finished());
  EXPECT_EQ(host.log, (std::vector<std::string>{"0.5 press CTRL SHIFT s", "click 10 20", "@9 up LEFT", "wait state@9",
                                                "wait state@10", "end@10"}));
  EXPECT_EQ(host.said, (std::vector<std::string>{"input line 2: wait frames 2 met at 0.700 s",
                                                 "input line 5: wait state 3 met at 3.100 s"}));
}

// `type` presses one character a step, SHIFT around the shifted ones.
TEST_F(InputScriptPlay, TypePressesOneCharacterAStep) {
  RecordingHost host;
  InputScriptPlayer p(Parse("type a!\n"));
  ASSERT_TRUE(p.Start(&host, nullptr));
  Events();
  p.Step(0, 0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"kd A", "ku A"}));
  EXPECT_FALSE(p.Finished());
  p.Step(0, 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"kd Left Shift", "kd 1", "ku 1", "ku Left Shift"}));
  EXPECT_TRUE(p.Finished());
}

// A drag holds the button from its first point and moves the pointer as mouse motion, four
// steps that end on its second point, then lets go: a pop-up list held open by the button sees
// the pointer come over its rows.
TEST_F(InputScriptPlay, DragMovesThePointerAsMotion) {
  RecordingHost host;
  InputScriptPlayer p(Parse("drag 10 20 13 60\n"));
  ASSERT_TRUE(p.Start(&host, nullptr));
  Events();
  std::vector<std::string> all;
  for (int frame = 0; !p.Finished() && frame < 10; ++frame) {
    p.Step(0, frame);
    for (const std::string& e : Events()) all.push_back(e);
  }
  EXPECT_TRUE(p.Finished());
  EXPECT_EQ(all, (std::vector<std::string>{"md 1", "mm 0 10", "mm 1 10", "mm 1 10", "mm 1 10", "mu 1"}));
}

// A wait unmet for 120 s of wall-clock time ends the run with exit code 3, however the host's
// own clock runs; nothing after it runs.
TEST_F(InputScriptPlay, UnmetWaitEndsAfterTheLimit) {
  RecordingHost host;
  double wall = 1000;
  InputScriptPlayer p(Parse("down a\nwait state 8\nup a\n"));
  p.wallClock = [&] { return wall; };
  ASSERT_TRUE(p.Start(&host, nullptr));
  EXPECT_EQ(p.Step(0, 0), 0);
  wall += 119.9;
  EXPECT_EQ(p.Step(500, 1), 0);
  wall += 0.2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(p.Step(500, 2), InputScriptPlayer::kExitWaitUnmet);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "input line 2: wait state 8 not met after 120 s\n");
  EXPECT_TRUE(p.Finished());
  EXPECT_EQ(host.log.back(), "wait state@2");
  Events();
}

// kq7's script makes its keys on the game thread and the window thread takes them: a line
// after them starts only once they have reached the game (the window thread late, a `push`
// that posts to the GUI at once came before the keys of the `type` before it). Input that
// never arrives ends the run as an unmet wait does.
class InputScriptOrder : public viewstest::InputTest {};

TEST_F(InputScriptOrder, ALineWaitsUntilTheInputBeforeItHasReachedTheGame) {
  struct Host : RecordingHost {
    bool RunWord(const InputScriptLine& line, const InputScriptStep& step) override {
      for (const GuiInputEvent& e : Drain()) queuedBefore.push_back(e.a);
      return RecordingHost::RunWord(line, step);
    }
    bool InputOnItsWay() const override { return InputInjectedPending(); }
    std::vector<uint32_t> queuedBefore;
  } host;
  double wall = 0;
  InputScript script;
  ASSERT_TRUE(InputScriptParse("type ab\ndump\npress c\ndump\n", &script, nullptr));
  InputScriptPlayer p(std::move(script));
  p.wallClock = [&] { return wall; };
  ASSERT_TRUE(p.Start(&host, nullptr));
  p.Step(0, 0);
  p.Step(0, 1);  // b: the line is done, its keys still in SDL's queue
  p.Step(0, 2);
  EXPECT_EQ(host.log, (std::vector<std::string>{"type ab"})) << "the dump ran before the typed keys were taken";
  InputPump();  // the window thread takes them into the keyboard's buffer
  p.Step(0, 3);
  EXPECT_EQ(host.log, (std::vector<std::string>{"type ab"})) << "the dump ran before the game read the keys";
  KeyboardPoll();
  p.Step(0, 4);  // the dump, then the press
  EXPECT_EQ(host.log, (std::vector<std::string>{"type ab", "dump@4", "press c"}));
  EXPECT_EQ(host.queuedBefore, (std::vector<uint32_t>{0x4000 | 30, 0x8000 | 30, 0x4000 | 48, 0x8000 | 48}));
  // The c's events lost on their way: after the wait limit the run ends, the second dump unrun.
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  p.Step(0, 5);
  p.Step(0, 6);
  wall = 121;
  testing::internal::CaptureStderr();
  EXPECT_EQ(p.Step(0, 7), InputScriptPlayer::kExitWaitUnmet);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "input line 4: the input before it was not taken after 120 s\n");
  EXPECT_EQ(host.log, (std::vector<std::string>{"type ab", "dump@4", "press c"}));
}

}  // namespace
