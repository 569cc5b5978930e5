// The input script's parser, its table of words and its player.
#include "views/inputscript.h"

#include <SDL.h>
#include <strings.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "frontend/editor/notebook.h"
#include "gui/gui.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "platform/input.h"
#include "views/input.h"
#include "views/keys.h"

namespace {

using Line = InputScriptLine;
using Step = InputScriptStep;

bool ParseNumber(const std::string& word, double lo, double hi, double* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  if (!end || *end || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseInt(const std::string& word, long long lo, long long hi, long long* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(word.c_str(), &end, 10);
  if (!end || *end || errno || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseInt(const std::string& word, long lo, long hi, int* out) {
  long long v = 0;
  if (!ParseInt(word, static_cast<long long>(lo), static_cast<long long>(hi), &v)) return false;
  *out = static_cast<int>(v);
  return true;
}

bool Why(std::string* why, const std::string& text) {
  *why = text;
  return false;
}

// A key's scan code by its key-file name (any case); LEFT, RIGHT, UP and DOWN also name the
// arrow keys. 0 for a name without a key the input layer can make.
int ScanOfKeyName(const std::string& name) {
  static const struct { const char* name; int scan; } kArrows[] = {
      {"LEFT", 203}, {"RIGHT", 205}, {"UP", 200}, {"DOWN", 208}};
  int scan = KeyScanByName(name.c_str());
  for (const auto& a : kArrows)
    if (!scan && strcasecmp(a.name, name.c_str()) == 0) scan = a.scan;
  return scan && InputSdlFromScan(scan) ? scan : 0;
}

// ---- Parsers ----

bool ParseKey(Line* l, std::string* why) {
  static const struct { const char* name; unsigned bit; } kMods[] = {
      {"SHIFT", Line::kModShift}, {"CTRL", Line::kModCtrl}, {"ALT", Line::kModAlt}};
  const auto& a = l->args;
  if (a.empty()) return Why(why, "expected [SHIFT] [CTRL] [ALT] and one key name");
  for (size_t i = 0; i + 1 < a.size(); ++i) {
    unsigned bit = 0;
    for (const auto& m : kMods)
      if (strcasecmp(m.name, a[i].c_str()) == 0) bit = m.bit;
    if (!bit) return Why(why, "expected [SHIFT] [CTRL] [ALT] and one key name, not \"" + a[i] + "\"");
    if (l->mods & bit) return Why(why, "the modifier " + a[i] + " is given twice");
    l->mods |= bit;
  }
  l->scan = ScanOfKeyName(a.back());
  if (!l->scan) return Why(why, "unknown key name \"" + a.back() + "\"");
  return true;
}

bool ParseType(Line* l, std::string* why) {
  std::string text = l->rest;
  if (!text.empty() && text.front() == '"') {
    if (text.size() < 2 || text.back() != '"' || text.find('"', 1) != text.size() - 1)
      return Why(why, "a quoted text is one string in double quotes");
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty()) return Why(why, "type wants a text");
  for (unsigned char c : text) {
    int found = 0;
    unsigned mods = 0;
    for (int scan = 1; scan < 256 && !found; ++scan) {
      if (!InputSdlFromScan(scan)) continue;
      if (KeyboardScanToChar(scan, 0) == c) found = scan;
    }
    for (int scan = 1; scan < 256 && !found; ++scan) {
      if (!InputSdlFromScan(scan)) continue;
      if (KeyboardScanToChar(scan, 0x100) == c) found = scan, mods = Line::kModShift;
    }
    if (!found || c == '\r') {
      char code[8];
      std::snprintf(code, sizeof code, "%u", c);
      return Why(why, std::string("no key types the character ") + (c >= 32 && c < 127 ? "\"" + std::string(1, char(c)) + "\"" : code));
    }
    l->keys.emplace_back(found, mods);
  }
  l->text2 = text;
  return true;
}

bool ParseJoyAxis(Line* l, std::string* why) {
  if (l->args.size() != 2) return Why(why, "expected joy axis N V");
  if (!ParseInt(l->args[0], 0, 3, &l->values[0])) return Why(why, "axis number must be 0 to 3");
  if (!ParseInt(l->args[1], 0, 65535, &l->values[1])) return Why(why, "axis value must be 0 to 65535");
  return true;
}

bool ParseJoyButton(Line* l, std::string* why) {
  if (l->args.size() != 2) return Why(why, "expected joy button N down|up");
  if (!ParseInt(l->args[0], 1, 10, &l->values[0])) return Why(why, "button number must be 1 to 10");
  if (l->args[1] != "down" && l->args[1] != "up") return Why(why, "a button goes down or up");
  l->values[1] = l->args[1] == "down";
  return true;
}

bool ParseJoyHat(Line* l, std::string* why) {
  struct Dir { const char* name; int bits; };
  static const Dir kDirs[] = {{"centre", SDL_HAT_CENTERED},   {"center", SDL_HAT_CENTERED}, {"up", SDL_HAT_UP},
                              {"right", SDL_HAT_RIGHT},        {"down", SDL_HAT_DOWN},       {"left", SDL_HAT_LEFT},
                              {"up-right", SDL_HAT_RIGHTUP},   {"down-right", SDL_HAT_RIGHTDOWN},
                              {"down-left", SDL_HAT_LEFTDOWN}, {"up-left", SDL_HAT_LEFTUP}};
  if (l->args.size() != 1) return Why(why, "expected joy hat DIR");
  for (const Dir& d : kDirs)
    if (strcasecmp(d.name, l->args[0].c_str()) == 0) {
      l->values[0] = d.bits;
      return true;
    }
  return Why(why, "unknown hat direction \"" + l->args[0] + "\"");
}

bool ParseMouseMove(Line* l, std::string* why) {
  if (l->args.size() != 2 || !ParseInt(l->args[0], -32768, 32767, &l->values[0]) ||
      !ParseInt(l->args[1], -32768, 32767, &l->values[1]))
    return Why(why, "expected mouse move DX DY (-32768 to 32767 each)");
  return true;
}

// Pointer coordinates: `count` numbers of 0 .. 4095 pixels.
bool ParsePoints(Line* l, size_t count, std::string* why) {
  if (l->args.size() != count) return Why(why, "expected " + std::to_string(count) + " pixel coordinates");
  for (size_t i = 0; i < count; ++i)
    if (!ParseInt(l->args[i], 0, 4095, &l->values[i]))
      return Why(why, "the coordinate \"" + l->args[i] + "\" is not a number of pixels from 0 to 4095");
  return true;
}
bool ParseClick(Line* l, std::string* why) { return ParsePoints(l, 2, why); }
bool ParseDrag(Line* l, std::string* why) { return ParsePoints(l, 4, why); }

bool ParseWaitFrames(Line* l, std::string* why) {
  long long n = 0;
  if (l->args.size() != 1 || !ParseInt(l->args[0], 0, 10000000, &n)) return Why(why, "expected wait frames N (0 to 10000000)");
  l->amount = static_cast<double>(n);
  return true;
}

bool ParseWaitSeconds(Line* l, std::string* why) {
  if (l->args.size() != 1 || !ParseNumber(l->args[0], 0, 3600, &l->amount))
    return Why(why, "expected wait seconds S (0 to 3600)");
  return true;
}

bool ParseWaitState(Line* l, std::string* why) {
  if (l->args.size() != 1 || !ParseInt(l->args[0], 0, 65535, &l->values[0]))
    return Why(why, "expected wait state N (a game state number)");
  return true;
}

bool ParseShot(Line* l, std::string* why) {
  if (l->args.size() != 1) return Why(why, "expected shot NAME (one word)");
  l->text2 = l->args[0];
  std::string tail = l->text2.size() >= 4 ? l->text2.substr(l->text2.size() - 4) : "";
  if (strcasecmp(tail.c_str(), ".bmp") != 0) l->text2 += ".bmp";
  return true;
}

// ---- The GUI words (kq7 and the data kit's screens) ----

// A text: one double-quoted string, or the rest of the line.
bool ParseGuiText(Line* l, std::string* why) {
  std::string text = l->rest;
  if (!text.empty() && text.front() == '"') {
    if (text.size() < 2 || text.back() != '"' || text.find('"', 1) != text.size() - 1)
      return Why(why, "a quoted text is one string in double quotes");
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty()) return Why(why, "push wants the text of a window");
  l->text2 = text;
  return true;
}

bool ParseHit(Line* l, std::string* why) {
  if (l->args.empty() || l->args.size() > 2 || !ParseInt(l->args[0], -2147483647L, 2147483647L, &l->values[0]))
    return Why(why, "expected hit ID [CELL] (a window id and a cell name of its bitmap)");
  if (l->args.size() == 2) {
    if (l->args[1].size() > 4) return Why(why, "a cell name has at most four characters");
    l->text2 = l->args[1];
  }
  return true;
}

bool ParseMenu(Line* l, std::string* why) {
  if (l->args.size() != 2 || !ParseInt(l->args[0], 0, 65535, &l->values[0]) || !ParseInt(l->args[1], 0, 65535, &l->values[1]))
    return Why(why, "expected menu M I (numbers from 0 to 65535)");
  return true;
}

// One argument of `row`: a double-quoted string (blanks allowed) or one word; false when it
// is neither. `at` moves past it and the blanks after it.
bool RowArgument(const std::string& rest, size_t* at, std::string* out) {
  size_t i = *at;
  if (i >= rest.size()) return false;
  if (rest[i] == '"') {
    size_t end = rest.find('"', i + 1);
    if (end == std::string::npos) return false;
    *out = rest.substr(i + 1, end - i - 1);
    i = end + 1;
    if (i < rest.size() && rest[i] != ' ' && rest[i] != '\t') return false;
  } else {
    size_t end = rest.find_first_of(" \t", i);
    if (end == std::string::npos) end = rest.size();
    *out = rest.substr(i, end - i);
    i = end;
  }
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  *at = i;
  return !out->empty();
}

bool ParseRow(Line* l, std::string* why) {
  size_t at = 0;
  if (!RowArgument(l->rest, &at, &l->text2) || !RowArgument(l->rest, &at, &l->text3) || at != l->rest.size())
    return Why(why, "expected row CAPTION TEXT (each a double-quoted string or one word)");
  return true;
}

bool ParseNothing(Line* l, std::string* why) {
  if (!l->args.empty()) return Why(why, std::string(l->word->name) + " takes no arguments");
  return true;
}

// ---- Players ----

void PushKey(int scan, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(InputSdlFromScan(scan));
  InputInject(&e);
}

constexpr int kScanShift = 42, kScanCtrl = 29, kScanAlt = 56;

void PushModifiers(unsigned mods, bool down) {
  if (down) {
    if (mods & Line::kModShift) PushKey(kScanShift, true);
    if (mods & Line::kModCtrl) PushKey(kScanCtrl, true);
    if (mods & Line::kModAlt) PushKey(kScanAlt, true);
  } else {
    if (mods & Line::kModAlt) PushKey(kScanAlt, false);
    if (mods & Line::kModCtrl) PushKey(kScanCtrl, false);
    if (mods & Line::kModShift) PushKey(kScanShift, false);
  }
}

bool PlayDown(InputScriptPlayer*, const Line& l, const Step&) {
  PushModifiers(l.mods, true);
  PushKey(l.scan, true);
  return true;
}

bool PlayUp(InputScriptPlayer*, const Line& l, const Step&) {
  PushKey(l.scan, false);
  PushModifiers(l.mods, false);
  return true;
}

bool PlayPress(InputScriptPlayer* p, const Line& l, const Step& s) {
  PlayDown(p, l, s);
  return PlayUp(p, l, s);
}

// One character a step, so that a long text never fills the keyboard's buffer.
bool PlayType(InputScriptPlayer*, const Line& l, const Step& s) {
  const auto& [scan, mods] = l.keys[static_cast<size_t>(s.stepInLine)];
  PushModifiers(mods, true);
  PushKey(scan, true);
  PushKey(scan, false);
  PushModifiers(mods, false);
  return static_cast<size_t>(s.stepInLine) + 1 >= l.keys.size();
}

SDL_Joystick* StickOf(InputScriptPlayer* p) { return static_cast<SDL_Joystick*>(p->Joystick()); }

bool PlayJoyAxis(InputScriptPlayer* p, const Line& l, const Step&) {
  if (SDL_Joystick* stick = StickOf(p)) {
    SDL_JoystickSetVirtualAxis(stick, l.values[0], static_cast<Sint16>(l.values[1] - 32768));
    SDL_JoystickUpdate();
  }
  return true;
}

bool PlayJoyButton(InputScriptPlayer* p, const Line& l, const Step&) {
  if (SDL_Joystick* stick = StickOf(p)) {
    SDL_JoystickSetVirtualButton(stick, l.values[0] - 1, static_cast<Uint8>(l.values[1]));
    SDL_JoystickUpdate();
  }
  return true;
}

bool PlayJoyHat(InputScriptPlayer* p, const Line& l, const Step&) {
  if (SDL_Joystick* stick = StickOf(p)) {
    SDL_JoystickSetVirtualHat(stick, 0, static_cast<Uint8>(l.values[0]));
    SDL_JoystickUpdate();
  }
  return true;
}

bool PlayMouseMove(InputScriptPlayer*, const Line& l, const Step&) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.xrel = l.values[0];
  m.motion.yrel = l.values[1];
  InputInject(&m);
  return true;
}

// A click: the pointer placed and the button down, held two steps, then up.
bool PlayClick(InputScriptPlayer* p, const Line& l, const Step& s, int button) {
  if (s.stepInLine == 0) {
    p->SetPointer(l.values[0], l.values[1]);
    p->PushButton(button, true);
  }
  if (s.stepInLine < 2) return false;
  p->PushButton(button, false);
  return true;
}
bool PlayLeftClick(InputScriptPlayer* p, const Line& l, const Step& s) { return PlayClick(p, l, s, SDL_BUTTON_LEFT); }
bool PlayRightClick(InputScriptPlayer* p, const Line& l, const Step& s) { return PlayClick(p, l, s, SDL_BUTTON_RIGHT); }

// A drag: down at the first point, moved to the second over four steps, then up. The moves go
// in as the mouse's own motion: placing the pointer alone sends no motion event, so a pop-up
// list or a slider held by the button never saw the pointer move and a drag did nothing.
bool PlayDrag(InputScriptPlayer* p, const Line& l, const Step& s, int button) {
  constexpr int kMoves = 4;
  if (s.stepInLine == 0) {
    p->SetPointer(l.values[0], l.values[1]);
    p->PushButton(button, true);
    return false;
  }
  if (s.stepInLine <= kMoves) {
    auto at = [&](int k, int from, int to) { return l.values[from] + (l.values[to] - l.values[from]) * k / kMoves; };
    int k = s.stepInLine;
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.xrel = at(k, 0, 2) - at(k - 1, 0, 2);
    m.motion.yrel = at(k, 1, 3) - at(k - 1, 1, 3);
    if (m.motion.xrel || m.motion.yrel) InputInject(&m);
    return false;
  }
  p->PushButton(button, false);
  return true;
}
bool PlayLeftDrag(InputScriptPlayer* p, const Line& l, const Step& s) { return PlayDrag(p, l, s, SDL_BUTTON_LEFT); }
bool PlayRightDrag(InputScriptPlayer* p, const Line& l, const Step& s) { return PlayDrag(p, l, s, SDL_BUTTON_RIGHT); }

bool PlayWaitFrames(InputScriptPlayer*, const Line& l, const Step& s) {
  return static_cast<double>(s.frame - s.startFrame) >= l.amount;
}

bool PlayWaitSeconds(InputScriptPlayer*, const Line& l, const Step& s) { return s.now - s.startClock >= l.amount - 1e-9; }

// The GUI words' target: the topmost shown window (enabled, for a text) that matches, in the
// order windows are drawn (a parent below its children, earlier siblings below later ones).
void FindTopmost(GuiWindow* w, const Line& l, bool byText, GuiWindow** found) {
  if (!w || (w->state & kGuiStateHidden)) return;
  if (byText ? (w->text && l.text2 == w->text && !(w->state & kGuiStateDisabled)) : w->id == l.values[0]) *found = w;
  for (uint32_t i = 0; i < w->childCount; ++i) FindTopmost(w->children[i], l, byText, found);
}

// Where a GUI word clicks: the window's centre, or that of its bitmap's cell; false while no
// such window is shown (the line waits).
bool GuiTargetPoint(const Line& l, bool byText, int* x, int* y) {
  if (!GuiSessionOpen) return false;
  GuiWindow* found = nullptr;
  FindTopmost(GuiGetRootWindow(), l, byText, &found);
  if (!found) return false;
  GuiRect r = found->rect;
  if (!byText && !l.text2.empty()) {
    GuiRect cell;
    if (!found->bitmap || !GuiFindBitmapRect(found->bitmap, l.text2.c_str(), &cell)) return false;
    r = {r.left + cell.left, r.top + cell.top, r.left + cell.right, r.top + cell.bottom};
  }
  // A bitmap control takes clicks on its picture: the centre of its image cell.
  const GuiWindowClass* ops = found->ops;
  if ((l.text2.empty() || byText) &&
      (ops == &GuiPushButtonOps || ops == &GuiSwitchOps || ops == &GuiBitmapControlOps)) {
    const GuiRect& c = static_cast<const GuiBitmapControl*>(found)->imageCell;
    r = {r.left + c.left, r.top + c.top, r.left + c.right, r.top + c.bottom};
  }
  *x = (r.left + r.right) / 2;
  *y = (r.top + r.bottom) / 2;
  // Shown means not covered: the window (or a child of it) is what takes a click there.
  GuiWindow* under = GuiWindowFromPoint(GuiGetRootWindow(), {*x, *y});
  return !byText || GuiIsDescendant(found, under);
}

// A click on a found target, as `click` makes it: down, held two steps, up, and a step for the
// GUI to answer it. The steps spent waiting for the window come first; the point found is kept
// until the line ends.
bool PlayGuiClick(InputScriptPlayer* p, const Line& l, const Step& s, bool byText) {
  static struct { const Line* line = nullptr; int firstStep = 0, x = 0, y = 0; } pending;
  // The line's first step only lets the input before it (a button's release) reach the GUI,
  // so that the pointer's arrival below is heard after it.
  if (s.stepInLine == 0) {
    pending.line = nullptr;
    return false;
  }
  if (pending.line != &l) {
    pending.line = nullptr;
    int x = 0, y = 0;
    if (!GuiTargetPoint(l, byText, &x, &y)) return false;
    pending = {&l, s.stepInLine, x, y};
    // The GUI hears the pointer arrive before the button (the window under it lights up).
    GuiInputEvent move{2, 9, (uint32_t(x) << 16) | uint32_t(y)};
    GuiPushInputEvent(&move);
    p->SetPointer(x, y);
    p->PushButton(SDL_BUTTON_LEFT, true);
  }
  int held = s.stepInLine - pending.firstStep;
  if (held < 2) return false;
  if (held == 2) {
    p->PushButton(SDL_BUTTON_LEFT, false);
    return false;
  }
  // One step more: the GUI has answered the click before the next line runs.
  pending.line = nullptr;
  return true;
}
bool PlayPush(InputScriptPlayer* p, const Line& l, const Step& s) { return PlayGuiClick(p, l, s, true); }
bool PlayHit(InputScriptPlayer* p, const Line& l, const Step& s) { return PlayGuiClick(p, l, s, false); }

bool PlayMenu(InputScriptPlayer*, const Line& l, const Step&) {
  if (GuiSessionOpen)
    GuiPostMessage(GuiGetRootWindow(), kGuiMenuChosen, GuiParam(l.values[0]), GuiParam(l.values[1]), 0);
  return true;
}

// Sets the shown notebook page's row of the caption as a user does; waits while there is no
// such row, and gives the notebook one step to apply the change before the next line.
bool PlayRow(InputScriptPlayer*, const Line& l, const Step&) {
  static const Line* applied = nullptr;
  if (applied == &l) {
    applied = nullptr;
    return true;
  }
  if (!GuiSessionOpen || !NotebookScriptRow(l.text2.c_str(), l.text3.c_str())) return false;
  applied = &l;
  return false;
}

std::vector<InputScriptWord>& Table() {
  constexpr unsigned kAll = kInputHostAll;
  static std::vector<InputScriptWord> table = {
      {"down", "[SHIFT] [CTRL] [ALT] KEY", kAll, ParseKey, PlayDown, false},
      {"up", "[SHIFT] [CTRL] [ALT] KEY", kAll, ParseKey, PlayUp, false},
      {"press", "[SHIFT] [CTRL] [ALT] KEY", kAll, ParseKey, PlayPress, false},
      {"type", "TEXT", kAll, ParseType, PlayType, false},
      {"joy axis", "N V", kAll, ParseJoyAxis, PlayJoyAxis, false},
      {"joy button", "N down|up", kAll, ParseJoyButton, PlayJoyButton, false},
      {"joy hat", "DIR", kAll, ParseJoyHat, PlayJoyHat, false},
      {"mouse move", "DX DY", kAll, ParseMouseMove, PlayMouseMove, false},
      {"click", "X Y", kAll, ParseClick, PlayLeftClick, false},
      {"rclick", "X Y", kAll, ParseClick, PlayRightClick, false},
      {"drag", "X1 Y1 X2 Y2", kAll, ParseDrag, PlayLeftDrag, false},
      {"rdrag", "X1 Y1 X2 Y2", kAll, ParseDrag, PlayRightDrag, false},
      {"wait frames", "N", kAll, ParseWaitFrames, PlayWaitFrames, true},
      {"wait seconds", "S", kAll, ParseWaitSeconds, PlayWaitSeconds, true},
      {"wait state", "N", kAll, ParseWaitState, nullptr, true},
      {"shot", "NAME", kAll, ParseShot, nullptr, true},  // a host may wait for the picture
      {"dump", "", kInputHostGame | kInputHostScreen, ParseNothing, nullptr, false},
      {"end", "", kAll, ParseNothing, nullptr, false},
      // The GUI words, played here for every host that runs GUI screens.
      {"push", "TEXT", kInputHostGame | kInputHostScreen, ParseGuiText, PlayPush, true},
      {"hit", "ID [CELL]", kInputHostGame | kInputHostScreen, ParseHit, PlayHit, true},
      {"menu", "M I", kInputHostGame | kInputHostScreen, ParseMenu, PlayMenu, false},
      // The mission editor's rows.
      {"row", "CAPTION TEXT", kInputHostGame | kInputHostScreen, ParseRow, PlayRow, true},
  };
  return table;
}

struct Token {
  std::string text;
  size_t end;  // just past it in the line
};

std::vector<Token> Tokens(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back({line.substr(start, i - start), i});
  }
  return out;
}

// The word a line names at token `at`: the longest name (two words before one) in the table.
const InputScriptWord* FindWord(const std::vector<Token>& t, size_t at, size_t* used) {
  for (size_t n : {size_t{2}, size_t{1}}) {
    if (at + n > t.size()) continue;
    std::string name = t[at].text;
    if (n == 2) name += " " + t[at + 1].text;
    for (const InputScriptWord& w : Table())
      if (name == w.name) {
        *used = n;
        return &w;
      }
  }
  return nullptr;
}

bool LineError(std::string* error, int number, const std::string& why) {
  if (error) *error = "line " + std::to_string(number) + ": " + why;
  return false;
}

}  // namespace

void InputScriptHost::Say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

bool InputScriptRegisterWord(const InputScriptWord& word) {
  if (!word.name || !*word.name || !word.parse || !word.pattern) return false;
  for (const InputScriptWord& w : Table())
    if (std::string_view(w.name) == word.name) return false;
  Table().push_back(word);
  return true;
}

const std::vector<InputScriptWord>& InputScriptWordTable() { return Table(); }

bool InputScriptParse(std::string_view text, InputScript* script, std::string* error) {
  InputScript s;
  double lastSeconds = 0;
  int64_t lastFrame = 0;
  int lastSecondsLine = 0, lastFrameLine = 0;
  size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string raw(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.find('\0') != std::string::npos) return LineError(error, number, "a NUL character in the line");
    std::vector<Token> t = Tokens(raw);
    if (t.empty() || t[0].text[0] == '#') continue;
    Line l;
    l.number = number;
    l.text = raw;
    size_t at = 0;
    const std::string& first = t[0].text;
    if (first[0] == '@') {
      long long frame = 0;
      if (!ParseInt(first.substr(1), 0, 10000000, &frame))
        return LineError(error, number, "the frame \"" + first + "\" is not @ and a frame number from 0 to 10000000");
      l.when = Line::kFrame, l.frame = frame, at = 1;
      if (lastFrameLine && frame < lastFrame)
        return LineError(error, number, "frame " + std::to_string(frame) + " comes before line " + std::to_string(lastFrameLine) + "'s");
      lastFrame = frame, lastFrameLine = number;
    } else if ((first[0] >= '0' && first[0] <= '9') || first[0] == '.' || first[0] == '-' || first[0] == '+') {
      if (!ParseNumber(first, 0, 3600, &l.seconds))
        return LineError(error, number, "the time \"" + first + "\" is not a number of seconds from 0 to 3600");
      l.when = Line::kSeconds, at = 1;
      if (lastSecondsLine && l.seconds < lastSeconds)
        return LineError(error, number, "time " + first + " comes before line " + std::to_string(lastSecondsLine) + "'s");
      lastSeconds = l.seconds, lastSecondsLine = number;
    }
    if (at >= t.size()) return LineError(error, number, "no word after the " + std::string(l.when == Line::kFrame ? "frame" : "time"));
    size_t used = 0;
    l.word = FindWord(t, at, &used);
    if (!l.word) {
      // A first word that begins longer names: say which.
      std::string expected;
      for (const InputScriptWord& w : Table()) {
        std::string_view name(w.name);
        if (name.size() > t[at].text.size() && name.substr(0, t[at].text.size() + 1) == t[at].text + " ")
          expected += (expected.empty() ? "" : ", ") + std::string(name) + (*w.pattern ? " " : "") + w.pattern;
      }
      if (!expected.empty()) return LineError(error, number, "expected " + expected);
      return LineError(error, number, "unknown word \"" + t[at].text + "\"");
    }
    size_t after = t[at + used - 1].end;
    l.rest = after < raw.size() ? raw.substr(after + 1) : std::string();
    for (size_t i = at + used; i < t.size(); ++i) l.args.push_back(t[i].text);
    std::string why;
    if (!l.word->parse(&l, &why)) return LineError(error, number, why);
    if (std::string_view(l.word->name).starts_with("joy ")) s.joystick = true;
    s.lines.push_back(std::move(l));
  }
  if (script) *script = std::move(s);
  return true;
}

bool InputScriptRead(const std::filesystem::path& path, InputScript* script, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  InputScript s;
  if (!InputScriptParse(text.str(), &s, &why)) {
    if (error) *error = path.string() + ": " + why;
    return false;
  }
  s.name = path.string();
  if (script) *script = std::move(s);
  return true;
}

// ---- The player ----

InputScriptPlayer::~InputScriptPlayer() { Stop(); }

double InputScriptPlayer::WallNow() const {
  if (wallClock) return wallClock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void InputScriptPlayer::Stop() {
  if (joystick_) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
  if (joystickIndex_ >= 0) SDL_JoystickDetachVirtual(joystickIndex_);
  joystick_ = nullptr;
  joystickIndex_ = -1;
}

bool InputScriptCheckHost(const InputScript& script, InputScriptHostKind host, std::string* error) {
  for (const Line& l : script.lines)
    if (!(l.word->hosts & host)) {
      if (error)
        *error = (script.name.empty() ? "" : script.name + ": ") + "line " + std::to_string(l.number) + ": \"" +
                 l.word->name + "\" is not taken here";
      return false;
    }
  return true;
}

bool InputScriptPlayer::Start(InputScriptHost* host, std::string* error) {
  if (!host) return false;
  if (!InputScriptCheckHost(script_, host->Kind(), error)) return false;
  host_ = host;
  if (!script_.joystick) return true;
  if (!JoySubsystemStart()) {
    if (error) *error = std::string("joysticks cannot start: ") + SDL_GetError();
    return false;
  }
  joystickIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 10, 1);
  if (joystickIndex_ < 0) {
    if (error) *error = std::string("no virtual joystick: ") + SDL_GetError();
    return false;
  }
  joystick_ = SDL_JoystickOpen(joystickIndex_);
  if (!joystick_) {
    if (error) *error = std::string("cannot open the virtual joystick: ") + SDL_GetError();
    return false;
  }
  // The throttle lever stands where the flight's throttle is, the stick and rudder centred.
  double p = (host->JoystickThrottle() + 256) * 65535.0 / 512.0;
  SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), 2, static_cast<Sint16>(std::lround(p) - 32768));
  SDL_JoystickUpdate();
  InputPump();  // the device's arrival reaches its slot
  // With a window thread the arrival is taken there: wait for it (at most two seconds), so
  // that the game's joystick detection that follows finds the stick.
  for (int tries = 0; tries < 400; ++tries) {
    for (uint32_t slot = 0; slot < kJoySlots; ++slot) {
      JoyPositionEx pos{};
      pos.size = 52;  // the record size the reads answer to
      if (JoyGetPosEx(slot, &pos) == kJoyOk) return true;
    }
    SDL_Delay(5);
  }
  if (error) *error = "the virtual joystick did not arrive";
  return false;
}

