// NOT YET BUILT: while the sound, effects, missions and AI modules are stand-ins, their
// stand-ins note their calls here for the tests of their callers. Goes with the last stand-in.
#include <cstdarg>
#include <cstdio>

#include "world/standin_calls.h"

std::vector<std::string>& StandinCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void StandinCall(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (StandinCalls().size() >= 4096) StandinCalls().clear();  // long runs keep only the recent calls
  StandinCalls().emplace_back(line);
}
