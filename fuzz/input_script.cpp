// Fuzz target: the input script's parser over arbitrary bytes. A script it accepts keeps its
// lines in file order with their times and frames never going back, and parses again the same
// when its accepted lines are written out alone.
#include <cstdint>
#include <string>
#include <string_view>

#include "views/inputscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputScript script;
  std::string error;
  if (!InputScriptParse(std::string_view(reinterpret_cast<const char*>(data), size), &script, &error)) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  std::string again;
  int lastNumber = 0;
  double lastSeconds = 0;
  int64_t lastFrame = 0;
  for (const InputScriptLine& l : script.lines) {
    if (l.number <= lastNumber || !l.word) __builtin_trap();
    lastNumber = l.number;
    if (l.when == InputScriptLine::kSeconds) {
      if (l.seconds < lastSeconds) __builtin_trap();
      lastSeconds = l.seconds;
    }
    if (l.when == InputScriptLine::kFrame) {
      if (l.frame < lastFrame) __builtin_trap();
      lastFrame = l.frame;
    }
    again += l.text + "\n";
  }
  InputScript second;
  if (!InputScriptParse(again, &second, &error) || second.lines.size() != script.lines.size()) __builtin_trap();
  for (size_t i = 0; i < script.lines.size(); ++i)
    if (second.lines[i].word != script.lines[i].word || second.lines[i].scan != script.lines[i].scan ||
        second.lines[i].text2 != script.lines[i].text2)
      __builtin_trap();
  return 0;
}