void InputScriptPlayer::SetPointer(int x, int y) {
  int32_t z = 0;
  MouseGetPosition(nullptr, nullptr, &z);
  MouseSetPosition(x, y, z);
}

void InputScriptPlayer::PushButton(int button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = static_cast<Uint8>(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  InputInject(&e);
}

int InputScriptPlayer::Step(double now, int64_t frame) {
  if (!host_) return 0;
  while (next_ < script_.lines.size()) {
    const Line& l = script_.lines[next_];
    if (!lineStarted_) {
      if (l.when == Line::kSeconds && now + 1e-9 < l.seconds) return 0;
      if (l.when == Line::kFrame && frame < l.frame) return 0;
      // Mended: a line ran as soon as the one before had made its input, which in kq7 still
      // had to pass the window thread; a `push` that posts to the GUI at once then came before
      // the keys of a `type` before it. The line waits until that input has reached the game.
      if (host_->InputOnItsWay()) {
        if (inputWaitWall_ < 0) inputWaitWall_ = WallNow();
        if (WallNow() - inputWaitWall_ < kWaitLimitSeconds) return 0;
        std::fprintf(stderr, "input line %d: the input before it was not taken after %.0f s\n", l.number,
                     kWaitLimitSeconds);
        std::fflush(stderr);
        next_ = script_.lines.size();
        return kExitWaitUnmet;
      }
      inputWaitWall_ = -1;
      lineStarted_ = true;
      stepInLine_ = 0;
      lineStartClock_ = now;
      lineStartFrame_ = frame;
      lineStartWall_ = WallNow();
    }
    InputScriptStep step{now, frame, lineStartClock_, lineStartFrame_, stepInLine_};
    bool done = l.word->play ? l.word->play(this, l, step) : host_->RunWord(l, step);
    std::string words = std::string(l.word->name) + (l.rest.empty() ? "" : " " + l.rest);
    if (!done) {
      ++stepInLine_;
      if (l.word->waits && WallNow() - lineStartWall_ >= kWaitLimitSeconds) {
        std::fprintf(stderr, "input line %d: %s not met after %.0f s\n", l.number, words.c_str(), kWaitLimitSeconds);
        std::fflush(stderr);
        next_ = script_.lines.size();
        return kExitWaitUnmet;
      }
      return 0;
    }
    if (std::string_view(l.word->name).starts_with("wait ")) {
      char at[48];
      std::snprintf(at, sizeof at, " met at %.3f s", now);
      host_->Say("input line " + std::to_string(l.number) + ": " + words + at);
    } else if (l.word->play) {
      host_->Played(l, now);
    }
    lineStarted_ = false;
    ++next_;
  }
  return 0;
}
