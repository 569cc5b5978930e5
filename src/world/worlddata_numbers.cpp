// What the world data readers share: number tokens and the findings they report.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "world/worlddata.h"

// Turns tokens into numbers while judging whether the whole token was one, and gathers formatted
// findings in a list that is later printed to stderr.
bool WorldDataFloat(const char* token, float* out) {
  char* end = nullptr;
  *out = std::strtof(token, &end);
  return end != token && *end == 0;
}

bool WorldDataInt(const char* token, int* out) {
  *out = std::atoi(token);
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(token, &end, 10);
  // Where long is wider than int, 3000000000 parses with errno still 0; only the comparison with
  // the int rejects it.
  return end != token && *end == 0 && errno == 0 && v == *out;
}

void WorldDataProblem(WorldDataProblems* problems, int record, const std::string& name, const char* format, ...) {
  if (!problems) return;
  // Longer message text is cut to 199 characters; the name is joined outside this buffer.
  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  problems->push_back("record " + std::to_string(record) + " (" + name + "): " + text);
}

void WorldDataReport(const char* fileName, const WorldDataProblems& problems) {
  for (const std::string& p : problems) std::fprintf(stderr, "%s: %s\n", fileName, p.c_str());
}
