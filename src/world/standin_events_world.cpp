// NOT YET BUILT: the bridges, infantry and the explosion spawner arrive with their
// own modules; until then nothing is spawned.
#include "world/bridges.h"
#include "world/classes.h"
#include "world/infantry.h"

void BridgeSectionGeometry(const float point[3], Entity* bridge, float out[3]) {
  float dx = point[0] - bridge->position[0], dz = point[2] - bridge->position[2];
  float d = __builtin_sqrtf(dx * dx + dz * dz);
  out[0] = out[1] = out[2] = d;
}

int SoldierSpawnRunning(float, float, float, int) { return 0; }

void ExplosionSpawn(const float*, const float*, const float*, float, uint32_t) {}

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
  StandinCalls().emplace_back(line);
}
