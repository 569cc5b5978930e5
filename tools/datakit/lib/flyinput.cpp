// Data kit: the sample flight's host of the input script.
#include "datakit/lib/flyinput.h"

#include <cstdio>

#include "app/statestack.h"

namespace datakit {

// Gives false only while `wait state` has not found the wanted state on top of the stack. `shot`
// and `end` just leave their request in the public fields; a second `shot` overwrites one not yet
// taken.
bool FlyInputHost::RunWord(const InputScriptLine& line, const InputScriptStep&) {
  std::string_view word = line.word->name;
  if (word == "wait state") return StateStackTop(&GameStates) == static_cast<uint32_t>(line.values[0]);
  if (word == "shot") {
    shot = line.text2;
    shotLine = line.number;
  } else if (word == "end") {
    ended = true;
  }
  return true;
}

void FlyInputHost::Played(const InputScriptLine& line, double now) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.3f s: ", now);
  delivered.push_back(stamp + line.text);
}

// The host check runs only on a script that was read without error.
bool ReadFlyInput(const fs::path& path, InputScript* script, std::string* error) {
  return InputScriptRead(path, script, error) && InputScriptCheckHost(*script, kInputHostFly, error);
}

}  // namespace datakit
