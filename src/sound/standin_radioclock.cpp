// NOT YET BUILT: the radio's clock positions, until the radio lands: the hour of the bearing
// from the speaker's heading and the band of the angle above or below.
#include <cmath>

#include "sound/radio.h"
#include "world/entity.h"

int RadioClockPosition(Entity* from, Entity* to) {
  if (!from || !to) return 13;
  constexpr float kTwoPi = 6.2831853f;
  float dx = to->position[0] - from->position[0], dy = to->position[1] - from->position[1];
  float dz = to->position[2] - from->position[2];
  float bearing = std::fmod(std::atan2(dx, dz) - from->attitude[0], kTwoPi);
  if (bearing < 0) bearing += kTwoPi;
  if (!std::isfinite(bearing)) bearing = 0;
  int hour = static_cast<int>(std::floor(bearing / (kTwoPi / 12) + 0.5f)) % 12;
  if (hour == 0) hour = 12;
  float elevation = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
  int band = elevation < -0.17453293f ? 0 : (elevation > 0.34907f ? 2 : 1);
  return band * 12 + hour;
}
