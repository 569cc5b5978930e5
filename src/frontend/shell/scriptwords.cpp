// The shell's words of the input script, registered in the script module's one table: the waits
// on the shell (wait screen N, wait splash N); the GUI words (push, hit, menu) are the module's.
// The shell's state line of `dump` is ShellDumpLine.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/statestack.h"
#include "frontend/shell.h"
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

bool ParseScreen(Line* l, std::string* why) {
  if (l->args.size() != 1 || !Int(l->args[0], 2, 34, &l->values[0])) return Why(why, "expected wait screen N (2 to 34)");
  return true;
}

bool ParseSplash(Line* l, std::string* why) {
  if (l->args.size() != 1 || !Int(l->args[0], 1, 3, &l->values[0])) return Why(why, "expected wait splash N (1 to 3)");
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
  // push, hit and menu are the script module's own words.
  InputScriptRegisterWord({"wait screen", "N", gui, ParseScreen, PlayWaitScreen, true});
  InputScriptRegisterWord({"wait splash", "N", kInputHostGame, ParseSplash, PlayWaitSplash, true});
}

std::string ShellDumpLine() {
  char line[64];
  std::snprintf(line, sizeof line, "shell screen %d state %u", Shell.currentScreen, StateStackTop(&GameStates));
  return line;
}
