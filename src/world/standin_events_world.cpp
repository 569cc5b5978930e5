// NOT YET BUILT: infantry and the explosion spawner arrive with their own modules; until
// then nothing is spawned.
#include <cstdarg>
#include <cstdio>

#include "world/classes.h"
#include "world/infantry.h"
#include "world/standin_calls.h"

int SoldierSpawnRunning(float x, float, float z, int side) {
  StandinCall("SoldierSpawnRunning %.1f %.1f %d", x, z, side);
  return 0;
}

void ExplosionSpawn(const float*, const float*, const float*, float life, uint32_t) {
  StandinCall("ExplosionSpawn %.1f", life);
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
