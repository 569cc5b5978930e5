// Data kit: the sample flight as a host of the input script (views/inputscript.h). Its step is
// one flight frame, its clock the flight time, its frames the flight's frames. It takes the
// input words and `wait frames|seconds|state`, `shot` and `end`.
#pragma once

#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "views/inputscript.h"

namespace datakit {

class FlyInputHost : public InputScriptHost {
 public:
  InputScriptHostKind Kind() const override { return kInputHostFly; }
  bool RunWord(const InputScriptLine& line, const InputScriptStep& step) override;
  void Played(const InputScriptLine& line, double now) override;

  std::vector<std::string> delivered;  // "T s: LINE" for each input line played
  std::string shot;                    // a picture asked for by `shot` (the next frame's), with its line
  int shotLine = 0;
  bool ended = false;                  // `end` ran
};

// Reads a script for the flight: "FILE: line N: why" for a bad line or a word it does not take.
bool ReadFlyInput(const fs::path& path, InputScript* script, std::string* error);

}  // namespace datakit
