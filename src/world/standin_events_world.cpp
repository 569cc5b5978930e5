// NOT YET BUILT: the bridges arrive with their own module; until then a bridge's three
// sections all lie at its centre.
#include <cstdarg>
#include <cstdio>

#include "world/bridges.h"
#include "world/classes.h"
#include "world/standin_calls.h"

void BridgeSectionGeometry(const float point[3], Entity* bridge, float out[3]) {
  float dx = point[0] - bridge->position[0], dz = point[2] - bridge->position[2];
  float d = __builtin_sqrtf(dx * dx + dz * dz);
  out[0] = out[1] = out[2] = d;
}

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
