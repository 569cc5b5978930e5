// The input script: one language for every driver of the program by script (the data kit's
// flight, kq7 under KQ7_INPUT, the front-end screens). One line a step:
//
//   [when] word { arg }        when: SECONDS (0..3600, the host's clock), @FRAME (0..10000000,
//                              the host's frame count) or nothing (right after the line before)
//
// Blank lines and lines starting with "#" are skipped; "\r\n" ends a line as "\n" does. Lines
// run in file order, one at a time: a line is due once the line before it has finished and
// its time or frame has come. Every word lives in one table (InputScriptWordTable): its name
// (one or two words, "down", "wait frames"), its arguments, the hosts that take it and how it
// runs. The input words (keys, text, joystick, mouse, pointer) are played here as SDL events;
// the host words (waits on the host's state, shot, dump, end, the GUI words) are answered by
// the host. A screen adds a word by registering it in the same table (InputScriptRegisterWord).
//
// Every bad line (unknown word, wrong count, bad number, unknown key, a character `type`
// cannot make, a word the host does not take) is refused before anything runs with
// "line N: why" (a file's: "FILE: line N: why"); hosts exit with code 2. A waiting line unmet
// after 120 s of wall-clock time ends the run: "input line N: wait ... not met after 120 s",
// exit code 3.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The hosts, as bits of a word's `hosts`.
enum InputScriptHostKind : unsigned {
  kInputHostFly = 1,     // datakit fly --input
  kInputHostGame = 2,    // kq7 with KQ7_INPUT
  kInputHostScreen = 4,  // datakit screen --script
  kInputHostAll = 7,
};

struct InputScriptWord;

struct InputScriptLine {
  int number = 0;     // line number in the script
  std::string text;   // the line as written (without its line end)
  enum When { kNext, kSeconds, kFrame } when = kNext;
  double seconds = 0;  // kSeconds
  int64_t frame = 0;   // kFrame
  const InputScriptWord* word = nullptr;
  std::vector<std::string> args;  // what follows the word's name, one entry a blank-separated word
  std::string rest;               // what follows the word's name after one blank (quotes kept)
  // What the word's parser made of the arguments.
  int scan = 0;        // key words
  unsigned mods = 0;   // kModShift | kModCtrl | kModAlt
  int values[4] = {};  // joystick index and value, hat bits, mouse motion, pointer coordinates
  double amount = 0;   // wait amounts
  std::string text2;   // `type`'s text, a shot's name, a GUI text, a row's caption
  std::string text3;   // a row's text
  std::vector<std::pair<int, unsigned>> keys;  // `type`: each character's scan code and modifiers

  static constexpr unsigned kModShift = 1, kModCtrl = 2, kModAlt = 4;
};

class InputScriptPlayer;

// Where a running line stands: the host's clock and frame now and when the line began, and
// the steps it has run so far (0 at its first).
struct InputScriptStep {
  double now = 0;
  int64_t frame = 0;
  double startClock = 0;
  int64_t startFrame = 0;
  int stepInLine = 0;
};

// The host of a script: its clock and frames come through Step; it answers its own words.
class InputScriptHost {
 public:
  virtual ~InputScriptHost() = default;
  virtual InputScriptHostKind Kind() const = 0;
  // Runs a host word's line: true when it has finished, false while it waits (asked again at
  // the next step, until the wait limit).
  virtual bool RunWord(const InputScriptLine& line, const InputScriptStep& step) = 0;
  // An input word's line was played (the data kit's flight reports them).
  virtual void Played(const InputScriptLine&, double /*now*/) {}
  // A line of the script's own output ("input line N: ..."): stdout by default.
  virtual void Say(const std::string& text);
  // The throttle lever's place (-256 full .. 256 closed) when a joystick is attached.
  virtual int JoystickThrottle() const { return -64; }
  // True while input the script made has not reached the game yet (a host whose input passes
  // another thread first): the next line waits for it, so that the lines take effect in their
  // order. A host whose steps read all input made before them answers false.
  virtual bool InputOnItsWay() const { return false; }
};

// One entry of the word table.
struct InputScriptWord {
  const char* name;     // "down", "wait frames"
  const char* pattern;  // the arguments as written in the grammar, for messages
  unsigned hosts;       // InputScriptHostKind bits
  // Reads the arguments into the line; false with the reason.
  bool (*parse)(InputScriptLine* line, std::string* why);
  // Played by the module (input words); null: answered by the host (RunWord).
  // Answers true when the line has finished, false to run it again at the next step.
  bool (*play)(InputScriptPlayer* player, const InputScriptLine& line, const InputScriptStep& step);
  bool waits;  // unmet, it counts towards the wait limit (the wait words also report when met)
};

// Adds a word to the table; false when its name is taken or the entry is incomplete.
bool InputScriptRegisterWord(const InputScriptWord& word);
// The table (the built-in words first, then the registered ones).
const std::vector<InputScriptWord>& InputScriptWordTable();

struct InputScript {
  std::string name;  // the file's name for messages ("" for text)
  std::vector<InputScriptLine> lines;  // in file order
  bool joystick = false;               // a joy line: the virtual joystick is attached
};

// Parses a script; false with "line N: why" for the first bad line.
bool InputScriptParse(std::string_view text, InputScript* script, std::string* error);
// Reads a file; false with "FILE: line N: why" (or "cannot open FILE").
bool InputScriptRead(const std::filesystem::path& path, InputScript* script, std::string* error);
// False with "[FILE: ]line N: why" for the first line whose word the host does not take.
bool InputScriptCheckHost(const InputScript& script, InputScriptHostKind host, std::string* error);

// Plays a script for a host.
class InputScriptPlayer {
 public:
  static constexpr double kWaitLimitSeconds = 120;
  static constexpr int kExitBadScript = 2, kExitWaitUnmet = 3;

  explicit InputScriptPlayer(InputScript script) : script_(std::move(script)) {}
  ~InputScriptPlayer();
  InputScriptPlayer(const InputScriptPlayer&) = delete;
  InputScriptPlayer& operator=(const InputScriptPlayer&) = delete;

  // Refuses a word the host does not take ("FILE: line N: why"), then attaches the virtual
  // joystick when the script has joy lines (before the devices are detected).
  bool Start(InputScriptHost* host, std::string* error);
  // One host step at the host's clock `now` (seconds) and frame count: runs every due line.
  // Answers 0, or kExitWaitUnmet once a wait has gone unmet for the wait limit.
  int Step(double now, int64_t frame);
  bool Finished() const { return next_ >= script_.lines.size(); }
  // Closes and detaches the virtual joystick (before SDL's joysticks stop).
  void Stop();

  // The wall clock of the wait limit (tests set their own).
  std::function<double()> wallClock;

  // For the input words' players.
  void* Joystick() const { return joystick_; }
  void SetPointer(int x, int y);
  void PushButton(int button, bool down);

 private:
  InputScript script_;
  InputScriptHost* host_ = nullptr;
  size_t next_ = 0;
  int stepInLine_ = 0;      // steps the current line has been running
  bool lineStarted_ = false;
  double lineStartClock_ = 0, lineStartWall_ = 0;
  int64_t lineStartFrame_ = 0;
  double inputWaitWall_ = -1;  // since when the next line waits for the input before it
  int joystickIndex_ = -1;
  void* joystick_ = nullptr;
  double WallNow() const;
};
