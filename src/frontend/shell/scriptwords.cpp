// The shell's words of the input script, registered in the script module's one table: the GUI
// words (push TEXT, hit ID [CELL], menu M I) and the waits on the shell (wait screen N, wait
// splash N). The shell's state line of `dump` is ShellDumpLine.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/statestack.h"
#include "frontend/shell.h"
#include "gui/gui.h"
#include "gui/guibitmap.h"
#include "views/inputscript.h"

namespace {

using Line = InputScriptLine;
using Step = InputScriptStep;

bool Why(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

bool Int(const std::string& word, long lo, long hi, int* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  if (*end || v < lo || v > hi) return false;
  *out = int(v);
  return true;
}

// TEXT: one double-quoted string, or the rest of the line.
bool ParseText(Line* l, std::string* why) {
  std::string t = l->rest;
  if (t.size() >= 2 && t.front() == '"') {
    size_t close = t.find('"', 1);
    if (close == std::string::npos || close + 1 != t.size()) return Why(why, "expected one quoted text");
    t = t.substr(1, close - 1);
  }
  if (t.empty()) return Why(why, "expected push TEXT");
  l->text2 = t;
  return true;
}

bool ParseHit(Line* l, std::string* why) {
  if (l->args.empty() || l->args.size() > 2 || !Int(l->args[0], -2147483647L, 2147483647L, &l->values[0]))
    return Why(why, "expected hit ID [CELL]");
  l->text2 = l->args.size() == 2 ? l->args[1] : "";
  return true;
}

bool ParseMenu(Line* l, std::string* why) {
  if (l->args.size() != 2 || !Int(l->args[0], 0, 65535, &l->values[0]) || !Int(l->args[1], 0, 65535, &l->values[1]))
    return Why(why, "expected menu M I (0 to 65535 each)");
  return true;
}

bool ParseScreen(Line* l, std::string* why) {
  if (l->args.size() != 1 || !Int(l->args[0], 2, 34, &l->values[0])) return Why(why, "expected wait screen N (2 to 34)");
  return true;
}

bool ParseSplash(Line* l, std::string* why) {
  if (l->args.size() != 1 || !Int(l->args[0], 1, 3, &l->values[0])) return Why(why, "expected wait splash N (1 to 3)");
  return true;
}

bool Shown(const GuiWindow* w) {
  for (; w; w = w->parent)
    if (w->state & kGuiStateHidden) return false;
  return true;
}

// The topmost shown window (the last in drawing order) that matches.
template <typename Match>
GuiWindow* Topmost(GuiWindow* w, const Match& match) {
  if (!w || !Shown(w)) return nullptr;
  GuiWindow* found = match(w) ? w : nullptr;
  for (uint32_t i = 0; i < w->childCount; ++i)
    if (GuiWindow* c = Topmost(w->children[i], match)) found = c;
  return found;
}

// Clicks the point: pointer and button down at the first step, up at the third.
bool Click(InputScriptPlayer* p, int x, int y, const Step& s) {
  if (s.stepInLine == 0) {
    p->SetPointer(x, y);
    p->PushButton(SDL_BUTTON_LEFT, true);
  }
  if (s.stepInLine < 2) return false;
  p->PushButton(SDL_BUTTON_LEFT, false);
  return true;
}

struct Target {
  int x = 0, y = 0;
};

// Where a click reaches the window: its centre, or else (a shaped control whose picture does
// not cover its centre, a window partly under another) the point nearest the centre that the
// GUI's hit test gives to it.
Target ClickPoint(GuiWindow* w, int cx, int cy) {
  GuiWindow* root = GuiGetRootWindow();
  if (!root || GuiWindowFromPoint(root, GuiPoint{cx, cy}) == w) return {cx, cy};
  const GuiRect& r = w->rect;
  int reach = std::max(r.Width(), r.Height());
  for (int d = 1; d <= reach; ++d)
    for (int dy = -d; dy <= d; ++dy)
      for (int dx = -d; dx <= d; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != d) continue;
        int x = cx + dx, y = cy + dy;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
        if (GuiWindowFromPoint(root, GuiPoint{x, y}) == w) return {x, y};
      }
  return {cx, cy};
}
Target Pending;  // where the line's first step found its window

bool PlayPush(InputScriptPlayer* p, const Line& l, const Step& s) {
  if (s.stepInLine == 0 || Pending.x < 0) {
    GuiWindow* w = Topmost(GuiGetRootWindow(), [&](GuiWindow* c) {
      return c->text && l.text2 == c->text && !(c->state & kGuiStateDisabled);
    });
    if (!w) {
      Pending = {-1, -1};
      return false;  // waits for it
    }
    Pending = ClickPoint(w, (w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2);
    Step first = s;
    first.stepInLine = 0;
    return Click(p, Pending.x, Pending.y, first);
  }
  return Click(p, Pending.x, Pending.y, s);
}

bool PlayHit(InputScriptPlayer* p, const Line& l, const Step& s) {
  if (s.stepInLine == 0 || Pending.x < 0) {
    GuiWindow* w = Topmost(GuiGetRootWindow(), [&](GuiWindow* c) { return c->id == l.values[0]; });
    GuiRect cell{};
    if (w && !l.text2.empty() && !(w->bitmap && GuiFindBitmapRect(w->bitmap, l.text2.c_str(), &cell))) w = nullptr;
    if (!w) {
      Pending = {-1, -1};
      return false;
    }
    if (l.text2.empty())
      Pending = ClickPoint(w, (w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2);
    else
      Pending = {w->rect.left + (cell.left + cell.right) / 2, w->rect.top + (cell.top + cell.bottom) / 2};
    Step first = s;
    first.stepInLine = 0;
    return Click(p, Pending.x, Pending.y, first);
  }
  return Click(p, Pending.x, Pending.y, s);
}

bool PlayMenu(InputScriptPlayer*, const Line& l, const Step&) {
  if (GuiWindow* root = GuiGetRootWindow())
    GuiPostMessage(root, kGuiMenuChosen, GuiParam(l.values[0]), GuiParam(l.values[1]), 0);
  return true;
}

bool PlayWaitScreen(InputScriptPlayer*, const Line& l, const Step&) {
  return StateStackTop(&GameStates) == kStateShell && Shell.currentScreen == l.values[0];
}

bool PlayWaitSplash(InputScriptPlayer*, const Line& l, const Step&) { return Shell.splashShowing == l.values[0]; }

}  // namespace

void ShellRegisterScriptWords() {
  static bool done = false;
  if (done) return;
  done = true;
  const unsigned gui = kInputHostGame | kInputHostScreen;
  InputScriptRegisterWord({"push", "TEXT", gui, ParseText, PlayPush, true});
  InputScriptRegisterWord({"hit", "ID [CELL]", gui, ParseHit, PlayHit, true});
  InputScriptRegisterWord({"menu", "M I", gui, ParseMenu, PlayMenu, false});
  InputScriptRegisterWord({"wait screen", "N", gui, ParseScreen, PlayWaitScreen, true});
  InputScriptRegisterWord({"wait splash", "N", kInputHostGame, ParseSplash, PlayWaitSplash, true});
}

std::string ShellDumpLine() {
  char line[64];
  std::snprintf(line, sizeof line, "shell screen %d state %u", Shell.currentScreen, StateStackTop(&GameStates));
  return line;
}
