// The note of calls that went nowhere (see callnotes.h).
#include <cstdarg>
#include <cstdio>

#include "world/callnotes.h"

std::vector<std::string>& CallNotes() {
  static std::vector<std::string> calls;
  return calls;
}

void CallNote(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (CallNotes().size() >= 4096) CallNotes().clear();  // long runs keep only the recent calls
  CallNotes().emplace_back(line);
}
